#pragma once
// Printing a grid: A4 landscape pages with 12.7 mm margins, the title in the header band
// (2.54 mm from the top edge) and the page number in the footer band (5.08 mm from the bottom),
// column captions on every page, groups expanded, the footer at the end.
#include <QString>
#include <functional>

class GridSheet;
class GridView;
class QPrinter;
class QWidget;

struct GridPrintOptions {
    bool fitToWidth = false; // scale the columns to the page width; else columns run onto further pages
    QString title;           // empty: the grid's report title
};

namespace GridPrinter {

void setupPage(QPrinter &printer);
// Draws every page; returns the number of pages.
int render(const GridSheet &sheet, QPrinter &printer, const GridPrintOptions &options = {});
// Prints to a PDF file.
void printToPdf(const GridView &grid, const QString &fileName, const GridPrintOptions &options = {});
// The print preview, from which the user prints (modal).
void preview(const GridView &grid, const GridPrintOptions &options = {}, QWidget *parent = nullptr);
// Replaces the preview (tests record the request instead of showing it); empty restores it.
void setPreviewHandler(std::function<void(const GridView &, const GridPrintOptions &)> handler);

} // namespace GridPrinter
