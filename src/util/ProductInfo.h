// The product's names in one place: title, caption, maker, definition file extension.
#pragma once

#include <QString>

namespace ladewart {

// "FTP-Ladewart": window and box titles, log lines, the tray tip, the stored-settings name.
inline QString ProductTitle()
{
    return QStringLiteral("FTP-Ladewart");
}

// "FTP-Ladewart - [name]": the window caption for a definition file, also the name of its autostart entry.
inline QString ProductCaption(const QString& definitionName)
{
    return ProductTitle() + QStringLiteral(" - [") + definitionName + QLatin1Char(']');
}

// "Norvado Software", the maker, as the stored settings are filed under it.
inline QString MakerName()
{
    return QStringLiteral("Norvado Software");
}

// ".ftplw", the ending of every definition file.
inline QString DefinitionExtension()
{
    return QStringLiteral(".ftplw");
}

} // namespace ladewart
