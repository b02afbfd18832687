// The product's own names, in the one place that spells them: title, maker, definition file extension.
#pragma once

#include <QString>

namespace ladewart {

// "FTP-Ladewart": window and box titles, log lines, the tray tip, the stored-settings name.
inline QString ProductTitle()
{
    return QStringLiteral("FTP-Ladewart");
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
