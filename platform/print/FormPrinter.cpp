/*
 * Records a form as a list of items, each with its page number and millimetre geometry, and paints
 * nothing until draw() replays the list. render() runs draw() inside a PrintFlow; printToPdf() and
 * preview() both go through render(), so file and preview share one drawing path. Drawing is
 * const, so a form can be rendered repeatedly.
 */
#include "FormPrinter.h"

#include "PrintFlow.h"
#include "PrintPreview.h"

#include <QPainter>
#include <QPen>
#include <QPrinter>

QFont FormPrinter::font(double points, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void FormPrinter::text(const QRectF &boxMm, const QString &text, const QFont &font, Qt::Alignment alignment)
{
    Item i;
    i.kind = Item::Kind::Text;
    // Pages are numbered from 0 while m_pages is a count from 1, so new items land on the latest
    // page.
    i.page = m_pages - 1;
    i.box = boxMm;
    i.text = text;
    i.font = font;
    i.alignment = alignment;
    m_items << i;
}

void FormPrinter::line(const QPointF &fromMm, const QPointF &toMm, double widthMm)
{
    Item i;
    i.kind = Item::Kind::Line;
    i.page = m_pages - 1;
    // The rectangle just stores two points and may have a negative size: from (10, 50) to (40, 20)
    // the height is -30, and bottomRight() still returns (40, 20). Normalizing it would change the
    // slope.
    i.box = QRectF(fromMm, toMm);
    i.width = widthMm;
    m_items << i;
}

void FormPrinter::rect(const QRectF &boxMm, double widthMm)
{
    Item i;
    i.kind = Item::Kind::Rect;
    i.page = m_pages - 1;
    i.box = boxMm;
    i.width = widthMm;
    m_items << i;
}

void FormPrinter::image(const QRectF &boxMm, const QImage &image, Qt::Alignment alignment)
{
    Item i;
    i.kind = Item::Kind::Image;
    i.page = m_pages - 1;
    i.box = boxMm;
    i.image = image;
    i.alignment = alignment;
    m_items << i;
}

void FormPrinter::newPage()
{
    // Only the count grows, so a page without items still comes out blank.
    ++m_pages;
}

void FormPrinter::draw(PrintFlow &flow) const
{
    const double k = flow.mm();
    const QPointF origin = flow.body().topLeft();
    // Millimetres are scaled and then moved to the body's corner: with k = 10 and origin (100,
    // 100), the point (5, 2) lands on (150, 120).
    auto at = [&](const QPointF &mm) { return origin + mm * k; };
    auto box = [&](const QRectF &mm) { return QRectF(at(mm.topLeft()), mm.size() * k); };
    for (int page = 0; page < m_pages; ++page) {
        // The form's first page uses the flow's current page if that is still empty; otherwise it
        // starts a new one.
        if (page > 0 || !flow.pageEmpty())
            flow.newPage();
        QPainter *p = flow.painter();
        if (!p)
            continue;
        for (const Item &i : m_items) {
            if (i.page != page)
                continue;
            // Restored after each item, so a text's clip does not cut off what is drawn next.
            p->save();
            switch (i.kind) {
            case Item::Kind::Text: {
                p->setFont(i.font);
                p->setPen(Qt::black);
                const QRectF r = box(i.box);
                p->setClipRect(r);
                p->drawText(r, int(i.alignment | Qt::TextWordWrap), i.text);
                break;
            }
            case Item::Kind::Line:
                p->setPen(QPen(Qt::black, i.width * k));
                p->drawLine(at(i.box.topLeft()), at(i.box.bottomRight()));
                break;
            case Item::Kind::Rect:
                p->setPen(QPen(Qt::black, i.width * k));
                p->setBrush(Qt::NoBrush);
                p->drawRect(box(i.box));
                break;
            case Item::Kind::Image: {
                if (i.image.isNull())
                    break;
                const QRectF r = box(i.box);
                // A square picture in a 40 x 25 box becomes 25 x 25, and centring moves it 7.5 to
                // the right. Alignment flags below override the centre separately for each axis.
                const QSizeF s = QSizeF(i.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                double x = r.left() + (r.width() - s.width()) / 2, y = r.top() + (r.height() - s.height()) / 2;
                if (i.alignment & Qt::AlignLeft)
                    x = r.left();
                else if (i.alignment & Qt::AlignRight)
                    x = r.right() - s.width();
                if (i.alignment & Qt::AlignTop)
                    y = r.top();
                else if (i.alignment & Qt::AlignBottom)
                    y = r.bottom() - s.height();
                p->setRenderHint(QPainter::SmoothPixmapTransform, false);
                p->drawImage(QRectF(QPointF(x, y), s), i.image);
                break;
            }
            }
            p->restore();
        }
    }
}

int FormPrinter::render(QPrinter &printer, const PageSetup &setup) const
{
    return PrintFlow::print(printer, setup, [this](PrintFlow &flow) { draw(flow); });
}

void FormPrinter::printToPdf(const QString &fileName, const PageSetup &setup) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    setup.apply(printer);
    render(printer, setup);
}

void FormPrinter::preview(const PageSetup &setup, bool modal, QWidget *parent) const
{
    // The preview may call back after this function has returned, so the lambda holds copies of
    // the form and the setup instead of references.
    const FormPrinter copy = *this;
    PrintPreview::show(
        setup, [copy, setup](QPrinter &printer) { copy.render(printer, setup); }, modal, parent);
}
