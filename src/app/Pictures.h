// The program's own pictures (SVG in the resources): tool bar, folder button, branding, status.
#pragma once

#include "engine/WatchStatus.h"

#include <QIcon>
#include <QString>

namespace ladewart {

// The picture ":/pictures/<name>.svg".
QIcon Picture(const QString& name);

QIcon StatusPicture(WatchStatus status);

// Monitoring stopped by an error, from the moment its message comes up.
QIcon ErrorStatusPicture();

} // namespace ladewart
