/*
 * Writes the rows of a GridSheet to xlsx, xls, HTML or XML files. Each exporter puts out the
 * captions first and then takes the rows in order from forEachRow: a group row is one text, data
 * and footer rows are lists of cells matched to columns by index. The two spreadsheet exporters
 * classify cells with kindOf, so that numbers and dates stay values, and keep small caches of
 * formats; HTML and XML write the cell texts. Failures leave the row callback as exceptions, and
 * the file objects clean up while the stack unwinds.
 */
#include "GridExport.h"

#include "GridFormat.h"
#include "GridSheet.h"
#include "GridView.h"
#include "XlsWriter.h"
#include "base/Errors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QXmlStreamWriter>
#include <xlsxwriter.h>

#include <algorithm>
#include <vector>

namespace {

// Row limit of an xlsx sheet. The captions take row 0, which leaves 1048575 rows for the content.
constexpr int kXlsxMaxRows = 1048576;

// Control characters have no place in the sheet's XML; most texts have none and are kept as
// they are.
QString cleanText(const QString &s)
{
    const auto allowed = [](QChar c) {
        const ushort u = c.unicode();
        return u >= 0x20 || u == '\t' || u == '\n' || u == '\r';
    };
    const auto first = std::find_if_not(s.cbegin(), s.cend(), allowed);
    // Returning s itself shares its data instead of copying the characters.
    if (first == s.cend())
        return s;
    QString out;
    out.reserve(s.size());
    out.append(s.constData(), first - s.cbegin());
    for (auto it = first; it != s.cend(); ++it)
        if (allowed(*it))
            out += *it;
    return out;
}

// The form in which a cell is stored in a spreadsheet, decided cell by cell rather than by column.
enum class CellKind { Empty, Number, Temporal, Boolean, Text };

// The value's type decides before the text does. A null value still counts as Text when the cell
// has a text, while an empty string value counts as Empty even then.
CellKind kindOf(const GridSheetCell &c)
{
    const QVariant &v = c.value;
    if (!v.isValid() || v.isNull())
        return c.text.isEmpty() ? CellKind::Empty : CellKind::Text;
    // Tested ahead of the number check, so a boolean stays a boolean whatever isNumber makes of
    // it.
    if (v.typeId() == QMetaType::Bool)
        return CellKind::Boolean;
    if (GridFormat::isNumber(v))
        return CellKind::Number;
    if (GridFormat::isTemporal(v))
        return CellKind::Temporal;
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty() ? CellKind::Empty : CellKind::Text;
    return c.text.isEmpty() ? CellKind::Empty : CellKind::Text;
}

// A string value is written as it is, not in its displayed form; other types fall back on the
// cell's text.
QString textOf(const GridSheetCell &c)
{
    return c.value.typeId() == QMetaType::QString ? c.value.toString() : c.text;
}

// Owns one workbook with a single sheet and the formats made for it. libxlsxwriter produces the
// file in workbook_close, so close must be called to learn whether writing worked. The sheet and
// format pointers belong to the workbook and must not be used after close.
class XlsxBook {
public:
    // Pictures are placed by the row heights, which constant-memory mode forgets once a row is
    // written; sheets with pictures are kept in memory.
    XlsxBook(const QString &path, bool constantMemory)
    {
        lxw_workbook_options options = {};
        options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_book)
            throw Exception(QStringLiteral("No se puede crear el archivo %1").arg(path), QStringLiteral("EFCreateError"));
        m_sheet = workbook_add_worksheet(m_book, nullptr);
    }
    ~XlsxBook()
    {
        // Reached with an open book when an exception cut the export short. The call frees the
        // workbook; its result is dropped because a destructor must not throw.
        if (m_book)
            workbook_close(m_book);
    }
    void close()
    {
        const lxw_error err = workbook_close(m_book);
        // workbook_close frees the workbook even when it fails. Clearing the pointer before the
        // throw keeps the destructor from closing it a second time.
        m_book = nullptr;
        if (err != LXW_NO_ERROR)
            throw Exception(QString::fromUtf8(lxw_strerror(err)), QStringLiteral("EFCreateError"));
    }
    // Gives one shared workbook format per combination of number format, weight, colours and
    // horizontal alignment, and adds it on first use. Without the lookup, the workbook would
    // collect a new format for each call.
    lxw_format *format(const QString &numberFormat, bool bold, const GridCellStyle &style, Qt::Alignment align)
    {
        // The 0x1f separators keep neighbouring parts from running together. Written with | for
        // the separator, a bold, right-aligned 0.00 without colours gives 0.00|b||2.
        const QString key = numberFormat + QChar(0x1f) + (bold || style.bold ? QLatin1Char('b') : QLatin1Char('n')) +
                            (style.background.isValid() ? style.background.name() : QString()) + QChar(0x1f) +
                            (style.foreground.isValid() ? style.foreground.name() : QString()) + QChar(0x1f) +
                            QString::number(int(align & Qt::AlignHorizontal_Mask));
        if (lxw_format *f = m_formats.value(key, nullptr))
            return f;
        lxw_format *f = workbook_add_format(m_book);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        if (bold || style.bold)
            format_set_bold(f);
        if (style.background.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            // rgb() carries the alpha in its top byte; the mask leaves the RRGGBB value the
            // library expects, so 0xFFFF8000 becomes 0xFF8000.
            format_set_bg_color(f, lxw_color_t(style.background.rgb() & 0xFFFFFF));
        }
        if (style.foreground.isValid())
            format_set_font_color(f, lxw_color_t(style.foreground.rgb() & 0xFFFFFF));
        if (align & Qt::AlignLeft)
            format_set_align(f, LXW_ALIGN_LEFT);
        else if (align & Qt::AlignHCenter)
            format_set_align(f, LXW_ALIGN_CENTER);
        else if (align & Qt::AlignRight)
            format_set_align(f, LXW_ALIGN_RIGHT);
        m_formats.insert(key, f);
        return f;
    }
    lxw_worksheet *sheet() const { return m_sheet; }

private:
    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    QHash<QString, lxw_format *> m_formats;
};

// Turns the library's error codes into exceptions, so that a failed write ends the export instead
// of leaving a gap in the sheet.
void check(lxw_error err)
{
    if (err != LXW_NO_ERROR)
        throw Exception(QString::fromUtf8(lxw_strerror(err)), QStringLiteral("EFCreateError"));
}

// Pictures are shown at most this tall (pixels), shrunk to their column.
constexpr int kImageMaxPixels = 64;

// Size at which a picture is shown, with its proportions kept. The limit is not above the
// picture's own size, so small pictures are not enlarged.
QSize pictureSize(const QImage &img, int columnWidth)
{
    if (img.isNull())
        return {};
    // Example: a 200 x 100 picture in a column of 84 pixels gets the limit 80 x 64 and is shown at
    // 80 x 40. The 4 pixels leave room for the offset of 2 on either side. The lower bounds of 1
    // keep narrow columns and very flat pictures from giving a zero size.
    const QSize limit(std::max(1, std::min(img.width(), columnWidth - 4)), std::min(img.height(), kImageMaxPixels));
    return img.size().scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Rows are written strictly downwards, which constant-memory mode needs: there a row is flushed as
// soon as a later one is begun and can no longer be changed.
void writeXlsx(const GridSheet &sheet, const QString &path)
{
    const auto &cols = sheet.columns();
    bool pictures = false;
    for (const auto &c : cols)
        pictures = pictures || c.kind == GridColumnKind::Image;
    XlsxBook book(path, !pictures);
    lxw_worksheet *ws = book.sheet();
    const GridCellStyle none;
    for (int c = 0; c < cols.size(); ++c)
        check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), GridExport::widthInCharacters(cols.at(c).width), nullptr));
    // Bold and otherwise unstyled; group rows use it too.
    lxw_format *head = book.format(QString(), true, none, {});
    for (int c = 0; c < cols.size(); ++c)
        check(worksheet_write_string(ws, 0, lxw_col_t(c), cleanText(cols.at(c).caption).toUtf8().constData(), head));
    lxw_row_t row = 1;
    // A null pointer is a valid entry, meaning that the cell needs no format. Lookups therefore
    // test whether the key is present, not whether the pointer is set.
    QHash<quint64, lxw_format *> plainFormats;
    // The last plain format of each column: the next row's cell almost always has the same.
    struct Last {
        // No real key equals this value: real keys leave bit 1 clear, since the type id starts at
        // bit 2 and the bold flag takes bit 0.
        quint64 key = ~quint64(0);
        lxw_format *format = nullptr;
    };
    std::vector<Last> lastPlain(size_t(cols.size()));
    sheet.forEachRow([&](const GridSheetRow &r) {
        // Checked before the row is written. The exception passes through forEachRow, and the
        // book's destructor then releases the workbook.
        if (row >= kXlsxMaxRows)
            throw Exception(QStringLiteral("EL ARCHIVO XLSX ADMITE HASTA %1 FILAS").arg(kXlsxMaxRows), QStringLiteral("EXlsError"));
        // A group row has one text, put in the first column, and its cells are not looked at.
        if (r.kind == GridSheetRow::Kind::Group) {
            check(worksheet_write_string(ws, row, 0, cleanText(r.text).toUtf8().constData(), head));
            ++row;
            return;
        }
        const bool bold = r.kind == GridSheetRow::Kind::Footer;
        if (pictures && r.kind == GridSheetRow::Kind::Data) {
            // The row grows to its tallest picture; each picture sits in its cell.
            int height = sheet.rowHeight();
            // A missing picture has height -1 and so counts as 3, too little to raise a row of
            // ordinary height. A picture shown 40 pixels high asks for 44.
            for (int c = 0; c < r.cells.size(); ++c)
                if (cols.at(c).kind == GridColumnKind::Image)
                    height = std::max(height, pictureSize(r.cells.at(c).image, cols.at(c).width).height() + 4);
            // Rows of up to 20 pixels keep the sheet's default height.
            if (height > 20)
                check(worksheet_set_row_pixels(ws, row, lxw_row_t(height), nullptr));
            for (int c = 0; c < r.cells.size(); ++c) {
                const QImage &img = r.cells.at(c).image;
                if (cols.at(c).kind != GridColumnKind::Image || img.isNull())
                    continue;
                const QSize s = pictureSize(img, cols.at(c).width);
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                // The copy shares the pixels until it is changed, so setting the resolution does
                // not touch the sheet's own image.
                QImage plain = img;
                plain.setDotsPerMeterX(3780); // 96 dpi: one pixel of the picture is one of the sheet
                plain.setDotsPerMeterY(3780);
                // A picture that cannot be encoded is left out, and the export goes on.
                if (!plain.save(&buffer, "PNG"))
                    continue;
                lxw_image_options o = {};
                o.x_offset = 2;
                o.y_offset = 2;
                // The file keeps the picture in full resolution and only its display is scaled:
                // 200 pixels shown as 80 give a factor of 0.4.
                o.x_scale = double(s.width()) / img.width();
                o.y_scale = double(s.height()) / img.height();
                o.object_position = LXW_OBJECT_MOVE_AND_SIZE;
                o.description = const_cast<char *>("");
                check(worksheet_insert_image_buffer_opt(ws, row, lxw_col_t(c), reinterpret_cast<const unsigned char *>(png.constData()),
                                                        size_t(png.size()), &o));
            }
        }
        for (int c = 0; c < r.cells.size(); ++c) {
            const GridSheetCell &cell = r.cells.at(c);
            const Qt::Alignment align = cols.at(c).alignment;
            const CellKind kind = kindOf(cell);
            const bool plain = !cell.style.background.isValid() && !cell.style.foreground.isValid() && !cell.style.bold;
            // Unstyled cells of one column and value type share one format.
            const quint64 key = (quint64(c) << 32) | (quint64(cell.value.typeId()) << 2) | (bold ? 1u : 0u);
            lxw_format *f = nullptr;
            const bool shared = plain && r.kind == GridSheetRow::Kind::Data;
            // Assigned inside the condition below, so the hash is searched only when the column's
            // last key does not match.
            auto hit = plainFormats.constEnd();
            if (shared && lastPlain[size_t(c)].key == key) {
                f = lastPlain[size_t(c)].format;
            } else if (shared && (hit = plainFormats.constFind(key)) != plainFormats.constEnd()) {
                f = hit.value();
                lastPlain[size_t(c)] = {key, f};
            } else {
                const QString numFmt = kind == CellKind::Number || kind == CellKind::Temporal
                                           ? GridFormat::excelFormat(cell.format, cell.value)
                                           : QString();
                // A cell with no number format, weight, colour or alignment is written with a null
                // format, which the library takes as the default one.
                const bool styled = bold || !plain || align || !numFmt.isEmpty();
                f = styled ? book.format(numFmt, bold, cell.style, align) : nullptr;
                if (shared) {
                    plainFormats.insert(key, f);
                    lastPlain[size_t(c)] = {key, f};
                }
            }
            switch (kind) {
            case CellKind::Empty:
                // An empty cell is written only to carry its fill; otherwise it stays out of the
                // file.
                if (cell.style.background.isValid())
                    check(worksheet_write_blank(ws, row, lxw_col_t(c), f));
                break;
            case CellKind::Number:
                // Spreadsheet numbers are doubles, so integers beyond 9007199254740992 (2 to the
                // power of 53) may be rounded.
                check(worksheet_write_number(ws, row, lxw_col_t(c), cell.value.toDouble(), f));
                break;
            case CellKind::Temporal:
                // Dates and times are stored as plain serial numbers. It is the number format that
                // makes them show as dates, which is why Temporal cells ask for one above.
                check(worksheet_write_number(ws, row, lxw_col_t(c), GridFormat::excelSerial(cell.value), f));
                break;
            case CellKind::Boolean:
                check(worksheet_write_boolean(ws, row, lxw_col_t(c), cell.value.toBool() ? 1 : 0, f));
                break;
            case CellKind::Text:
                // A text longer than the 32767 characters a cell can hold is refused by the
                // library, and check then ends the export.
                check(worksheet_write_string(ws, row, lxw_col_t(c), cleanText(textOf(cell)).toUtf8().constData(), f));
                break;
            }
        }
        ++row;
    });
    // The file is produced here. Closing explicitly, not through the destructor, lets a write
    // error reach the caller before the file is moved to its target.
    book.close();
}

// Looks at the horizontal flags only: AlignRight with AlignVCenter gives Right, and a value
// without left, centre or right gives General.
XlsWriter::Align xlsAlign(Qt::Alignment a)
{
    if (a & Qt::AlignLeft)
        return XlsWriter::Align::Left;
    if (a & Qt::AlignHCenter)
        return XlsWriter::Align::Center;
    if (a & Qt::AlignRight)
        return XlsWriter::Align::Right;
    return XlsWriter::Align::General;
}

} // namespace

double GridExport::widthInCharacters(int pixels)
{
    // Example: 75 pixels give (75 - 5) / 7 = 10 characters. A column of 8 pixels would give about
    // 0.4 and is raised to 1.
    return qMax(1.0, (pixels - 5) / 7.0);
}

void GridExport::toXlsx(const GridSheet &sheet, const QString &fileName)
{
    // Written beside the target and moved over it once complete.
    const QFileInfo target(fileName);
    // The target's own directory keeps both names on one volume, so the later rename need not copy
    // the data.
    QTemporaryFile tmp(target.absoluteDir().filePath(QStringLiteral(".exportXXXXXX.xlsx")));
    if (!tmp.open())
        throw Exception(QStringLiteral("No se puede crear el archivo %1: %2").arg(fileName, tmp.errorString()),
                        QStringLiteral("EFCreateError"));
    const QString path = tmp.fileName();
    // Closed so that the library can open the file by its name. Automatic removal stays on, so an
    // exception from writeXlsx deletes the unfinished file.
    tmp.close();
    writeXlsx(sheet, path);
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    QFile::remove(fileName);
    if (!QFile::rename(path, fileName))
        throw Exception(QStringLiteral("No se puede escribir el archivo %1").arg(fileName), QStringLiteral("EFCreateError"));
    // Switched off only after the rename has worked; on the earlier exits the destructor still
    // deletes the temporary file.
    tmp.setAutoRemove(false);
}

void GridExport::toXlsx(const GridView &grid, const QString &fileName)
{
    GridSheet sheet(grid);
    // Numbers, dates, booleans and strings are written from the cell's value, so their texts are
    // not used here.
    sheet.setTexts(false);
    toXlsx(sheet, fileName);
}

// Carries over number format, weight and alignment, but neither colours nor pictures. The file
// name is first used by save, so an exception before that leaves an existing file as it was.
void GridExport::toXls(const GridSheet &sheet, const QString &fileName)
{
    const auto &cols = sheet.columns();
    if (cols.size() > XlsWriter::MaxColumns)
        throw Exception(QStringLiteral("EL ARCHIVO XLS ADMITE HASTA %1 COLUMNAS").arg(XlsWriter::MaxColumns),
                        QStringLiteral("EXlsError"));
    // The added row is the one for the captions.
    if (sheet.rowCount() + 1 > XlsWriter::MaxRows)
        throw Exception(QStringLiteral("EL ARCHIVO XLS ADMITE HASTA %1 FILAS").arg(XlsWriter::MaxRows),
                        QStringLiteral("EXlsError"));
    XlsWriter xls;
    const int head = xls.format({QString(), true, XlsWriter::Align::General});
    for (int c = 0; c < cols.size(); ++c) {
        xls.setColumnWidth(c, GridExport::widthInCharacters(cols.at(c).width));
        xls.text(0, c, cols.at(c).caption, head);
    }
    int row = 1;
    // Format indexes by column, value type and weight; -1 marks a missing entry in the lookup
    // below.
    QHash<quint64, int> formats;
    sheet.forEachRow([&](const GridSheetRow &r) {
        if (r.kind == GridSheetRow::Kind::Group) {
            xls.text(row++, 0, r.text, head);
            return;
        }
        const bool bold = r.kind == GridSheetRow::Kind::Footer;
        for (int c = 0; c < r.cells.size(); ++c) {
            const GridSheetCell &cell = r.cells.at(c);
            const CellKind kind = kindOf(cell);
            if (kind == CellKind::Empty)
                continue;
            const bool b = bold || cell.style.bold;
            const quint64 key = (quint64(c) << 32) | (quint64(cell.value.typeId()) << 2) | (b ? 1u : 0u);
            int f = formats.value(key, -1);
            if (f < 0) {
                const QString numFmt = kind == CellKind::Number || kind == CellKind::Temporal
                                           ? GridFormat::excelFormat(cell.format, cell.value)
                                           : QString();
                f = xls.format({numFmt, b, xlsAlign(cols.at(c).alignment)});
                // Footer formats are not stored, so a format made for a total is not handed to
                // later data rows.
                if (r.kind == GridSheetRow::Kind::Data)
                    formats.insert(key, f);
            }
            switch (kind) {
            case CellKind::Number:
                xls.number(row, c, cell.value.toDouble(), f);
                break;
            case CellKind::Temporal:
                xls.number(row, c, GridFormat::excelSerial(cell.value), f);
                break;
            case CellKind::Boolean:
                xls.boolean(row, c, cell.value.toBool(), f);
                break;
            // Text is the one kind that gets here, as Empty cells were skipped above.
            default:
                xls.text(row, c, textOf(cell), f);
                break;
            }
        }
        ++row;
    });
    xls.save(fileName);
}

void GridExport::toXls(const GridView &grid, const QString &fileName)
{
    GridSheet sheet(grid);
    sheet.setTexts(false);
    toXls(sheet, fileName);
}

namespace {

// QSaveFile writes to a temporary file and replaces the target in commit. The order of the tests
// matters: after a failed open or a short write commit is not reached, and an existing file keeps
// its content.
void saveBytes(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(QStringLiteral("No se puede escribir el archivo %1: %2").arg(fileName, f.errorString()),
                        QStringLiteral("EFCreateError"));
}

} // namespace

void GridExport::toHtml(const GridSheet &sheet, const QString &fileName)
{
    const auto &cols = sheet.columns();
    QString out;
    out += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>\n")
               .arg(sheet.title().toHtmlEscaped());
    out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<thead><tr>");
    for (const auto &c : cols)
        out += QStringLiteral("<th>") + c.caption.toHtmlEscaped() + QStringLiteral("</th>");
    out += QStringLiteral("</tr></thead>\n<tbody>\n");
    sheet.forEachRow([&](const GridSheetRow &r) {
        if (r.kind == GridSheetRow::Kind::Group) {
            // The text goes in with the last arg call, so a %1 inside a group's text is not taken
            // for a place marker.
            out += QStringLiteral("<tr><td colspan=\"%1\"><b>%2</b></td></tr>\n").arg(cols.size()).arg(r.text.toHtmlEscaped());
            return;
        }
        out += QStringLiteral("<tr>");
        // Empty cells are written as well, which keeps the later ones under their captions.
        for (const auto &cell : r.cells) {
            const QString t = cell.text.toHtmlEscaped();
            out += r.kind == GridSheetRow::Kind::Footer ? QStringLiteral("<td><b>") + t + QStringLiteral("</b></td>")
                                                        : QStringLiteral("<td>") + t + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    });
    out += QStringLiteral("</tbody></table>\n</body></html>\n");
    saveBytes(fileName, out.toUtf8());
}

// The Grid element holds a Columns list followed by Group, Row and Footer elements as siblings in
// sheet order. Cells carry no name: the third Cell of a row belongs to the third Column. The
// stream writer escapes markup, but XML 1.0 has no form for most control characters, hence
// cleanText.
void GridExport::toXml(const GridSheet &sheet, const QString &fileName)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("Grid"));
    w.writeStartElement(QStringLiteral("Columns"));
    for (const auto &c : sheet.columns())
        w.writeTextElement(QStringLiteral("Column"), cleanText(c.caption));
    w.writeEndElement();
    sheet.forEachRow([&](const GridSheetRow &r) {
        if (r.kind == GridSheetRow::Kind::Group) {
            w.writeStartElement(QStringLiteral("Group"));
            w.writeAttribute(QStringLiteral("level"), QString::number(r.level));
            w.writeCharacters(cleanText(r.text));
            w.writeEndElement();
            return;
        }
        w.writeStartElement(r.kind == GridSheetRow::Kind::Footer ? QStringLiteral("Footer") : QStringLiteral("Row"));
        for (const auto &cell : r.cells)
            w.writeTextElement(QStringLiteral("Cell"), cleanText(cell.text));
        w.writeEndElement();
    });
    w.writeEndElement();
    w.writeEndDocument();
    saveBytes(fileName, bytes);
}
