// The program's one optional argument: "/AUTOSTART" or the path of a definition file.
#pragma once

#include <QString>
#include <QStringList>

namespace ladewart {

// The arguments after the program's own path, joined by blanks, outer blanks removed, then every
// double quote removed wherever it stands.
QString CommandLineText(const QStringList& arguments);

// "/AUTOSTART" anywhere in the text, in any letter case.
bool HasAutostartSwitch(const QString& commandLine);

} // namespace ladewart
