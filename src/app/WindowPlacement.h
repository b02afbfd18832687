// Where the main window stood: its top and left edge in twips, kept for the current user under
// "Norvado Software" / "FTP-Ladewart"; a window that would not lie wholly on the screens there is
// centred instead.
#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace ladewart {

// Twips per pixel of the primary screen (15 at 96 dots per inch).
double TwipsPerPixel();

void SaveAppSetting(const QString& name, const QString& value);
// The stored text, or defaultValue when there is none.
QString GetAppSetting(const QString& name, const QString& defaultValue);

// Writes "_Top", then "_Left", as whole numbers of twips.
void SaveWindowPlacement(const QWidget& window);

// Whether a window of this outer rectangle lies wholly within the screens' available areas.
bool FitsOnScreens(const QRect& frame);

// The stored position (a corner relative to the primary screen's) when the window fits on the
// screens there; else the fallback when both values are non-zero; else centred.
void RestoreWindowPlacement(QWidget& window, float fallbackLeft, float fallbackTop);

// Centres the window on the primary screen; a window larger than the screen overhangs both edges.
void CenterWindow(QWidget& window);

} // namespace ladewart
