// The program's own version as text, in the frames the settings files, about box and update search use.
#pragma once

#include <QString>

namespace ladewart {

struct ProgramVersion
{
    int major;
    int minor;
    int revision;
};

ProgramVersion CurrentVersion();

// Bit 256: short form major.minor (+ letter for revisions >= 100). Low byte: 0 " (Vv)", 1 "v", 2 " [Vv]",
// else "".
QString VersionText(int flags);
QString VersionText(int flags, const ProgramVersion& version);

} // namespace ladewart
