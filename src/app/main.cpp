// The desktop program ftp-ladewart: the main window over the watch engine, with a tray icon.
#include "app/ApplicationShell.h"
#include "desktop/DialogFolderPicker.h"
#include "desktop/GermanTranslations.h"
#include "desktop/PlatformAutostartStore.h"
#include "desktop/SoundEffectPlayer.h"
#include "engine/Ticker.h"
#include "util/AppLocations.h"
#include "util/CoreDumps.h"
#include "util/EventPump.h"
#include "util/ProductInfo.h"
#include "util/StopSignals.h"

#include <QApplication>
#include <QDesktopServices>
#include <QStandardPaths>

using namespace ladewart;

int main(int argc, char* argv[])
{
    // The definition file's password must not end up in a core file.
    DisableCoreDumps();
    QApplication app(argc, argv);
    QApplication::setApplicationName(ProductTitle());
    QApplication::setOrganizationName(MakerName());
    // Closing the window only hides it; the program ends through its own shut-down.
    QApplication::setQuitOnLastWindowClosed(false);
    const GermanTranslations german;

    const std::unique_ptr<AutostartStore> autostart = PlatformAutostartStore();
    SoundEffectPlayer player;
    DialogFolderPicker folderPicker;
    QtTicker ticker;
    QtEventPump pump;

    ApplicationShell::Environment environment;
    environment.dataFolder = DataFolder();
    environment.resourceFolder = ResourceFolder();
    environment.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    environment.autostart = autostart.get();
    environment.player = &player;
    environment.folderPicker = &folderPicker;
    environment.opener = &QDesktopServices::openUrl;
    environment.ticker = &ticker;
    environment.pump = &pump;

    ApplicationShell shell(environment);
    // Ctrl+C and SIGTERM (the system or the session ending the program) run the ordinary shut-down.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &shell, &ApplicationShell::endProgram);
    QObject::connect(&shell, &ApplicationShell::finished, &app, [] { QCoreApplication::exit(0); });

    return shell.run(QApplication::arguments().mid(1));
}
