#include "app/CommandLine.h"

#include "settings/EntryRules.h"

namespace ladewart {

QString CommandLineText(const QStringList& arguments)
{
    return TrimBlanks(arguments.join(QLatin1Char(' '))).remove(QLatin1Char('"'));
}

bool HasAutostartSwitch(const QString& commandLine)
{
    return commandLine.contains(QStringLiteral("/AUTOSTART"), Qt::CaseInsensitive);
}

} // namespace ladewart
