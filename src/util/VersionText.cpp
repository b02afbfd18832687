/*
 * Renders the built-in version numbers, or a given ProgramVersion, as text. The version is written
 * either in full as major.minor.revision or shortened to major.minor with a letter. The result is
 * then wrapped in one of three frames chosen by the low byte of the flags.
 */
#include "util/VersionText.h"

#include <cmath>

namespace ladewart {

ProgramVersion CurrentVersion()
{
    return {LADEWART_VERSION_MAJOR, LADEWART_VERSION_MINOR, LADEWART_VERSION_PATCH};
}

QString VersionText(int flags)
{
    return VersionText(flags, CurrentVersion());
}

QString VersionText(int flags, const ProgramVersion& version)
{
    QString v;
    if (flags & 256) {
        v = QStringLiteral("%1.%2").arg(version.major).arg(version.minor);
        // Revisions under 100 get no letter. 149 gives 1.49, which rounds to 1, and 96 + 1 = 'a'.
        // 250 gives 2.5, which rounds to the even 2, so 'b'. 350 gives 3.5, which rounds to 4, so
        // 'd'.
        if (version.revision >= 100) {
            // nearbyint rounds halves to the even neighbour in the default rounding mode
            const int letter = 96 + int(std::nearbyint(version.revision / 100.0));
            v += QChar(letter);
        }
    } else {
        v = QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.revision);
    }
    // Bit 256 lies outside the low byte, so flags 257 gives the short form with no frame.
    switch (flags & 0xFF) {
    case 0:
        return QStringLiteral(" (V") + v + QLatin1Char(')');
    case 1:
        return v;
    case 2:
        return QStringLiteral(" [V") + v + QLatin1Char(']');
    default:
        // An unknown frame yields an empty text even though v was built.
        return {};
    }
}

} // namespace ladewart
