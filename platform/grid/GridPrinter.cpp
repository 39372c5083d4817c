/*
 * Lays a grid's rows out on printer pages, as a print job of its own or as a block inside a longer
 * flow. The job, PDF and preview paths work out their page setup with the same helper, and the PDF
 * and preview paths end in the same render call, which hands the drawing step to PrintFlow as a
 * callback. That step turns screen pixels into device units, cuts the columns into bands that fit
 * the page and walks the sheet's rows once per band. It also runs without a painter: then it
 * advances the flow by the same heights and paints nothing.
 */
#include "GridPrinter.h"

#include "GridSheet.h"
#include "GridView.h"
#include "print/PrintFlow.h"
#include "print/PrintPreview.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <cmath>

namespace {

// Grid sizes are pixels at 96 per inch, so multiplying by dpi / 96 gives device units: at 600 dpi
// a column of 100 pixels is 625 units wide.
constexpr double kScreenDpi = 96.0;
constexpr int kImageMaxPixels = 64; // pictures are printed at most this tall (screen pixels)

// A run of neighbouring columns printed together, as indexes into the sheet's columns. Without
// columns the one band runs from 0 to -1, so the loops over it do nothing.
struct Band {
    int first = 0;
    int last = 0; // inclusive
};

QString titleOf(const GridSheet &sheet, const GridPrintOptions &options)
{
    return options.title.isEmpty() ? sheet.title() : options.title;
}

// Fills only the gaps: a header centre or page title set in the options stays, an empty one takes
// the report title. It works on a copy, so the caller's options keep their page.
PageSetup pageOf(const GridSheet &sheet, const GridPrintOptions &options)
{
    PageSetup page = options.page;
    const QString title = titleOf(sheet, options);
    if (page.header.center.isEmpty())
        page.header.center = title;
    if (page.title.isEmpty())
        page.title = title;
    return page;
}

} // namespace

void GridPrinter::setupPage(QPrinter &printer)
{
    PageSetup::report().apply(printer);
}

void GridPrinter::draw(const GridSheet &sheet, PrintFlow &flow, const GridPrintOptions &options)
{
    QPainter *p = flow.painter();
    QPaintDevice *device = flow.device();
    const double dpi = flow.dpi();
    const double mm = flow.mm();
    const double contentWidth = flow.width();
    const double left = flow.left();

    // Without a painter the measuring starts from the default font, so row heights can still be
    // computed.
    QFont font = p ? p->font() : QFont();
    font.setPointSizeF(8);
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF fm(font, device);
    const QFontMetricsF fmBold(bold, device);
    const double textRowH = std::ceil(fm.height() * 1.5);
    // A sheet row height of 0 gives 0 here and leaves the text height in charge, because the
    // rowHeight lambda takes the larger of the two.
    const double gridRowH = std::ceil(sheet.rowHeight() * dpi / kScreenDpi);
    const double pad = 1.0 * mm;

    const auto &cols = sheet.columns();
    QVector<double> widths;
    double total = 0;
    for (const auto &c : cols) {
        widths << c.width * dpi / kScreenDpi;
        total += widths.back();
    }
    // fitToWidth scales both ways, shrinkToWidth only when the columns are too wide. With a
    // content width of 1000 and a total of 1250, k is 0.8 and a column of 200 becomes 160. Testing
    // total first keeps an empty sheet from dividing by zero.
    if (total > 0 && (options.fitToWidth || (options.shrinkToWidth && total > contentWidth))) {
        const double k = contentWidth / total;
        for (double &w : widths)
            w *= k;
    }
    // Column bands that fit the page width.
    QVector<Band> bands;
    {
        Band b;
        double used = 0;
        for (int i = 0; i < widths.size(); ++i) {
            // A column wider than the page is cut to the page width, so that a band can hold it.
            if (widths[i] > contentWidth)
                widths[i] = contentWidth;
            // A band closes just before the column that would overflow it. With a width of 1000
            // and columns of 400, 400 and 300 the bands are 0 to 1 and 2 to 2. The 0.5 absorbs
            // rounding, so columns scaled to the exact width stay together, and i > b.first keeps
            // a band from closing empty.
            if (i > b.first && used + widths[i] > contentWidth + 0.5) {
                b.last = i - 1;
                bands << b;
                b.first = i;
                used = 0;
            }
            used += widths[i];
        }
        // The last band has no following column to close it, so it is closed after the loop.
        b.last = int(widths.size()) - 1;
        bands << b;
    }

    // Size of a picture in its cell: the print size of its pixels, at most kImageMaxPixels tall,
    // shrunk to the cell.
    auto imageSize = [&](const QImage &img, double cellWidth) {
        if (img.isNull())
            return QSizeF();
        QSizeF s(img.width() * dpi / kScreenDpi, img.height() * dpi / kScreenDpi);
        const double maxH = kImageMaxPixels * dpi / kScreenDpi;
        // The box is no larger than the picture's own print size, so small pictures are not
        // enlarged. At 96 dpi a picture of 200 by 100 in a wide cell is bound by 200 by 64 and
        // comes out at 128 by 64.
        return s.scaled(QSizeF(std::min(s.width(), cellWidth - 2 * pad), std::min(s.height(), maxH)), Qt::KeepAspectRatio);
    };
    // Looks just at the band's own columns, so a data row can be taller in the band that holds its
    // pictures than in another. Group and footer rows keep the text height.
    auto rowHeight = [&](const GridSheetRow &r, const Band &band) {
        double h = textRowH;
        if (r.kind != GridSheetRow::Kind::Data)
            return h;
        h = std::max(h, gridRowH);
        for (int c = band.first; c <= band.last; ++c)
            if (cols.at(c).kind == GridColumnKind::Image)
                h = std::max(h, imageSize(r.cells.at(c).image, widths[c]).height() + 2 * pad);
        return h;
    };

    auto captions = [&](const Band &band) {
        // Room is asked for two text rows, the captions and one line below them, though only one
        // is drawn here.
        flow.ensure(textRowH * 2);
        if (p) {
            double x = left;
            const double y = flow.y();
            p->setFont(bold);
            for (int c = band.first; c <= band.last; ++c) {
                const QRectF cell(x, y, widths[c], textRowH);
                p->fillRect(cell, QColor(0xE4, 0xE4, 0xE4));
                p->setPen(QColor(0x99, 0x99, 0x99));
                p->drawRect(cell);
                p->setPen(Qt::black);
                p->drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                            fmBold.elidedText(cols.at(c).caption, Qt::ElideRight, cell.width() - 2 * pad));
                x += widths[c];
            }
            p->setFont(font);
        }
        flow.advance(textRowH);
    };

    bool firstBand = true;
    for (const Band &band : bands) {
        if (!firstBand)
            flow.newPage();
        firstBand = false;
        double bandWidth = 0;
        for (int c = band.first; c <= band.last; ++c)
            bandWidth += widths[c];
        captions(band);
        sheet.forEachRow([&](const GridSheetRow &r) {
            const double h = rowHeight(r, band);
            // A row that does not fit goes whole to the next page, where the band's captions are
            // drawn before it.
            if (flow.remaining() < h) {
                flow.newPage();
                captions(band);
            }
            const double y = flow.y();
            // The flow advances before the painter is tested, so a pass without a painter breaks
            // pages at the same rows as a painting one.
            flow.advance(h);
            if (!p)
                return;
            if (r.kind == GridSheetRow::Kind::Group) {
                const QRectF line(left, y, bandWidth, h);
                p->fillRect(line, QColor(0xF0, 0xF0, 0xF0));
                p->setFont(bold);
                p->setPen(Qt::black);
                // Groups of level 1 start at the left edge and deeper ones move in 4 mm per level,
                // so level 3 is indented by 8 mm.
                const double indent = (r.level - 1) * 4 * mm;
                p->drawText(line.adjusted(pad + indent, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                            fmBold.elidedText(r.text, Qt::ElideRight, line.width() - 2 * pad - indent));
                p->setFont(font);
                return;
            }
            const bool footer = r.kind == GridSheetRow::Kind::Footer;
            p->setFont(footer ? bold : font);
            double x = left;
            for (int c = band.first; c <= band.last; ++c) {
                const QRectF cell(x, y, widths[c], h);
                x += widths[c];
                const GridSheetCell &v = r.cells.at(c);
                if (v.style.background.isValid())
                    p->fillRect(cell, v.style.background);
                p->setPen(QColor(0xCC, 0xCC, 0xCC));
                if (footer)
                    p->drawLine(cell.topLeft(), cell.topRight());
                else
                    p->drawLine(cell.bottomLeft(), cell.bottomRight());
                const GridColumnKind kind = cols.at(c).kind;
                if (!footer && kind == GridColumnKind::Image) {
                    const QSizeF s = imageSize(v.image, cell.width());
                    if (!s.isEmpty())
                        p->drawImage(QRectF(QPointF(cell.center().x() - s.width() / 2, cell.center().y() - s.height() / 2), s), v.image);
                } else if (!footer && kind == GridColumnKind::CheckBox) {
                    const double s = textRowH * 0.6;
                    const QRectF box(cell.center().x() - s / 2, cell.center().y() - s / 2, s, s);
                    p->setPen(Qt::black);
                    p->drawRect(box);
                    if (v.value.toBool()) {
                        p->drawLine(QPointF(box.left() + s * 0.2, box.top() + s * 0.5), QPointF(box.left() + s * 0.45, box.bottom() - s * 0.2));
                        p->drawLine(QPointF(box.left() + s * 0.45, box.bottom() - s * 0.2), QPointF(box.right() - s * 0.15, box.top() + s * 0.2));
                    }
                } else if (!v.text.isEmpty()) {
                    p->setPen(v.style.foreground.isValid() ? v.style.foreground : QColor(Qt::black));
                    // The column's own horizontal alignment wins. Without one, numbers of the
                    // three listed types and footer texts go right and the rest left; a lookup
                    // cell, whose value is its shown text, therefore goes left.
                    Qt::Alignment a = cols.at(c).alignment & Qt::AlignHorizontal_Mask;
                    if (!a)
                        a = v.value.typeId() == QMetaType::Double || v.value.typeId() == QMetaType::Int ||
                                    v.value.typeId() == QMetaType::LongLong || footer
                                ? Qt::AlignRight
                                : Qt::AlignLeft;
                    // The text is shortened with the metrics of the font it is drawn in, since a
                    // bold cell needs more room.
                    QFont f = footer ? bold : font;
                    if (v.style.bold)
                        f.setBold(true);
                    p->setFont(f);
                    p->drawText(cell.adjusted(pad, 0, -pad, 0), int(a | Qt::AlignVCenter),
                                QFontMetricsF(f, device).elidedText(v.text, Qt::ElideRight, cell.width() - 2 * pad));
                }
            }
        });
    }
}

// The callback borrows the sheet and the options by reference, so it may run only while this call
// lasts.
int GridPrinter::render(const GridSheet &sheet, QPrinter &printer, const GridPrintOptions &options)
{
    const PageSetup page = pageOf(sheet, options);
    return PrintFlow::print(printer, page, [&](PrintFlow &flow) { draw(sheet, flow, options); });
}

void GridPrinter::printToPdf(const GridView &grid, const QString &fileName, const GridPrintOptions &options)
{
    GridSheet sheet(grid);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    // Rendering draws on the page layout the printer already has, so the options' page is applied
    // first.
    pageOf(sheet, options).apply(printer);
    render(sheet, printer, options);
}

namespace {
// Shared by the whole program; while it is empty, preview opens the print preview window.
std::function<void(const GridView &, const GridPrintOptions &)> g_previewHandler;
} // namespace

void GridPrinter::setPreviewHandler(std::function<void(const GridView &, const GridPrintOptions &)> handler)
{
    g_previewHandler = std::move(handler);
}

void GridPrinter::preview(const GridView &grid, const GridPrintOptions &options, QWidget *parent)
{
    if (g_previewHandler) {
        g_previewHandler(grid, options);
        return;
    }
    const PageSetup page = pageOf(GridSheet(grid), options);
    // A preview left open outlives nothing: it closes with the grid's window and draws nothing
    // once the grid is gone.
    QPointer<const GridView> guard(&grid);
    // The options are captured by value because a preview that is not modal outlasts this call.
    // The sheet is built again at each drawing, so the pages show the grid as it is at that
    // moment.
    PrintPreview::show(
        page,
        [guard, options](QPrinter &printer) {
            if (guard)
                render(GridSheet(*guard), printer, options);
        },
        options.modal, parent ? parent : const_cast<GridView &>(grid).window());
}
