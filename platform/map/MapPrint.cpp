/*
 * Draws an optional bold title across the top of the page and gives the remaining area to
 * PanelPrinter for the widget; without a widget, a device or a successful start it draws nothing.
 */
#include "MapPrint.h"

#include "print/PanelPrinter.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QWidget>

void MapPrint::printWidget(QWidget *widget, QPagedPaintDevice *device, const QString &title)
{
    if (!widget || !device)
        return;
    QPainter p;
    if (!p.begin(device))
        return;
    const QRectF page(0, 0, device->width(), device->height());
    double top = 0;
    if (!title.isEmpty()) {
        QFont f = p.font();
        f.setPointSizeF(14);
        f.setBold(true);
        p.setFont(f);
        // Metrics for the device give the title height in its own pixels, matching the page
        // rectangle.
        const QFontMetricsF fm(f, device);
        const QRectF titleRect(page.left(), page.top(), page.width(), fm.height() * 1.5);
        p.drawText(titleRect, Qt::AlignHCenter | Qt::AlignVCenter, title);
        top = titleRect.bottom();
    }
    PanelPrinter::drawPicture(p, widget, QRectF(page.left(), top, page.width(), page.height() - top));
}
