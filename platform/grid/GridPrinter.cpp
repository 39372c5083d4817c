#include "GridPrinter.h"

#include "GridSheet.h"
#include "GridTexts.h"
#include "GridView.h"
#include "base/Errors.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <cmath>

namespace {

constexpr double kMarginMm = 12.7;
constexpr double kHeaderMm = 2.54;
constexpr double kFooterMm = 5.08;
constexpr double kScreenDpi = 96.0;

struct Band {
    int first = 0;
    int last = 0; // inclusive
};

} // namespace

void GridPrinter::setupPage(QPrinter &printer)
{
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    printer.setPageLayout(layout);
    // We draw the header and footer bands inside the margins ourselves.
    printer.setFullPage(true);
}

int GridPrinter::render(const GridSheet &sheet, QPrinter &printer, const GridPrintOptions &options)
{
    QPainter p;
    if (!p.begin(&printer))
        throw Exception(QStringLiteral("No se puede imprimir"), QStringLiteral("EPrinter"));
    const double dpi = printer.resolution();
    const double mm = dpi / 25.4;
    const QRectF page = printer.pageLayout().fullRectPixels(int(dpi));
    const QRectF content = page.adjusted(kMarginMm * mm, kMarginMm * mm, -kMarginMm * mm, -kMarginMm * mm);

    QFont font = p.font();
    font.setPointSizeF(8);
    QFont bold = font;
    bold.setBold(true);
    p.setFont(font);
    const QFontMetricsF fm(font, &printer);
    const double rowH = std::ceil(fm.height() * 1.5);
    const double pad = 1.0 * mm;

    const auto &cols = sheet.columns();
    QVector<double> widths;
    double total = 0;
    for (const auto &c : cols) {
        widths << c.width * dpi / kScreenDpi;
        total += widths.back();
    }
    if (options.fitToWidth && total > 0) {
        const double k = content.width() / total;
        for (double &w : widths)
            w *= k;
    }
    // Column bands that fit the page width.
    QVector<Band> bands;
    {
        Band b;
        double used = 0;
        for (int i = 0; i < widths.size(); ++i) {
            if (widths[i] > content.width())
                widths[i] = content.width();
            if (i > b.first && used + widths[i] > content.width() + 0.5) {
                b.last = i - 1;
                bands << b;
                b.first = i;
                used = 0;
            }
            used += widths[i];
        }
        b.last = int(widths.size()) - 1;
        bands << b;
    }
    const int rowsPerPage = qMax(1, int((content.height() - rowH) / rowH));
    const qsizetype rows = sheet.rowCount();
    const int pagesPerBand = qMax(1, int((rows + rowsPerPage - 1) / rowsPerPage));
    const int pages = pagesPerBand * int(bands.size());
    const QString title = options.title.isEmpty() ? sheet.title() : options.title;

    int pageNo = 0;
    auto pageFrame = [&](const Band &band) {
        if (pageNo > 0)
            printer.newPage();
        ++pageNo;
        p.setFont(bold);
        p.setPen(Qt::black);
        if (!title.isEmpty())
            p.drawText(QRectF(content.left(), page.top() + kHeaderMm * mm, content.width(), content.top() - page.top() - kHeaderMm * mm),
                       Qt::AlignHCenter | Qt::AlignTop, title);
        p.setFont(font);
        p.drawText(QRectF(content.left(), page.bottom() - kFooterMm * mm - rowH, content.width(), rowH),
                   Qt::AlignRight | Qt::AlignBottom, GridTexts::page().arg(pageNo).arg(pages));
        // Column captions.
        double x = content.left();
        const double y = content.top();
        p.setFont(bold);
        for (int c = band.first; c <= band.last; ++c) {
            const QRectF cell(x, y, widths[c], rowH);
            p.fillRect(cell, QColor(0xE4, 0xE4, 0xE4));
            p.setPen(QColor(0x99, 0x99, 0x99));
            p.drawRect(cell);
            p.setPen(Qt::black);
            p.drawText(cell.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(bold, &printer).elidedText(cols.at(c).caption, Qt::ElideRight, cell.width() - 2 * pad));
            x += widths[c];
        }
        p.setFont(font);
        return y + rowH;
    };

    for (const Band &band : bands) {
        double bandWidth = 0;
        for (int c = band.first; c <= band.last; ++c)
            bandWidth += widths[c];
        double y = pageFrame(band);
        int onPage = 0;
        sheet.forEachRow([&](const GridSheetRow &r) {
            if (onPage == rowsPerPage) {
                y = pageFrame(band);
                onPage = 0;
            }
            ++onPage;
            if (r.kind == GridSheetRow::Kind::Group) {
                const QRectF line(content.left(), y, bandWidth, rowH);
                p.fillRect(line, QColor(0xF0, 0xF0, 0xF0));
                p.setFont(bold);
                p.setPen(Qt::black);
                const double indent = (r.level - 1) * 4 * mm;
                p.drawText(line.adjusted(pad + indent, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                           QFontMetricsF(bold, &printer).elidedText(r.text, Qt::ElideRight, line.width() - 2 * pad - indent));
                p.setFont(font);
                y += rowH;
                return;
            }
            const bool footer = r.kind == GridSheetRow::Kind::Footer;
            p.setFont(footer ? bold : font);
            double x = content.left();
            for (int c = band.first; c <= band.last; ++c) {
                const QRectF cell(x, y, widths[c], rowH);
                const GridSheetCell &v = r.cells.at(c);
                if (v.style.background.isValid())
                    p.fillRect(cell, v.style.background);
                p.setPen(QColor(0xCC, 0xCC, 0xCC));
                if (footer)
                    p.drawLine(cell.topLeft(), cell.topRight());
                else
                    p.drawLine(cell.bottomLeft(), cell.bottomRight());
                const GridColumnKind kind = cols.at(c).kind;
                if (!footer && kind == GridColumnKind::CheckBox) {
                    const double s = rowH * 0.6;
                    const QRectF box(cell.center().x() - s / 2, cell.center().y() - s / 2, s, s);
                    p.setPen(Qt::black);
                    p.drawRect(box);
                    if (v.value.toBool()) {
                        p.drawLine(QPointF(box.left() + s * 0.2, box.top() + s * 0.5), QPointF(box.left() + s * 0.45, box.bottom() - s * 0.2));
                        p.drawLine(QPointF(box.left() + s * 0.45, box.bottom() - s * 0.2), QPointF(box.right() - s * 0.15, box.top() + s * 0.2));
                    }
                } else if (!v.text.isEmpty()) {
                    p.setPen(v.style.foreground.isValid() ? v.style.foreground : QColor(Qt::black));
                    Qt::Alignment a = cols.at(c).alignment & Qt::AlignHorizontal_Mask;
                    if (!a)
                        a = v.value.typeId() == QMetaType::Double || v.value.typeId() == QMetaType::Int ||
                                    v.value.typeId() == QMetaType::LongLong || footer
                                ? Qt::AlignRight
                                : Qt::AlignLeft;
                    QFont f = footer ? bold : font;
                    if (v.style.bold)
                        f.setBold(true);
                    p.setFont(f);
                    p.drawText(cell.adjusted(pad, 0, -pad, 0), int(a | Qt::AlignVCenter),
                               QFontMetricsF(f, &printer).elidedText(v.text, Qt::ElideRight, cell.width() - 2 * pad));
                }
                x += widths[c];
            }
            y += rowH;
        });
    }
    p.end();
    return pageNo;
}

void GridPrinter::printToPdf(const GridView &grid, const QString &fileName, const GridPrintOptions &options)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    setupPage(printer);
    render(GridSheet(grid), printer, options);
}

namespace {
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
    QPrinter printer(QPrinter::HighResolution);
    setupPage(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(GridTexts::printPreview());
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&grid, &options](QPrinter *target) {
        render(GridSheet(grid), *target, options);
    });
    dialog.exec();
}
