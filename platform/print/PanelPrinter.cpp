#include "PanelPrinter.h"

#include "PrintFlow.h"
#include "PrintPreview.h"
#include "grid/GridPrinter.h"
#include "grid/GridSheet.h"
#include "grid/GridView.h"

#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QPrinter>
#include <algorithm>

namespace {

constexpr double kScreenDpi = 96.0;

// The grids of the panel the user can see, in reading order (top to bottom, left to right).
QList<GridView *> gridsOf(QWidget *panel)
{
    QList<GridView *> grids;
    for (GridView *g : panel->findChildren<GridView *>())
        if (g->isVisibleTo(panel) || (!panel->isVisible() && !g->isHidden()))
            grids << g;
    auto top = [panel](GridView *g) { return g->mapTo(panel, QPoint(0, 0)); };
    std::stable_sort(grids.begin(), grids.end(), [&](GridView *a, GridView *b) {
        const QPoint pa = top(a), pb = top(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return grids;
}

// Qt draws a widget on a printer through a pixmap, which turns its texts into pictures; recorded
// into a QPicture first, the widget reaches the printer as texts and lines. The region's top left
// lands on the painter's origin, `scale` device pixels per widget pixel (a picture plays back at
// the device's resolution by itself, so only the rest of the scale is applied).
void renderWidget(QPainter &painter, QWidget *widget, const QRegion &region, double scale)
{
    QPicture picture;
    {
        QPainter recorder(&picture);
        widget->render(&recorder, QPoint(), region, QWidget::DrawChildren);
    }
    const double playback = double(painter.device()->logicalDpiX()) / picture.logicalDpiX();
    painter.save();
    painter.scale(scale / playback, scale / playback);
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

// A horizontal strip of the panel [top, bottom) in panel pixels, drawn at `scale` device pixels
// per panel pixel, cut across pages where needed.
void drawStrip(QWidget *panel, PrintFlow &flow, int top, int bottom, double scale)
{
    int from = top;
    while (from < bottom) {
        // Start a new page when the rest of the strip does not fit but would on a fresh page.
        const double need = (bottom - from) * scale;
        if (need > flow.remaining() && need <= flow.body().height())
            flow.ensure(need);
        int rows = int(flow.remaining() / scale);
        if (rows <= 0) {
            flow.newPage();
            continue;
        }
        rows = std::min(rows, bottom - from);
        if (QPainter *p = flow.painter()) {
            p->save();
            p->translate(flow.left(), flow.y());
            renderWidget(*p, panel, QRegion(0, from, panel->width(), rows), scale);
            p->restore();
        }
        flow.advance(rows * scale);
        from += rows;
    }
}

} // namespace

void PanelPrinter::drawPicture(QPainter &painter, QWidget *widget, const QRectF &area)
{
    const QSize size = widget ? widget->size() : QSize();
    if (size.isEmpty() || area.width() <= 0 || area.height() <= 0)
        return;
    const double scale = std::min(area.width() / size.width(), area.height() / size.height());
    painter.save();
    painter.translate(area.left() + (area.width() - size.width() * scale) / 2, area.top());
    renderWidget(painter, widget, QRegion(widget->rect()), scale);
    painter.restore();
}

void PanelPrinter::draw(QWidget *panel, PrintFlow &flow)
{
    if (!panel || panel->size().isEmpty())
        return;
    const double natural = flow.dpi() / kScreenDpi;
    const double scale = std::min(natural, flow.width() / panel->width());
    GridPrintOptions options;
    options.shrinkToWidth = true;
    int cursor = 0;
    for (GridView *grid : gridsOf(panel)) {
        const QRect r(grid->mapTo(panel, QPoint(0, 0)), grid->size());
        if (r.top() > cursor)
            drawStrip(panel, flow, cursor, r.top(), scale);
        GridPrinter::draw(GridSheet(*grid), flow, options);
        cursor = std::max(cursor, r.bottom() + 1);
    }
    if (cursor < panel->height())
        drawStrip(panel, flow, cursor, panel->height(), scale);
}

int PanelPrinter::render(QWidget *panel, QPrinter &printer, const PageSetup &setup)
{
    return PrintFlow::print(printer, setup, [panel](PrintFlow &flow) { draw(panel, flow); });
}

void PanelPrinter::printToPdf(QWidget *panel, const QString &fileName, const PageSetup &setup)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    setup.apply(printer);
    render(panel, printer, setup);
}

void PanelPrinter::preview(QWidget *panel, const PageSetup &setup, bool modal, QWidget *parent)
{
    QPointer<QWidget> guard(panel);
    PrintPreview::show(
        setup,
        [guard, setup](QPrinter &printer) {
            if (guard)
                render(guard, printer, setup);
        },
        modal, parent ? parent : (panel ? panel->window() : nullptr));
}
