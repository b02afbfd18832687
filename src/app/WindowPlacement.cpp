#include "app/WindowPlacement.h"

#include "util/ProductInfo.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <cmath>
#include <limits>

namespace ladewart {

namespace {

const QString TopKey = QStringLiteral("_Top");
const QString LeftKey = QStringLiteral("_Left");

QSettings AppSettings()
{
    return QSettings(MakerName(), ProductTitle());
}

QRect PrimaryScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

// A stored number rounded to a whole one (halves to the even neighbour); anything that is not a
// number within 32 bits counts as missing.
int StoredTwips(const QString& name)
{
    bool ok = false;
    const double value = GetAppSetting(name, QStringLiteral("-1")).toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > std::numeric_limits<int>::max())
        return -1;
    return int(std::nearbyint(value));
}

int ToTwips(int pixels)
{
    return int(std::lround(pixels * TwipsPerPixel()));
}

int ToPixels(double twips)
{
    return int(std::lround(twips / TwipsPerPixel()));
}

// Moves the window's outer top-left corner to a position in twips from the screen's corner.
void MoveTo(QWidget& window, double leftTwips, double topTwips)
{
    const QRect screen = PrimaryScreen();
    window.move(screen.left() + ToPixels(leftTwips), screen.top() + ToPixels(topTwips));
}

} // namespace

double TwipsPerPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

void SaveAppSetting(const QString& name, const QString& value)
{
    // A failed write must not keep the program from ending; QSettings reports nothing anyway.
    AppSettings().setValue(name, value);
}

QString GetAppSetting(const QString& name, const QString& defaultValue)
{
    return AppSettings().value(name, defaultValue).toString();
}

void SaveWindowPlacement(const QWidget& window)
{
    const QRect screen = PrimaryScreen();
    const QPoint corner = window.frameGeometry().topLeft() - screen.topLeft();
    SaveAppSetting(TopKey, QString::number(ToTwips(corner.y())));
    SaveAppSetting(LeftKey, QString::number(ToTwips(corner.x())));
}

bool FitsOnScreens(const QRect& frame)
{
    QRegion free;
    for (const QScreen* screen : QGuiApplication::screens())
        free += screen->availableGeometry();
    return QRegion(frame).subtracted(free).isEmpty();
}

void RestoreWindowPlacement(QWidget& window, float fallbackLeft, float fallbackTop)
{
    const int top = StoredTwips(TopKey);
    const int left = StoredTwips(LeftKey);
    const QRect screen = PrimaryScreen();
    const QPoint corner(screen.left() + ToPixels(left), screen.top() + ToPixels(top));
    // A position from a larger screen, or from one no longer attached, would leave the window
    // partly out of reach.
    if (top >= 0 && left >= 0 && FitsOnScreens(QRect(corner, window.frameGeometry().size())))
        MoveTo(window, left, top);
    else if (fallbackLeft != 0 && fallbackTop != 0)
        MoveTo(window, fallbackLeft, fallbackTop);
    else
        CenterWindow(window);
}

void CenterWindow(QWidget& window)
{
    const QRect screen = PrimaryScreen();
    const QSize size = window.frameGeometry().size();
    const int across = ToTwips(screen.width()) - ToTwips(size.width());
    const int down = ToTwips(screen.height()) - ToTwips(size.height());
    // Integer halves, truncated towards zero.
    const int halfAcross = across / 2;
    const int halfDown = down / 2;
    MoveTo(window, halfAcross, halfDown);
}

} // namespace ladewart
