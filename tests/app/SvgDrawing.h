// A picture drawn straight from an SVG file at a size in device pixels, for a screen of this device
// pixel ratio, to compare what the program shows with.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QSvgRenderer>

namespace ladewart::test {

inline QImage DrawnFromSvg(const QString& file, QSize size, qreal ratio = 1)
{
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    QSvgRenderer(file).render(&painter);
    painter.end();
    drawn.setDevicePixelRatio(ratio);
    return drawn;
}

} // namespace ladewart::test
