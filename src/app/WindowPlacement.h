// Where the main window stood: its top and left edge in twips, kept for the current user under
// "Norvado Software" / "FTP-Ladewart"; a stored corner off the primary screen gives a centred window.
#pragma once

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

// The stored position when its corner lies on the primary screen; else the fallback when both
// values are non-zero; else centred.
void RestoreWindowPlacement(QWidget& window, float fallbackLeft, float fallbackTop);

// Centres the window on the primary screen; a window larger than the screen overhangs both edges.
void CenterWindow(QWidget& window);

} // namespace ladewart
