#pragma once
// The pages of a printed report: every page gets its header and footer bands (texts and page
// number), and the body is filled from the top down by blocks (a grid, a picture of a panel, a
// form). The body runs twice: once without painting to count the pages ("Página N de M"), then
// on the printer.
//
//     PrintFlow::print(printer, setup, [&](PrintFlow &flow) {
//         flow.ensure(rowHeight);                 // a new page when the row does not fit
//         if (QPainter *p = flow.painter())       // null while the pages are counted
//             p->drawText(QRectF(flow.left(), flow.y(), flow.width(), rowHeight), text);
//         flow.advance(rowHeight);
//     });
#include "PageSetup.h"

#include <QRectF>
#include <functional>

class QPainter;
class QPaintDevice;
class QPrinter;

class PrintFlow {
public:
    using Body = std::function<void(PrintFlow &)>;

    // Lays the body out, then draws it; returns the number of pages. The printer's own page
    // layout (paper, orientation, margins) is used as it stands: apply the setup to it first.
    // Throws Exception when the printer cannot be opened.
    static int print(QPrinter &printer, const PageSetup &setup, const Body &body);

    // Null while the pages are being counted.
    QPainter *painter() const { return m_painter; }
    // For font metrics of the printer's resolution.
    QPaintDevice *device() const { return m_device; }
    double dpi() const { return m_dpi; }
    // Device pixels per millimetre.
    double mm() const { return m_dpi / 25.4; }
    // The whole sheet and the body inside the margins, in device pixels.
    QRectF paper() const { return m_paper; }
    QRectF body() const { return m_body; }
    double left() const { return m_body.left(); }
    double width() const { return m_body.width(); }

    double y() const { return m_y; }
    void advance(double height) { m_y += height; }
    double remaining() const { return m_body.bottom() - m_y; }
    bool pageEmpty() const { return m_y <= m_body.top(); }
    // 1-based page being filled, and the total (0 while counting).
    int page() const { return m_page; }
    int pages() const { return m_pages; }

    void newPage();
    // A new page when less than `height` is left, unless this page is still empty; true when a
    // page was started.
    bool ensure(double height);

private:
    PrintFlow(QPrinter &printer, const PageSetup &setup, QPainter *painter, int pages);
    void drawBands();

    QPrinter &m_printer;
    const PageSetup &m_setup;
    QPainter *m_painter;
    QPaintDevice *m_device;
    double m_dpi = 0;
    QRectF m_paper;
    QRectF m_body;
    double m_y = 0;
    int m_page = 1;
    int m_pages = 0;
};
