/*
 * Draws count frames of the tray animation, each a 32×32 dark red handset over a ring; a count of
 * zero or less gives an empty list.
 */
#include "TrayIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QList<QIcon> MakeTrayIcons(int count)
{
    QList<QIcon> icons;
    for (int i = 0; i < count; ++i) {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Ring: radius and opacity follow the frame.
        const double phase = double(i) / count;
        QColor ring(0x80, 0x00, 0x00);
        ring.setAlphaF(1.0 - phase);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        // Phase runs from 0 to (count-1)/count, so with 12 frames the radius goes from 6 to 14.25
        // and the opacity from 1 to about 0.08; frame 6 has radius 10.5 at half opacity.
        const double r = 6 + 9 * phase;
        p.drawEllipse(QPointF(16, 16), r, r);
        // Handset.
        QPainterPath h;
        h.moveTo(8, 20);
        h.cubicTo(8, 10, 24, 10, 24, 20);
        h.lineTo(20, 22);
        h.lineTo(19, 18);
        h.cubicTo(17, 16, 15, 16, 13, 18);
        h.lineTo(12, 22);
        h.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x80, 0x00, 0x00));
        p.drawPath(h);
        p.end();
        icons << QIcon(pm);
    }
    return icons;
}
