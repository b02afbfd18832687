// Renders the main window, as a user sees it after the first start, into a PNG file for the
// documentation: ftp-ladewart-screenshot <file.png>. Nothing of the user's is read or written.
#include "app/ApplicationShell.h"
#include "desktop/DialogFolderPicker.h"
#include "desktop/GermanTranslations.h"
#include "desktop/SoundEffectPlayer.h"
#include "engine/Ticker.h"
#include "settings/AutostartStore.h"
#include "util/EventPump.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace ladewart;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ftp-ladewart-screenshot <file.png>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const GermanTranslations german;
    QTemporaryDir dataFolder;
    // The window position is read at the start and written at the end: keep it out of the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dataFolder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dataFolder.path());
    NoAutostartStore autostart;
    SoundEffectPlayer player;
    DialogFolderPicker folderPicker;
    QtTicker ticker;
    QtEventPump pump;

    ApplicationShell::Environment environment;
    environment.dataFolder = QDir::toNativeSeparators(dataFolder.path()) + QDir::separator();
    environment.resourceFolder = environment.dataFolder;
    environment.autostart = &autostart;
    environment.player = &player;
    environment.folderPicker = &folderPicker;
    environment.opener = [](const QUrl&) { return false; };
    environment.ticker = &ticker;
    environment.pump = &pump;

    ApplicationShell shell(environment);
    shell.start({});
    int result = 1;
    // Give the window system a moment to map and paint the window before it is grabbed.
    QTimer::singleShot(1000, &app, [&] {
        result = shell.window().grab().save(output) ? 0 : 1;
        QCoreApplication::exit(result);
    });
    QApplication::exec();
    return result;
}
