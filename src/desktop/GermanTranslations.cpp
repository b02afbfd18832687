#include "desktop/GermanTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace ladewart {

GermanTranslations::GermanTranslations()
{
    // "qt_de" pulls in the catalogues of every Qt module it names (base, multimedia, ...).
    m_installed = m_qt.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qt"),
                            QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                  QCoreApplication::installTranslator(&m_qt);
    if (!m_installed)
        qWarning("Qt's German translations are missing; standard buttons and dialogs stay English.");
}

GermanTranslations::~GermanTranslations()
{
    if (m_installed)
        QCoreApplication::removeTranslator(&m_qt);
}

} // namespace ladewart
