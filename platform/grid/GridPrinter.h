#pragma once
// Printing a grid: the page options of PageSetup (by default A4 landscape pages with 12.7 mm
// margins, the title in the header band 2.54 mm from the top edge and "Página N de M" in the
// footer band 5.08 mm from the bottom), column captions on every page, groups expanded, pictures
// of image columns in their cells, the footer at the end.
#include "print/PageSetup.h"

#include <QString>
#include <functional>

class GridSheet;
class GridView;
class PrintFlow;
class QPrinter;
class QWidget;

struct GridPrintOptions {
    bool fitToWidth = false;    // scale the columns to the page width; else columns run onto further pages
    bool shrinkToWidth = false; // scale them down to the page width when wider, never up
    QString title;           // empty: the grid's report title (shown in the header's centre)
    PageSetup page = PageSetup::report();
    bool modal = true;       // the preview waits until it is closed
};

namespace GridPrinter {

// The default report page (PageSetup::report()) on a printer.
void setupPage(QPrinter &printer);
// Draws every page on the printer as its page layout stands; returns the number of pages.
int render(const GridSheet &sheet, QPrinter &printer, const GridPrintOptions &options = {});
// The rows as a block of a longer report, from the flow's position on (panel printing).
void draw(const GridSheet &sheet, PrintFlow &flow, const GridPrintOptions &options = {});
// Prints to a PDF file with the options' page.
void printToPdf(const GridView &grid, const QString &fileName, const GridPrintOptions &options = {});
// The print preview, from which the user prints; modal or not as the options say.
void preview(const GridView &grid, const GridPrintOptions &options = {}, QWidget *parent = nullptr);
// Replaces the preview (tests record the request instead of showing it); empty restores it.
void setPreviewHandler(std::function<void(const GridView &, const GridPrintOptions &)> handler);

} // namespace GridPrinter
