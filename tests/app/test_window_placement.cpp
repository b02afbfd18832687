// The remembered window position: stored in twips, used when its corner is on the screen, else
// the window is centred (the about dialog too).
#include "ShellRig.h"

#include "app/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace ladewart;
using namespace ladewart::test;

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void twipsPerPixelFollowTheScreen();
    void roundTripInTwips();
    void storedPositions_data();
    void storedPositions();
    void fallbackIsUsedWhenBothValuesAreSet();
    void windowLargerThanTheScreenOverhangsBothEdges();
    void firstStartIsCentredAndExitStoresWholeNumbers();
    void aboutDialogIsCentred();
    void mainWindowFromALargerScreenIsCentred();

private:
    // Whole primary screen geometry, not the available area; all centring checks in this file
    // measure against it.
    static QSize Screen() { return QGuiApplication::primaryScreen()->geometry().size(); }
    // Where a window of this outer size is centred.
    static QPoint Centred(const QSize& size);
    static QPoint Centred(const QWidget& window) { return Centred(window.frameGeometry().size()); }
    TempTree m_settingsFolder;
};

void TestWindowPlacement::initTestCase()
{
    PrepareWindowTests(m_settingsFolder.root());
}

void TestWindowPlacement::init()
{
    ResetWindowTestState();
}

QPoint TestWindowPlacement::Centred(const QSize& size)
{
    const QSize free = Screen() - size;
    return {free.width() / 2, free.height() / 2};
}

void TestWindowPlacement::twipsPerPixelFollowTheScreen()
{
    // Twips per pixel are 1440 divided by the logical dots per inch; at 96 dpi that is 15.
    QCOMPARE(TwipsPerPixel(), 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInch());
}

void TestWindowPlacement::roundTripInTwips()
{
    QWidget window;
    window.resize(200, 100);
    window.move(30, 40);
    // Positions go into _Top and _Left as rounded twips; the "-1" default is returned only when
    // nothing was stored.
    SaveWindowPlacement(window);
    QCOMPARE(GetAppSetting(QStringLiteral("_Top"), QStringLiteral("-1")),
             QString::number(qRound(40 * TwipsPerPixel())));
    QCOMPARE(GetAppSetting(QStringLiteral("_Left"), QStringLiteral("-1")),
             QString::number(qRound(30 * TwipsPerPixel())));

    QWidget restored;
    restored.resize(200, 100);
    // Both fallback values are zero, so the stored position is used.
    RestoreWindowPlacement(restored, 0, 0);
    QCOMPARE(restored.pos(), QPoint(30, 40));
}

void TestWindowPlacement::storedPositions_data()
{
    // Stored texts ("none": no value at all) and whether the window goes there (else it is centred).
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("taken");
    // At 15 twips per pixel, the "inside" row puts a 300x200 window at (80, 100). Left equal to
    // the screen width puts the corner just off the screen. "Touching the bottom right corner"
    // ends the window exactly on both edges and is taken, while 100 pixels from the edge leaves an
    // overhang of 200 or 100 pixels and is refused.
    const double twips = TwipsPerPixel();
    const QString width = QString::number(qRound(Screen().width() * twips));
    const QString height = QString::number(qRound(Screen().height() * twips));
    QTest::newRow("none stored") << "none"
                                 << "none" << false;
    QTest::newRow("top-left corner") << "0"
                                     << "0" << true;
    QTest::newRow("inside") << "1500"
                            << "1200" << true;
    QTest::newRow("left equal to the screen width") << "0" << width << false;
    QTest::newRow("top equal to the screen height") << height << "0" << false;
    QTest::newRow("monitor on the left") << "300"
                                         << "-1200" << false;
    QTest::newRow("above the screen") << "-15"
                                      << "300" << false;
    // Saved on a larger screen: the corner is on this one, but the window would overhang it.
    QTest::newRow("overhanging the right edge")
        << "0" << QString::number(qRound((Screen().width() - 100) * twips)) << false;
    QTest::newRow("overhanging the bottom edge")
        << QString::number(qRound((Screen().height() - 100) * twips)) << "0" << false;
    QTest::newRow("touching the bottom right corner")
        << QString::number(qRound((Screen().height() - 200) * twips))
        << QString::number(qRound((Screen().width() - 300) * twips)) << true;
    QTest::newRow("not a number") << "none"
                                  << "abc" << false;
    QTest::newRow("empty text") << "300"
                                << "" << false;
}

void TestWindowPlacement::storedPositions()
{
    QFETCH(QString, top);
    QFETCH(QString, left);
    QFETCH(bool, taken);
    // Writes the raw texts straight into the application's settings and syncs them, so
    // RestoreWindowPlacement reads exactly these texts.
    QSettings settings(QStringLiteral("Norvado Software"), QStringLiteral("FTP-Ladewart"));
    if (top != QStringLiteral("none"))
        settings.setValue(QStringLiteral("_Top"), top);
    if (left != QStringLiteral("none"))
        settings.setValue(QStringLiteral("_Left"), left);
    settings.sync();

    QWidget window;
    window.resize(300, 200);
    RestoreWindowPlacement(window, 0, 0);
    // Twips are turned back into pixels with rounding, the same way the placement code is expected
    // to do it.
    const QPoint expected =
        taken ? QPoint(qRound(left.toDouble() / TwipsPerPixel()), qRound(top.toDouble() / TwipsPerPixel()))
              : Centred(window);
    QCOMPARE(window.pos(), expected);
}

void TestWindowPlacement::fallbackIsUsedWhenBothValuesAreSet()
{
    const double twips = TwipsPerPixel();
    QWidget window;
    window.resize(300, 200);
    // Both fallback values are non-zero, so they are taken as twips; with one of them zero and
    // nothing stored, the window is centred.
    RestoreWindowPlacement(window, float(60 * twips), float(45 * twips));
    QCOMPARE(window.pos(), QPoint(60, 45));
    RestoreWindowPlacement(window, float(60 * twips), 0);
    QCOMPARE(window.pos(), Centred(window));
}

void TestWindowPlacement::windowLargerThanTheScreenOverhangsBothEdges()
{
    QWidget window;
    window.resize(Screen().width() + 20, 100);
    // A window 20 pixels wider than the screen is centred with x = -10, overhanging each edge by
    // 10.
    CenterWindow(window);
    QCOMPARE(window.pos().x(), -10);
}

void TestWindowPlacement::firstStartIsCentredAndExitStoresWholeNumbers()
{
    ShellRig rig;
    rig->start({});
    // Placed before it was shown, when the window system had not yet added its frame.
    QCOMPARE(rig->window().pos(), Centred(rig->window().size()));
    // Moved to a place off the centre where it still fits.
    const QSize free = Screen() - rig->window().frameGeometry().size();
    // A third of the free space fits on the screen and differs from the centre, so the restored
    // place proves the stored value.
    const QPoint corner(free.width() / 3, free.height() / 3);
    QVERIFY(corner != Centred(rig->window()));
    rig->window().move(corner);
    // Button 10 ends the program, which stores the placement; toInt with ok shows that whole
    // numbers were stored.
    rig->window().toolbarButton(10)->trigger();
    bool ok = false;
    QCOMPARE(GetAppSetting(QStringLiteral("_Top"), {}).toInt(&ok), qRound(corner.y() * TwipsPerPixel()));
    QVERIFY(ok);
    QCOMPARE(GetAppSetting(QStringLiteral("_Left"), {}).toInt(&ok), qRound(corner.x() * TwipsPerPixel()));
    QVERIFY(ok);

    // A second start reads the stored twips back into the same pixel corner.
    ShellRig next;
    next->start({});
    QCOMPARE(next->window().pos(), corner);
}

void TestWindowPlacement::aboutDialogIsCentred()
{
    ShellRig rig;
    rig->start({});
    // Button 9 opens the About dialog as the active modal widget.
    rig->window().toolbarButton(9)->trigger();
    auto* about = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    QVERIFY(about);
    QCOMPARE(about->objectName(), QStringLiteral("AboutDialog"));
    QCOMPARE(about->pos(), Centred(about->size()));
    about->findChild<QPushButton*>(QStringLiteral("AboutOk"))->click();
    // Waits until the dialog has closed, so no modal widget is left for later tests.
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void TestWindowPlacement::mainWindowFromALargerScreenIsCentred()
{
    // Where the window stood on a screen twice as wide.
    SaveAppSetting(QStringLiteral("_Top"), QStringLiteral("0"));
    SaveAppSetting(QStringLiteral("_Left"),
                   QString::number(qRound(Screen().width() * 0.8 * TwipsPerPixel())));
    ShellRig rig;
    rig->start({});
    QCOMPARE(rig->window().pos(), Centred(rig->window().size()));
    QVERIFY(QRect(QPoint(0, 0), Screen()).contains(rig->window().geometry()));
}

QTEST_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
