#pragma once
// Page options of every printed report: paper, orientation, margins, the header and footer bands
// with their texts, the page numbers and the document's title and creator.
//
// The header is drawn from `headerMm` below the top edge of the paper down to the top margin, the
// footer from the bottom margin down to `footerMm` above the bottom edge (the classic report
// "header 6.35 mm, footer 6.35 mm"); the body fills the space inside the margins.
#include <QMarginsF>
#include <QPageLayout>
#include <QString>

class QPrinter;

enum class PaperSize { A4, A3, Letter };
// Page numbers in the footer: none, "3", or "Página 3 de 7".
enum class PageNumbers { None, Numeral, PageOfPages };

// Texts of a band, at its left, centre and right.
struct PageBand {
    QString left;
    QString center;
    QString right;
    bool isEmpty() const { return left.isEmpty() && center.isEmpty() && right.isEmpty(); }
};

struct PageSetup {
    PaperSize paper = PaperSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QMarginsF marginsMm{12.7, 12.7, 12.7, 12.7}; // left, top, right, bottom
    double headerMm = 6.35;
    double footerMm = 6.35;
    PageBand header;
    PageBand footer;
    PageNumbers pageNumbers = PageNumbers::PageOfPages;
    Qt::Alignment pageNumberAlignment = Qt::AlignRight; // where in the footer
    QString title;                                      // document title (and the preview's caption)
    QString creator = QStringLiteral("ZaruruzezA");

    // The report pages of the grids: A4 landscape, 12.7 mm margins, header 2.54 mm and footer
    // 5.08 mm, "Página N de M".
    static PageSetup report();
    // Everything a printer takes: paper, orientation, margins, title, creator. The painter then
    // draws on the whole sheet (full page), the bands included.
    void apply(QPrinter &printer) const;
    QPageSize pageSize() const;
};
