/*
 * Turns the page settings into Qt's page layout and applies them to a printer.
 */
#include "PageSetup.h"

#include <QPrinter>

PageSetup PageSetup::report()
{
    PageSetup s;
    s.headerMm = 2.54;
    s.footerMm = 5.08;
    return s;
}

QPageSize PageSetup::pageSize() const
{
    switch (paper) {
    case PaperSize::A3:
        return QPageSize(QPageSize::A3);
    case PaperSize::Letter:
        return QPageSize(QPageSize::Letter);
    case PaperSize::A4:
        break;
    }
    // A4 also serves any value outside the listed sizes.
    return QPageSize(QPageSize::A4);
}

void PageSetup::apply(QPrinter &printer) const
{
    printer.setPageLayout(QPageLayout(pageSize(), orientation, marginsMm, QPageLayout::Millimeter));
    // Puts the painter's origin at the paper's corner, not at the margins.
    printer.setFullPage(true);
    if (!title.isEmpty())
        printer.setDocName(title);
    printer.setCreator(creator);
}
