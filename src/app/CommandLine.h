// The program's one optional argument: "/AUTOSTART" or the path of a definition file.
#pragma once

#include <QString>
#include <QStringList>

namespace ladewart {

// The arguments after the program's own path, joined by blanks, outer blanks removed, then every
// double quote removed wherever it stands.
QString CommandLineText(const QStringList& arguments);

// An argument that is exactly "/AUTOSTART", in any letter case. A path that merely contains it
// ("~/autostart/site.ftplw") names a definition file.
bool HasAutostartSwitch(const QStringList& arguments);

// The existing definition file the command line names, as an absolute native path; "" when it
// names none or carries the autostart switch.
QString NamedDefinitionFile(const QStringList& arguments);

} // namespace ladewart
