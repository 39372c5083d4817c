#pragma once
// Spreadsheet files of a grid as shown: a header row of captions, group rows (every group
// expanded), every data row that passes the filter, and the footer. Errors throw Exception.
#include <QString>

class GridView;
class GridSheet;

namespace GridExport {

// Excel 2007 and later (.xlsx).
void toXlsx(const GridSheet &sheet, const QString &fileName);
void toXlsx(const GridView &grid, const QString &fileName);
// Excel 97-2003 (.xls); at most 65 536 rows and 256 columns.
void toXls(const GridSheet &sheet, const QString &fileName);
void toXls(const GridView &grid, const QString &fileName);

// An HTML table and an XML document of the same rows.
void toHtml(const GridSheet &sheet, const QString &fileName);
void toXml(const GridSheet &sheet, const QString &fileName);

// Pixel width of a column in spreadsheet characters.
double widthInCharacters(int pixels);

} // namespace GridExport
