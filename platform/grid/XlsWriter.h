#pragma once
// A small writer of one-sheet Excel 97-2003 workbooks (BIFF8 records in a compound file):
// numbers, texts and Booleans with a font weight, an alignment and a number format per cell.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class XlsWriter {
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxText = 32767;

    enum class Align { General, Left, Center, Right };
    struct Format {
        QString numberFormat; // empty: General
        bool bold = false;
        Align align = Align::General;
    };

    explicit XlsWriter(QString sheetName = QStringLiteral("Hoja1"));

    // The cell format index of a format (the same index for the same format).
    int format(const Format &f);
    // Width in characters.
    void setColumnWidth(int column, double characters);

    // Cells go in row order; a row or column past the limits throws.
    void number(int row, int column, double value, int format = -1);
    void text(int row, int column, const QString &value, int format = -1);
    void boolean(int row, int column, bool value, int format = -1);
    void blank(int row, int column, int format);

    // The workbook stream and the file around it.
    QByteArray workbookStream() const;
    static QByteArray compoundFile(const QByteArray &workbookStream);
    // Writes the file; throws with a message when it cannot be written.
    void save(const QString &fileName) const;

private:
    void cell(int row, int column);

    QString m_sheetName;
    QVector<Format> m_formats;
    QHash<QString, int> m_formatIndex;
    QStringList m_numberFormats; // custom formats from index 164
    QVector<QPair<int, double>> m_widths;
    QByteArray m_cells;
    QStringList m_strings;
    QHash<QString, int> m_stringIndex;
    quint32 m_stringRefs = 0;
    int m_rows = 0;
    int m_columns = 0;
    int m_lastRow = -1;
};
