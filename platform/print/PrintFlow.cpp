/*
 * Runs a report body twice over the same page geometry: first with a null painter, where the last
 * page number reached becomes the total, then with a painter on the printer. Both passes move a
 * cursor down the body rectangle and break through newPage(), so a body must advance and break
 * alike whether or not painter() is null, or the printed total comes out wrong. Bands are painted
 * as a page starts, by print() for the first and by newPage() for the later ones.
 */
#include "PrintFlow.h"

#include "PrintTexts.h"
#include "base/Errors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

PrintFlow::PrintFlow(QPrinter &printer, const PageSetup &setup, QPainter *painter, int pages)
    : m_printer(printer), m_setup(setup), m_painter(painter), m_device(&printer), m_pages(pages)
{
    m_dpi = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    m_paper = layout.fullRectPixels(int(m_dpi));
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    const double k = mm();
    // Millimetres become pixels here: at 600 dpi a 12.7 mm margin takes 12.7 * 600 / 25.4 = 300
    // pixels.
    m_body = m_paper.adjusted(margins.left() * k, margins.top() * k, -margins.right() * k, -margins.bottom() * k);
    m_y = m_body.top();
}

int PrintFlow::print(QPrinter &printer, const PageSetup &setup, const Body &body)
{
    int pages = 0;
    {
        PrintFlow count(printer, setup, nullptr, 0);
        body(count);
        // Pages count from 1, so a body that draws nothing still yields one page with its bands.
        pages = count.m_page;
    }
    QPainter p;
    if (!p.begin(&printer))
        throw Exception(PrintTexts::cannotPrint(), QStringLiteral("EPrinter"));
    PrintFlow draw(printer, setup, &p, pages);
    draw.drawBands();
    body(draw);
    p.end();
    return pages;
}

void PrintFlow::newPage()
{
    if (m_painter)
        m_printer.newPage();
    ++m_page;
    m_y = m_body.top();
    drawBands();
}

bool PrintFlow::ensure(double height)
{
    // A break on an empty page would gain no room, so a block taller than the body stays here
    // instead of leaving a blank sheet.
    if (pageEmpty() || remaining() >= height)
        return false;
    newPage();
    return true;
}

void PrintFlow::drawBands()
{
    if (!m_painter)
        return;
    QPainter &p = *m_painter;
    p.save();
    QFont font = p.font();
    font.setPointSizeF(8);
    QFont bold = font;
    bold.setBold(true);
    // Measured on the printer, because the band rectangles are in its pixels.
    const double lineH = QFontMetricsF(font, m_device).height();
    const double k = mm();

    PageBand footer = m_setup.footer;
    if (m_setup.pageNumbers != PageNumbers::None) {
        const QString number = m_setup.pageNumbers == PageNumbers::Numeral
                                   ? QString::number(m_page)
                                   : PrintTexts::pageOfPages().arg(m_page).arg(m_pages);
        // A reference into the local footer copy, so the number added below doesn't pile up in the
        // setup from page to page.
        QString &slot = m_setup.pageNumberAlignment & Qt::AlignLeft      ? footer.left
                        : m_setup.pageNumberAlignment & Qt::AlignHCenter ? footer.center
                                                                         : footer.right;
        slot = slot.isEmpty() ? number : slot + QLatin1Char(' ') + number;
    }
    p.setPen(Qt::black);
    auto band = [&](const PageBand &texts, const QRectF &rect, Qt::Alignment vertical, bool boldCenter) {
        p.setFont(font);
        p.drawText(rect, int(Qt::AlignLeft | vertical), texts.left);
        p.drawText(rect, int(Qt::AlignRight | vertical), texts.right);
        p.setFont(boldCenter ? bold : font);
        p.drawText(rect, int(Qt::AlignHCenter | vertical), texts.center);
    };
    const double headTop = m_paper.top() + m_setup.headerMm * k;
    const QRectF head(m_body.left(), headTop, m_body.width(), std::max(lineH, m_body.top() - headTop));
    band(m_setup.header, head, Qt::AlignTop, true);
    const double footBottom = m_paper.bottom() - m_setup.footerMm * k;
    // A bottom margin too small for a line lets the band grow upward into the body, so one line
    // still fits.
    const double footTop = std::min(m_body.bottom(), footBottom - lineH);
    band(footer, QRectF(m_body.left(), footTop, m_body.width(), footBottom - footTop), Qt::AlignBottom, false);
    p.restore();
}
