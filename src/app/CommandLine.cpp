#include "app/CommandLine.h"

#include "settings/EntryRules.h"
#include "util/PathHelpers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace ladewart {

QString CommandLineText(const QStringList& arguments)
{
    return TrimBlanks(arguments.join(QLatin1Char(' '))).remove(QLatin1Char('"'));
}

bool HasAutostartSwitch(const QStringList& arguments)
{
    return std::any_of(arguments.cbegin(), arguments.cend(), [](const QString& argument) {
        return CommandLineText({argument}).compare(QStringLiteral("/AUTOSTART"), Qt::CaseInsensitive) == 0;
    });
}

QString NamedDefinitionFile(const QStringList& arguments)
{
    const QString commandLine = CommandLineText(arguments);
    if (HasAutostartSwitch(arguments) || !FileExists(commandLine))
        return {};
    // Autostart entries name this path and run from another folder, so it must not stay relative.
    return QDir::toNativeSeparators(QFileInfo(commandLine).absoluteFilePath());
}

} // namespace ladewart
