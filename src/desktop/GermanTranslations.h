// Qt's own texts (standard buttons, file and folder dialogs) in German whatever the system's
// language, so that a German program does not ask "Yes"/"No" or say "Look in".
#pragma once

#include <QTranslator>

namespace ladewart {

class GermanTranslations
{
    Q_DISABLE_COPY_MOVE(GermanTranslations)

public:
    // Installs Qt's German catalogue into the running application, when it is on the system.
    GermanTranslations();
    ~GermanTranslations();

    bool isInstalled() const { return m_installed; }

private:
    QTranslator m_qt;
    bool m_installed = false;
};

} // namespace ladewart
