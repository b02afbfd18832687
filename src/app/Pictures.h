// The program's own pictures (SVG in the resources): tool bar, folder button, branding, status.
#pragma once

#include <QIcon>
#include <QString>

namespace ladewart {

// The picture ":/pictures/<name>.svg".
QIcon Picture(const QString& name);

// The status picture of a status mode: 1 accessing the server, 2 active, 3 stopped.
QIcon StatusPicture(int mode);

} // namespace ladewart
