/*
 * Collects worksheet cells and writes them as a one-sheet BIFF8 workbook inside a compound file,
 * byte by byte in little-endian order. Each cell call appends a finished record to m_cells at
 * once, while formats, texts, column widths and the used range are gathered aside. workbookStream
 * puts these together: globals, formats and shared strings first, then the sheet with the cell
 * records. compoundFile wraps that stream in sectors, and save writes the result to disk. Cells
 * must come with rows that never go down, and a custom format index passed to a cell has to come
 * from format() of the same writer.
 */
#include "XlsWriter.h"

#include "base/Errors.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>

namespace {

// Most data bytes one BIFF8 record may hold, its four-byte header not counted; longer shared
// strings go on in continuation records.
constexpr int kRecordLimit = 8224;
// Cell formats are numbered by their position in the stream: 0 to 14 are the style formats, 15 the
// default, and those from format() start at 16. workbookStream must write them in that order and
// number or cells take the wrong format.
constexpr int kDefaultXf = 15;
constexpr int kFirstCustomXf = 16;
// Marks in the sector allocation table: a normal entry holds the number of the next sector, these
// say that a chain ends, a sector is unused or it holds part of the table itself.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
// The same value as kFreeSector but another use: a directory entry without sibling or child.
constexpr quint32 kNoStream = 0xFFFFFFFF;

void u8(QByteArray &b, quint8 v) { b.append(char(v)); }
void u16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void u32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void f64(QByteArray &b, double v)
{
    // The bits are copied into an integer so that shifts set the byte order whatever the host's
    // is.
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        b.append(char((bits >> (8 * i)) & 0xFF));
}
// Overwrites four bytes already written, for offsets known only later; at + 3 must lie inside b.
void setU32(QByteArray &b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void setU16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// A record is its type, the length of its data and the data. The length field has two bytes and
// nothing is split here, so data must stay within kRecordLimit; the shared strings are written
// without this function for that reason.
void record(QByteArray &out, quint16 type, const QByteArray &data)
{
    u16(out, type);
    u16(out, quint16(data.size()));
    out.append(data);
}

bool compressible(const QString &s)
{
    // One byte per character is enough while all codes are at most 0xFF: "é" (0xE9) fits, but a
    // single "€" (0x20AC) makes the whole text two bytes wide. An empty text counts as
    // compressible.
    for (QChar c : s) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

// Writes only the characters; the caller writes the length and the width flag, and compressed must
// come from compressible() or codes above 0xFF lose their high byte.
void chars(QByteArray &b, const QString &s, bool compressed)
{
    for (QChar c : s) {
        if (compressed)
            u8(b, quint8(c.unicode()));
        else
            u16(b, c.unicode());
    }
}

// Text with a one-byte length.
QByteArray shortString(const QString &s)
{
    // Cut to 255 characters, the most the length byte can tell. The length counts UTF-16 units,
    // not bytes, so it is the same for both widths.
    const QString t = s.left(255);
    QByteArray b;
    const bool c = compressible(t);
    u8(b, quint8(t.size()));
    u8(b, c ? 0 : 1);
    chars(b, t, c);
    return b;
}

// Text with a two-byte length.
QByteArray longString(const QString &s)
{
    const QString t = s.left(XlsWriter::MaxText);
    QByteArray b;
    const bool c = compressible(t);
    u16(b, quint16(t.size()));
    u8(b, c ? 0 : 1);
    chars(b, t, c);
    return b;
}

QByteArray bof(quint16 kind)
{
    QByteArray d;
    u16(d, 0x0600);
    u16(d, kind);
    u16(d, 0x0DBB);
    u16(d, 0x07CC);
    u32(d, 0);
    u32(d, 0x06);
    return d;
}

QByteArray font(bool bold)
{
    QByteArray d;
    u16(d, 200);          // 10 points
    u16(d, bold ? 1 : 0); // the old bold flag, still read by some readers
    u16(d, 0x7FFF); // automatic colour
    u16(d, bold ? 700 : 400);
    u16(d, 0);      // no super- or subscript
    u8(d, 0);       // no underline
    u8(d, 2);       // swiss family
    u8(d, 0);       // character set
    u8(d, 0);
    d.append(shortString(QStringLiteral("Arial")));
    return d;
}

// A style format has no parent, a cell format refers to style 0. align goes into the low bits
// beside the vertical alignment, and used flags the attribute groups the format sets itself.
QByteArray xf(quint16 fontIndex, quint16 formatIndex, bool style, quint8 align, quint8 used)
{
    QByteArray d;
    u16(d, fontIndex);
    u16(d, formatIndex);
    u16(d, style ? 0xFFF5 : 0x0001);
    u8(d, quint8(align | 0x20)); // bottom aligned
    u8(d, 0);
    u8(d, 0);
    u8(d, used);
    u32(d, 0);
    u32(d, 0);
    u16(d, 0x20C0);
    return d;
}

} // namespace

XlsWriter::XlsWriter(QString sheetName) : m_sheetName(std::move(sheetName)) {}

// Returns the index to pass to the cell methods; equal formats give the same index. The key joins
// number format, weight and alignment, with a control character after the free text so that its
// end cannot run into the other parts.
int XlsWriter::format(const Format &f)
{
    const QString key = f.numberFormat + QChar(0x1f) + (f.bold ? QLatin1Char('b') : QLatin1Char('n')) +
                        QString::number(int(f.align));
    auto it = m_formatIndex.constFind(key);
    if (it != m_formatIndex.constEnd())
        return it.value();
    // Number formats are kept once even when several cell formats share them, for example a bold
    // and a plain "0.00". Their position in this list gives their number in the file.
    if (!f.numberFormat.isEmpty() && !m_numberFormats.contains(f.numberFormat))
        m_numberFormats << f.numberFormat;
    // Taken before the append: the first format gets 16, the second 17.
    const int index = kFirstCustomXf + int(m_formats.size());
    m_formats << f;
    m_formatIndex.insert(key, index);
    return index;
}

void XlsWriter::setColumnWidth(int column, double characters)
{
    // A column outside the sheet is ignored here, whereas a cell there throws.
    if (column >= 0 && column < MaxColumns)
        m_widths << qMakePair(column, characters);
}

// Checks a position and widens the used range; every cell method calls it before it appends
// anything, so a refused cell leaves no record behind. The same row may come again, a lower one
// throws.
void XlsWriter::cell(int row, int column)
{
    if (row < 0 || row >= MaxRows)
        throw Exception(QStringLiteral("EL ARCHIVO XLS ADMITE HASTA %1 FILAS").arg(MaxRows), QStringLiteral("EXlsError"));
    if (column < 0 || column >= MaxColumns)
        throw Exception(QStringLiteral("EL ARCHIVO XLS ADMITE HASTA %1 COLUMNAS").arg(MaxColumns), QStringLiteral("EXlsError"));
    if (row < m_lastRow)
        throw Exception(QStringLiteral("Celdas fuera de orden"), QStringLiteral("EXlsError"));
    m_lastRow = row;
    m_rows = qMax(m_rows, row + 1);
    m_columns = qMax(m_columns, column + 1);
}

void XlsWriter::number(int row, int column, double value, int format)
{
    cell(row, column);
    QByteArray d;
    u16(d, quint16(row));
    u16(d, quint16(column));
    u16(d, quint16(format < 0 ? kDefaultXf : format));
    f64(d, value);
    record(m_cells, 0x0203, d);
}

void XlsWriter::text(int row, int column, const QString &value, int format)
{
    cell(row, column);
    // Cut before the lookup, so the table holds the text as written and two long texts that differ
    // only past MaxText share one entry.
    const QString t = value.left(MaxText);
    int index = m_stringIndex.value(t, -1);
    if (index < 0) {
        index = int(m_strings.size());
        m_strings << t;
        m_stringIndex.insert(t, index);
    }
    // Counts uses, not distinct texts: "A", "B", "A" gives 3 references to 2 strings, and the
    // string table states both numbers.
    ++m_stringRefs;
    QByteArray d;
    u16(d, quint16(row));
    u16(d, quint16(column));
    u16(d, quint16(format < 0 ? kDefaultXf : format));
    u32(d, quint32(index));
    record(m_cells, 0x00FD, d);
}

void XlsWriter::boolean(int row, int column, bool value, int format)
{
    cell(row, column);
    QByteArray d;
    u16(d, quint16(row));
    u16(d, quint16(column));
    u16(d, quint16(format < 0 ? kDefaultXf : format));
    u8(d, value ? 1 : 0);
    // Says that the byte before is a boolean and not an error code.
    u8(d, 0);
    record(m_cells, 0x0205, d);
}

// A cell without a value that still carries its format.
void XlsWriter::blank(int row, int column, int format)
{
    cell(row, column);
    QByteArray d;
    u16(d, quint16(row));
    u16(d, quint16(column));
    u16(d, quint16(format < 0 ? kDefaultXf : format));
    record(m_cells, 0x0201, d);
}

// Builds everything anew from the gathered state and changes none of it. The order of records
// matters: cell formats refer to fonts and number formats by number, and cells refer to formats
// and strings.
QByteArray XlsWriter::workbookStream() const
{
    QByteArray g;
    record(g, 0x0809, bof(0x0005));
    {
        QByteArray d;
        u16(d, 1200); // UTF-16 texts
        record(g, 0x0042, d);
    }
    {
        QByteArray d;
        u16(d, 0);
        u16(d, 0);
        u16(d, 0x4000);
        u16(d, 0x2000);
        u16(d, 0x0038);
        u16(d, 0);
        u16(d, 0);
        u16(d, 1);
        u16(d, 0x0258);
        record(g, 0x003D, d);
    }
    {
        QByteArray d;
        u16(d, 0); // dates from 1900
        record(g, 0x0022, d);
    }
    // Fonts 0 to 3 (index 4 does not exist in this format); 1 is bold.
    record(g, 0x0031, font(false));
    record(g, 0x0031, font(true));
    record(g, 0x0031, font(false));
    record(g, 0x0031, font(false));
    for (int i = 0; i < m_numberFormats.size(); ++i) {
        QByteArray d;
        // Numbers below 164 are left to the built-in formats; the first custom one is 164, the
        // second 165, and the cell formats below compute the same number.
        u16(d, quint16(164 + i));
        d.append(longString(m_numberFormats.at(i)));
        record(g, 0x041E, d);
    }
    // Fifteen style formats, the default cell format, then ours.
    record(g, 0x00E0, xf(0, 0, true, 0, 0));
    for (int i = 1; i < 15; ++i)
        record(g, 0x00E0, xf(i <= 2 ? 1 : 0, 0, true, 0, 0xF4));
    record(g, 0x00E0, xf(0, 0, false, 0, 0));
    for (const Format &f : m_formats) {
        // An empty number format falls back to number 0, the general format.
        const int custom = f.numberFormat.isEmpty() ? -1 : int(m_numberFormats.indexOf(f.numberFormat));
        const quint8 align = f.align == Align::Left ? 1 : f.align == Align::Center ? 2 : f.align == Align::Right ? 3 : 0;
        record(g, 0x00E0, xf(f.bold ? 1 : 0, custom < 0 ? 0 : quint16(164 + custom), false, align, 0xFC));
    }
    {
        QByteArray d;
        u16(d, 0x8000); // built-in style of format 0
        u8(d, 0);       // Normal
        u8(d, 0xFF);
        record(g, 0x0293, d);
    }
    qsizetype sheetOffsetAt = 0;
    {
        QByteArray d;
        u32(d, 0); // patched below
        u8(d, 0);
        u8(d, 0);
        d.append(shortString(m_sheetName));
        // The sheet's offset is the first field of the data, which starts after the record's
        // four-byte header. It is known only once the globals are complete.
        sheetOffsetAt = g.size() + 4;
        record(g, 0x0085, d);
    }
    // Shared strings, split into continuation records, with their index.
    {
        const int unique = int(m_strings.size());
        // Strings per index entry, chosen to keep at most 128 entries: up to 1024 strings give 8,
        // 2000 give 2127 / 128 = 16 and so 125 entries.
        const int perBucket = qMax(8, (unique + 127) / 128);
        QVector<QPair<quint32, quint16>> buckets;
        qsizetype recStart = g.size();
        u16(g, 0x00FC);
        // Length placeholder; finish() fills it in when the record is closed, since the size is
        // not known yet.
        u16(g, 0);
        int cur = 0;
        auto finish = [&] { setU16(g, recStart + 2, quint16(g.size() - recStart - 4)); };
        // Closes the current record and opens a continuation. cur counts the data bytes of the
        // open record.
        auto next = [&] {
            finish();
            recStart = g.size();
            u16(g, 0x003C);
            u16(g, 0);
            cur = 0;
        };
        u32(g, m_stringRefs);
        u32(g, quint32(unique));
        cur = 8;
        for (int i = 0; i < unique; ++i) {
            const QString &s = m_strings.at(i);
            const bool c = compressible(s);
            const int size = c ? 1 : 2;
            // The three bytes of length and flag must not be split, and the first character stays
            // with them; an empty text needs just the three.
            if (cur + 3 + (s.isEmpty() ? 0 : size) > kRecordLimit)
                next();
            // Noted after a possible next(), so both offsets, from the start of the stream and
            // from the start of the record, point at the string's own header.
            if (i % perBucket == 0)
                buckets << qMakePair(quint32(g.size()), quint16(g.size() - recStart));
            u16(g, quint16(s.size()));
            u8(g, c ? 0 : 1);
            cur += 3;
            qsizetype pos = 0;
            while (pos < s.size()) {
                // Whole characters that still fit. In a fresh continuation with two-byte text this
                // is (8224 - 1) / 2 = 4111, and the odd byte stays unused.
                const int room = (kRecordLimit - cur) / size;
                if (room == 0) {
                    next();
                    // A text that goes on in a new record repeats its width flag there, but not
                    // its length.
                    u8(g, c ? 0 : 1);
                    cur = 1;
                    continue;
                }
                const qsizetype n = qMin<qsizetype>(room, s.size() - pos);
                chars(g, s.mid(pos, n), c);
                cur += int(n) * size;
                pos += n;
            }
        }
        finish();
        QByteArray d;
        u16(d, quint16(perBucket));
        for (const auto &b : buckets) {
            u32(d, b.first);
            u16(d, b.second);
            u16(d, 0);
        }
        record(g, 0x00FF, d);
    }
    record(g, 0x000A, {});
    // Must run right after the globals' end record, when g.size() is where the sheet's first
    // record will start.
    setU32(g, sheetOffsetAt, quint32(g.size()));

    // The sheet.
    record(g, 0x0809, bof(0x0010));
    for (const auto &w : m_widths) {
        QByteArray d;
        u16(d, quint16(w.first));
        u16(d, quint16(w.first));
        // Widths are stored in 1/256 of a character; the upper bound keeps the product in two
        // bytes (255 * 256 = 65280).
        u16(d, quint16(qBound(1.0, w.second, 255.0) * 256));
        u16(d, kDefaultXf);
        u16(d, 0);
        u16(d, 0);
        record(g, 0x007D, d);
    }
    {
        QByteArray d;
        u32(d, 0);
        // The used range gives its last row and column plus one, which is how m_rows and m_columns
        // are kept; an empty sheet would give zeros if nothing was counted.
        u32(d, quint32(m_rows));
        u16(d, 0);
        u16(d, quint16(m_columns));
        u16(d, 0);
        record(g, 0x0200, d);
    }
    g.append(m_cells);
    {
        QByteArray d;
        u16(d, 0x06B6);
        u16(d, 0);
        u16(d, 0);
        u16(d, 0x40);
        u16(d, 0);
        u16(d, 0);
        u16(d, 0);
        u16(d, 0);
        u16(d, 0);
        record(g, 0x023E, d);
    }
    record(g, 0x000A, {});
    return g;
}

// Lays the file out as header, stream, one directory sector, allocation table and, for big files,
// the extra list of table sectors. Sector n starts at byte 512 * (n + 1), because the header takes
// the first 512 bytes.
QByteArray XlsWriter::compoundFile(const QByteArray &workbookStream)
{
    QByteArray stream = workbookStream;
    // Streams under 4096 bytes would go to the mini stream; padding keeps one layout.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    // Taken after the padding to 4096 but before the padding to whole sectors, so a small workbook
    // is stated as 4096 bytes and not sent to the mini stream.
    const quint32 streamSize = quint32(stream.size());
    if (stream.size() % 512)
        stream.append(QByteArray(512 - stream.size() % 512, '\0'));
    const quint32 nStream = quint32(stream.size() / 512);
    quint32 nFat = 1;
    quint32 nDifat = 0;
    // The table also describes its own sectors, so its size is raised until it covers itself. With
    // 127 stream sectors the first pass counts 127 + 1 + 1 = 129 and needs 2 table sectors; the
    // second counts 130, still 2, and stops. Beyond the 109 table sectors the header can list,
    // each extra sector lists 127 more.
    for (;;) {
        const quint32 total = nStream + 1 + nFat + nDifat;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == nFat && needDifat == nDifat)
            break;
        nFat = qMax(nFat, needFat);
        nDifat = qMax(nDifat, needDifat);
    }
    const quint32 dirSector = nStream;
    const quint32 firstFat = nStream + 1;
    const quint32 firstDifat = firstFat + nFat;

    // Each table sector has 128 four-byte entries; those past the last used sector stay free.
    QVector<quint32> fat(int(nFat * 128), kFreeSector);
    // The stream lies in consecutive sectors from 0, so each points to the next: 8 sectors give 1,
    // 2, ... 7 and an end mark.
    for (quint32 i = 0; i < nStream; ++i)
        fat[int(i)] = i + 1 < nStream ? i + 1 : kEndOfChain;
    fat[int(dirSector)] = kEndOfChain;
    for (quint32 i = 0; i < nFat; ++i)
        fat[int(firstFat + i)] = kFatSector;
    for (quint32 i = 0; i < nDifat; ++i)
        fat[int(firstDifat + i)] = kDifatSector;

    QByteArray out;
    out.reserve(int(512 * (1 + nStream + 1 + nFat + nDifat)));
    // Header.
    out.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.append(QByteArray(16, '\0'));
    u16(out, 0x003E);
    u16(out, 0x0003);
    u16(out, 0xFFFE);
    // Sector sizes as powers of two: 2^9 = 512 bytes and 2^6 = 64 for mini sectors.
    u16(out, 9);
    u16(out, 6);
    out.append(QByteArray(6, '\0'));
    u32(out, 0);
    u32(out, nFat);
    u32(out, dirSector);
    u32(out, 0);
    // Streams shorter than this belong in the mini stream. The next two fields say that there is
    // no mini allocation table.
    u32(out, 0x1000);
    u32(out, kEndOfChain);
    u32(out, 0);
    u32(out, nDifat ? firstDifat : kEndOfChain);
    u32(out, nDifat);
    for (quint32 i = 0; i < 109; ++i)
        u32(out, i < nFat ? firstFat + i : kFreeSector);

    out.append(stream);

    // Directory: the root and the workbook stream.
    auto entry = [&](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        // Each entry comes to 128 bytes, so the four calls below fill exactly the one directory
        // sector reserved. The zero fill after the name also ends it, which limits names to 31
        // characters.
        QByteArray e;
        for (QChar c : name)
            u16(e, c.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        // Length in bytes with the closing zero: "Workbook" gives (8 + 1) * 2 = 18; an unused
        // entry has 0.
        u16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        u8(e, type);
        u8(e, 1);
        u32(e, kNoStream);
        u32(e, kNoStream);
        u32(e, child);
        e.append(QByteArray(16 + 4 + 8 + 8, '\0'));
        u32(e, start);
        u32(e, size);
        u32(e, 0);
        out.append(e);
    };
    // The root's child is entry 1, the workbook, whose data starts at sector 0. The order of the
    // calls sets these entry numbers.
    entry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    entry(QStringLiteral("Workbook"), 2, kNoStream, 0, streamSize);
    entry(QString(), 0, kNoStream, 0, 0);
    entry(QString(), 0, kNoStream, 0, 0);

    for (quint32 v : fat)
        u32(out, v);

    for (quint32 d = 0; d < nDifat; ++d) {
        for (quint32 i = 0; i < 127; ++i) {
            // Goes on where the header's list stopped: the first extra sector covers table sectors
            // 109 to 235. Its last field links to the next extra sector.
            const quint32 k = 109 + d * 127 + i;
            u32(out, k < nFat ? firstFat + k : kFreeSector);
        }
        u32(out, d + 1 < nDifat ? firstDifat + d + 1 : kEndOfChain);
    }
    return out;
}

// QSaveFile writes to a temporary file and replaces the target on commit, so a failed save throws
// and leaves an existing file as it was.
void XlsWriter::save(const QString &fileName) const
{
    const QByteArray bytes = compoundFile(workbookStream());
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(QStringLiteral("No se puede escribir el archivo %1: %2").arg(fileName, f.errorString()),
                        QStringLiteral("EFCreateError"));
}
