// The window on a 1280x800 screen at scale factor 2 (640x400 device-independent pixels): every
// control lies on the screen, the About dialog too, and a larger window gives the text fields the room.
#include "ShellRig.h"
#include "SvgDrawing.h"

#include "app/AboutDialog.h"
#include "desktop/MessageBoxes.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

using namespace ladewart;
using namespace ladewart::test;

class TestWindowScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void screenIsSmall();
    void everyControlOnTheScreen();
    void aboutDialogOnTheScreen();
    void largerWindowWidensTheTextFields();
    void messageBoxPicturesAreSharp_data();
    void messageBoxPicturesAreSharp();

private:
    // Available area, without panels, used as the bounds every control must fit in.
    static QRect screen() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // Every visible widget of the window lies on the screen with its whole rectangle.
    static void verifyOnScreen(QWidget& window)
    {
        // Waits for exposure so the frame geometry is final. Window-type children are skipped
        // because their rectangles are checked separately; every other visible child is mapped to
        // global coordinates and must lie inside the available area.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect frame = window.frameGeometry();
        QVERIFY2(screen().contains(frame), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                          .arg(frame.width())
                                                          .arg(frame.height())
                                                          .arg(frame.x())
                                                          .arg(frame.y())));
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!widget->isVisible() || widget->isWindow())
                continue;
            const QRect global(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            QVERIFY2(screen().contains(global),
                     qPrintable(widget->objectName() + QLatin1Char(' ') + widget->metaObject()->className()));
        }
    }
    TempTree m_settingsFolder;
};

void TestWindowScale::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
}

void TestWindowScale::init()
{
    ResetWindowTestState();
}

void TestWindowScale::screenIsSmall()
{
    // 1280x800 at factor 2 is 640x400 device-independent pixels.
    QCOMPARE(screen().size(), QSize(640, 400));
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
}

void TestWindowScale::everyControlOnTheScreen()
{
    ShellRig rig;
    rig->start({});
    verifyOnScreen(rig->window());
}

void TestWindowScale::aboutDialogOnTheScreen()
{
    ShellRig rig;
    rig->start({});
    rig->showAbout();
    // The About dialog is a child of the main window, found there and checked the same way.
    auto* about = rig->window().findChild<AboutDialog*>();
    QVERIFY(about);
    verifyOnScreen(*about);
    about->close();
}

void TestWindowScale::largerWindowWidensTheTextFields()
{
    ShellRig rig;
    rig->start({});
    QVERIFY(QTest::qWaitForWindowExposed(&rig->window()));
    QLineEdit* server = rig->window().FtpTB(ServerName);
    auto* frame = rig->window().findChild<QGroupBox*>(QStringLiteral("Frame1"));
    const int field = server->width();
    const int room = frame->width();
    rig->window().resize(rig->window().width() + 200, rig->window().height());
    // The frame takes the whole gain, no grey area beside it, and the fields take their part of it.
    QTRY_COMPARE(frame->width(), room + 200);
    QVERIFY(server->width() > field + 100);
}

void TestWindowScale::messageBoxPicturesAreSharp_data()
{
    QTest::addColumn<MessageIcon>("icon");
    QTest::addColumn<QString>("file");
    QTest::newRow("information") << MessageIcon::Information << "message-information";
    QTest::newRow("question") << MessageIcon::Question << "message-question";
    QTest::newRow("warning") << MessageIcon::Warning << "message-warning";
    QTest::newRow("error") << MessageIcon::Error << "message-error";
}

void TestWindowScale::messageBoxPicturesAreSharp()
{
    QFETCH(MessageIcon, icon);
    QFETCH(QString, file);
    // Turns automatic answering off so a real message box opens; the guard turns it back on even
    // when a check fails early.
    MessageBoxes::setAnsweringAutomatically(false);
    const auto answerAgain = qScopeGuard([] { MessageBoxes::setAnsweringAutomatically(true); });
    QPixmap picture;
    int side = 0;
    // A zero timer fires once the box's modal loop is running, reads the picture and the style's
    // icon side, and closes the box, which lets show return.
    QTimer::singleShot(0, qApp, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) {
            picture = box->iconPixmap();
            side = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
        }
        MessageBoxes::closeOpen();
    });
    MessageBoxes::show(nullptr, icon, QStringLiteral("Schrift und Bild scharf?"), MessageBoxes::Buttons::Ok,
                       MessageBoxes::Answer::Ok);

    QVERIFY(side > 0);
    // At ratio 2 the picture holds twice the side in device pixels per axis, while its
    // device-independent size equals the side.
    QCOMPARE(picture.devicePixelRatio(), 2.0);
    // One pixel of the picture for each pixel of the screen.
    QCOMPARE(picture.size(), QSize(side, side) * 2);
    QCOMPARE(picture.deviceIndependentSize(), QSizeF(side, side));
    // Drawn at that size, not a smaller picture enlarged.
    QCOMPARE(picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             DrawnFromSvg(QStringLiteral(":/desktop/pictures/%1.svg").arg(file), picture.size(), 2));
}

// Runs the tests on a 1280x800 screen with scale factor "2".
int main(int argc, char* argv[])
{
    // A 1280x800 screen, shown at twice the size.
    return RunOnScreen<TestWindowScale>(argc, argv, QSize(1280, 800), "2");
}

#include "test_window_scale.moc"
