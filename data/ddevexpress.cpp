/*
 * Turns the contents of a grid view into files or text, and narrows the view with a quick text
 * search. Excel output asks for a name through a save dialog and hands the view to GridExport,
 * while the CSV, HTML, XML and JSON builders assemble lines from the same column and record
 * helpers. The file-writing variants call a builder, save its result through one shared writer and
 * also return the text. Exceptions inside a builder are reported and the text gathered so far is
 * returned, whereas a failed write throws to the caller. The dialog objects keep their file name
 * between calls.
 */
#include "ddevexpress.h"

#include "base/Errors.h"
#include "dTesviCore.h"
#include "grid/GridExport.h"
#include "grid/GridFormat.h"
#include "grid/GridSheet.h"
#include "grid/GridView.h"
#include "ui/FileDialogs.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

// Null until main creates the object, and null again once main has deleted it.
TDevexpress *Devexpress = nullptr;

namespace {

// Columns of the view, hidden ones included, that the model has.
QList<GridColumn> columnasDe(const GridView &grid)
{
    // A column whose field has no source column in the model is dropped here, so the builders can
    // ask for a cell of each remaining column. The view's column order is kept.
    QList<GridColumn> out;
    for (const GridColumn &c : grid.columns()) {
        if (grid.sourceColumn(c.field) >= 0)
            out << c;
    }
    return out;
}

// Every record of the data controller, in its own order.
QList<int> registrosDe(const GridView &grid)
{
    // These are source row numbers from 0 to rowCount - 1, so sorting and filtering in the view do
    // not affect them. A view without a model gives an empty list and the record loops simply do
    // not run.
    QList<int> rows;
    const int n = grid.model() ? grid.model()->rowCount() : 0;
    rows.reserve(n);
    for (int r = 0; r < n; ++r)
        rows << r;
    return rows;
}

// False for binary data and pictures, for which the builders write an empty or blank cell instead.
// An invalid variant has none of these types and therefore passes, so a caller that treats missing
// values differently must test for them itself.
bool legible(const QVariant &v)
{
    const int t = v.typeId();
    return t != QMetaType::QByteArray && t != QMetaType::QImage && t != QMetaType::QPixmap &&
           t != QMetaType::QIcon;
}

// Logs through TesviCore when it exists; without it the exception is dropped silently, because the
// builders still return what they have.
void reportar(const char *contexto, const std::exception &e)
{
    if (TesviCore)
        TesviCore->registrar_error_debug(QString::fromLatin1(contexto), e);
}

// Reduces a dialog pattern to the bare suffix: "*.xlsx" and ".xlsx" both give "xlsx".
QString sufijo(const QString &defaultExt)
{
    QString s = defaultExt;
    if (s.startsWith(QLatin1String("*.")))
        s = s.mid(2);
    else if (s.startsWith(QLatin1Char('.')))
        s = s.mid(1);
    // A remaining wildcard, as in "*" or "*.*", names no particular extension, so the request gets
    // no default suffix.
    if (s.contains(QLatin1Char('*')))
        return {};
    return s;
}

} // namespace

// Returns false when the user cancels, and then FileName keeps its previous value. On success
// FileName is overwritten, which is how callers read the choice and how aExcel2 can reuse it later
// without a dialog.
bool TDevexpress::TSaveDialog::Execute()
{
    FileDialogs::SaveRequest r;
    r.title = Title;
    r.filter = FileDialogs::filterFromPairs(Filter);
    r.defaultSuffix = sufijo(DefaultExt);
    r.fileName = FileName;
    const QString chosen = FileDialogs::saveFileName(r);
    if (chosen.isEmpty())
        return false;
    FileName = chosen;
    return true;
}

TDevexpress::TDevexpress(QObject *parent) : QObject(parent)
{
    // Spanish (Ecuador).
    cxLocalizer1.Locale = 0x300A;
    cxLocalizer1.Active = true;
}

// Both kinds of slash are searched so that a dot in a folder name is not taken for the extension:
// "a.b/file" has its dot at 1 and its slash at 3, so ".xls" is appended, while "a/file.txt"
// becomes "a/file.xls". With no dot at all, dot is -1 and the extension is appended too.
QString TDevexpress::ChangeFileExt(const QString &fileName, const QString &ext)
{
    const int slash = int(qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))));
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    if (dot > slash)
        return fileName.left(dot) + ext;
    return fileName + ext;
}

QString TDevexpress::nombreXml(const QString &caption)
{
    // Each character is replaced one for one, so "Km / h" becomes "Km___h". Different captions can
    // therefore end up with the same element name.
    QString out;
    for (QChar c : caption) {
        const bool ok = c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.');
        out += ok ? c : QLatin1Char('_');
    }
    // An XML name cannot start with a digit, '-' or '.', so "2 km" becomes "_2_km"; an empty
    // caption becomes "_".
    if (out.isEmpty() || !(out.at(0).isLetter() || out.at(0) == QLatin1Char('_')))
        out.prepend(QLatin1Char('_'));
    return out;
}

QString TDevexpress::campoCsv(const QString &value, const QString &separador)
{
    // The empty separator is tested first because QString::contains reports true for an empty
    // string, which would put quotes around every field.
    const bool quote = (!separador.isEmpty() && value.contains(separador)) || value.contains(QLatin1Char('"')) ||
                       value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'));
    if (!quote)
        return value;
    // Inner quotes are doubled before the outer pair is added: a"b is written as "a""b".
    QString v = value;
    v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + v + QLatin1Char('"');
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failure leaves
// an existing file as it was. The text is stored as UTF-8 with one line break added, hence an
// empty text still gives a one-byte file. A failed open, short write or failed commit throws.
void TDevexpress::guardarTexto(const QString &FileName, const QString &texto)
{
    QSaveFile f(FileName);
    const QByteArray bytes = texto.toUtf8() + '\n';
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Exception(QStringLiteral("No se puede escribir el archivo %1: %2").arg(FileName, f.errorString()),
                        QStringLiteral("EFCreateError"));
}

// Without a grid the dialog is not shown. The extension is forced after the choice, so
// "informe.txt" is saved as "informe.xls".
void TDevexpress::aExcel(GridView *Grilla)
{
    if (!Grilla || !SD_exportar.Execute())
        return;
    GridExport::toXls(*Grilla, ChangeFileExt(SD_exportar.FileName, QStringLiteral(".xls")));
}

// Same path as aExcel, but with its own dialog object, so the name chosen here does not change the
// one aExcel2 uses.
void TDevexpress::aExcelnew(GridView *Grilla)
{
    if (!Grilla || !SD_excel.Execute())
        return;
    GridExport::toXlsx(*Grilla, ChangeFileExt(SD_excel.FileName, QStringLiteral(".xlsx")));
}

void TDevexpress::aExcel2(GridView *Grilla, const QString &nombre)
{
    Q_UNUSED(nombre);
    if (!Grilla)
        return;
    // The name comes from SD_exportar as an earlier call or the caller left it, so an empty one is
    // an error and not a reason to ask.
    if (SD_exportar.FileName.isEmpty())
        throw Exception(QStringLiteral("NO SE HA ELEGIDO UN ARCHIVO"), QStringLiteral("EFCreateError"));
    // The CSV text is written under that name as it stands, with no change of extension.
    guardarTexto(SD_exportar.FileName, ExportarCxGridToCSV_c(Grilla, QStringLiteral(",")));
}

// Each case sets the extension and proposed name before asking, because sd_kml serves HTML, XML
// and JSON and would otherwise still hold the values of the previous export. A cancelled dialog
// writes nothing.
void TDevexpress::exportGrid(GridView *Grilla, int opcion)
{
    if (!Grilla)
        return;
    switch (opcion) {
    case 0:
        SD_exportar.DefaultExt = QStringLiteral("*.xls");
        SD_exportar.FileName = QStringLiteral("*.xls");
        if (SD_exportar.Execute())
            GridExport::toXls(*Grilla, ChangeFileExt(SD_exportar.FileName, QStringLiteral(".xls")));
        break;
    case 1:
        sd_kml.DefaultExt = QStringLiteral("*.html");
        sd_kml.FileName = QStringLiteral("*.html");
        // HTML and XML go through a GridSheet built from the view, not through the text builders
        // of this class.
        if (sd_kml.Execute())
            GridExport::toHtml(GridSheet(*Grilla), ChangeFileExt(sd_kml.FileName, QStringLiteral(".html")));
        break;
    case 2:
        sd_kml.DefaultExt = QStringLiteral("*.xml");
        sd_kml.FileName = QStringLiteral("*.xml");
        if (sd_kml.Execute())
            GridExport::toXml(GridSheet(*Grilla), ChangeFileExt(sd_kml.FileName, QStringLiteral(".xml")));
        break;
    case 3:
        sd_kml.DefaultExt = QStringLiteral("*.json");
        sd_kml.FileName = QStringLiteral("*.json");
        if (sd_kml.Execute())
            ExportarCxGridToJSON(Grilla, sd_kml.FileName);
        break;
    default:
        break;
    }
}

// The first line holds the column titles, then comes one line per model record, filtered out or
// not. A line is added only once all its fields are ready, so an exception leaves whole lines
// only. A null grid gives an empty string.
QString TDevexpress::ExportarCxGridToCSV_c(GridView *cxgrid, const QString &separador)
{
    QStringList lineas;
    try {
        if (!cxgrid)
            return {};
        const QList<GridColumn> cols = columnasDe(*cxgrid);
        QStringList campos;
        for (const GridColumn &c : cols)
            campos << campoCsv(c.title(), separador);
        lineas << campos.join(separador);
        for (int r : registrosDe(*cxgrid)) {
            campos.clear();
            for (const GridColumn &c : cols)
            {
                const QVariant v = cxgrid->cellValue(r, c);
                campos << campoCsv(legible(v) ? GridFormat::standardText(v) : QString(), separador);
            }
            lineas << campos.join(separador);
        }
    } catch (const std::exception &e) {
        reportar("gridtocsv", e);
    }
    return lineas.join(QLatin1Char('\n'));
}

// Differs from the plain CSV in three ways: a column's hint follows its title in parentheses, the
// rows can be limited to those the view shows, and date values are written as year/month/day
// without the time.
QString TDevexpress::ExportarCxGridHintToCSV(GridView *cxgrid, const QString &separador, bool soloFiltrados)
{
    QStringList lineas;
    try {
        if (!cxgrid)
            return {};
        const QList<GridColumn> cols = columnasDe(*cxgrid);
        QStringList campos;
        for (const GridColumn &c : cols) {
            QString t = c.title();
            if (!c.hint.isEmpty())
                t += QStringLiteral(" (") + c.hint + QLatin1Char(')');
            campos << campoCsv(t, separador);
        }
        lineas << campos.join(separador);
        // Both branches yield source row numbers, which is what cellValue receives below; a
        // position on screen would read the wrong record.
        const QList<int> filas = soloFiltrados ? cxgrid->shownSourceRows() : registrosDe(*cxgrid);
        for (int r : filas) {
            campos.clear();
            for (const GridColumn &c : cols) {
                const QVariant v = cxgrid->cellValue(r, c);
                QString t;
                // Missing and unreadable values are ruled out before the temporal test, so a null
                // date becomes an empty field. A pure time has no day and gets the fixed text
                // 1899/12/30; a QDate is raised to midnight because the formatter takes a
                // QDateTime, so 5 March 2024 gives 2024/03/05.
                if (!v.isValid() || v.isNull() || !legible(v))
                    t.clear();
                else if (GridFormat::isTemporal(v))
                    t = v.typeId() == QMetaType::QTime ? QStringLiteral("1899/12/30")
                                                       : GridFormat::dateTime(v.typeId() == QMetaType::QDate
                                                                                  ? QDateTime(v.toDate(), QTime(0, 0))
                                                                                  : v.toDateTime(),
                                                                              QStringLiteral("yyyy/mm/dd"));
                else
                    t = GridFormat::standardText(v);
                campos << campoCsv(t, separador);
            }
            lineas << campos.join(separador);
        }
    } catch (const std::exception &e) {
        reportar("ExportarCxGridHintToCSV", e);
    }
    return lineas.join(QLatin1Char('\n'));
}

// Builds a complete page with one table. Titles and values are escaped so that '<' or '&' in the
// data cannot be read as markup, and unreadable values keep their cell, which holds the columns in
// line.
QString TDevexpress::ExportarCxGridToHtml_c(GridView *cxGrid)
{
    QStringList lineas;
    try {
        if (!cxGrid)
            return {};
        const QList<GridColumn> cols = columnasDe(*cxGrid);
        lineas << QStringLiteral("<!DOCTYPE html><html><head><title>Datos del CxGrid</title></head><body><table><thead><tr>");
        for (const GridColumn &c : cols)
            lineas << QStringLiteral("<th>") + c.title().toHtmlEscaped() + QStringLiteral("</th>");
        lineas << QStringLiteral("</tr></thead><tbody>");
        for (int r : registrosDe(*cxGrid)) {
            lineas << QStringLiteral("<tr>");
            for (const GridColumn &c : cols) {
                const QVariant v = cxGrid->cellValue(r, c);
                lineas << (legible(v) ? QStringLiteral("<td>") + GridFormat::standardText(v).toHtmlEscaped() + QStringLiteral("</td>")
                                      : QStringLiteral("<td>  </td>"));
            }
            lineas << QStringLiteral("</tr>");
        }
        lineas << QStringLiteral("</tbody></table></body></html>");
    } catch (const std::exception &e) {
        reportar("gridtohtml", e);
    }
    return lineas.join(QLatin1Char('\n'));
}

QString TDevexpress::ExportarCxGridToXml_c(GridView *cxGrid)
{
    QStringList lineas;
    try {
        if (!cxGrid)
            return {};
        const QList<GridColumn> cols = columnasDe(*cxGrid);
        // Element names are computed once, in the same order as cols, so index i below addresses
        // both lists.
        QStringList nombres;
        for (const GridColumn &c : cols)
            nombres << nombreXml(c.title());
        lineas << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << QStringLiteral("<CxGridData>");
        for (int r : registrosDe(*cxGrid)) {
            lineas << QStringLiteral("<Row>");
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = cxGrid->cellValue(r, cols.at(i));
                const QString &n = nombres.at(i);
                // Passing both arguments in a single arg call matters: a cell that contains "%1"
                // is inserted as it is, while chained calls would substitute inside it.
                lineas << (legible(v) ? QStringLiteral("<%1>%2</%1>").arg(n, GridFormat::standardText(v).toHtmlEscaped())
                                      : QStringLiteral("<%1></%1>").arg(n));
            }
            lineas << QStringLiteral("</Row>");
        }
        lineas << QStringLiteral("</CxGridData>");
    } catch (const std::exception &e) {
        reportar("gridtoxml", e);
    }
    return lineas.join(QLatin1Char('\n'));
}

namespace {
// A JSON string literal, quotes included.
QString textoJson(const QString &t)
{
    // Qt serialises only arrays and objects, so the text is wrapped in a one-element array and the
    // two brackets are cut off: ["x"] becomes "x", with quotes, backslashes and control characters
    // already escaped.
    const QByteArray a = QJsonDocument(QJsonArray{t}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}
} // namespace

// One object: "RowCount", then the pairs of every record in turn (names repeat from record to
// record, which a JSON object allows but QJsonObject cannot hold, so the text is written here).
QString TDevexpress::ExportarCxGridToJSON_c(GridView *cxGrid)
{
    // With two records and a column Placa the result is {"RowCount":2,"Placa":"A1","Placa":"B2"}.
    // Values come from cellText and are always JSON strings, numbers included. The call also moves
    // the view's current row, unlike the other builders.
    QStringList pares;
    try {
        if (!cxGrid)
            return {};
        const QList<GridColumn> cols = columnasDe(*cxGrid);
        const QList<int> registros = registrosDe(*cxGrid);
        pares << QStringLiteral("\"RowCount\":%1").arg(registros.size());
        for (int r : registros) {
            for (const GridColumn &c : cols)
                pares << textoJson(c.title()) + QLatin1Char(':') + textoJson(cxGrid->cellText(r, c));
        }
        // The records are read in turn with focus; it stays on the last one.
        if (!registros.isEmpty())
            cxGrid->setCurrentSourceRow(registros.last());
    } catch (const std::exception &e) {
        reportar("gridtojson ", e);
    }
    // RowCount is the first pair added, so the list is empty only when an exception came before
    // it; the result is then an empty string and not "{}".
    if (pares.isEmpty())
        return {};
    return QLatin1Char('{') + pares.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Errors while building the page are reported and do not stop the save, but a write error leaves
// through guardarTexto before the text is returned.
QString TDevexpress::ExportarCxGridToHTML(GridView *cxGrid, const QString &FileName)
{
    const QString t = ExportarCxGridToHtml_c(cxGrid);
    guardarTexto(FileName, t);
    return t;
}

QString TDevexpress::ExportarCxGridToXML(GridView *cxGrid, const QString &FileName)
{
    const QString t = ExportarCxGridToXml_c(cxGrid);
    guardarTexto(FileName, t);
    return t;
}

QString TDevexpress::ExportarCxGridToJSON(GridView *cxGrid, const QString &FileName)
{
    const QString t = ExportarCxGridToJSON_c(cxGrid);
    guardarTexto(FileName, t);
    return t;
}

// Keeps the quick search in the first OR group of the view's filter and leaves the other groups
// untouched. A new text replaces that group, and a blank text removes it. Column names to exclude
// are compared without regard to case.
void TDevexpress::FiltrarGridPorTexto(GridView *ATableView, const QString &ATexto, const QStringList &AColumnasExcluidas)
{
    if (!ATableView)
        return;
    // Painting is held back until the groups and the active flag have both been set.
    ATableView->setUpdatesEnabled(false);
    QList<GridFilterGroup> grupos = ATableView->filterGroups();
    int indice = -1;
    for (int i = 0; i < grupos.size(); ++i) {
        if (grupos.at(i).orGroup) {
            indice = i;
            break;
        }
    }
    QStringList excluidas;
    for (const QString &c : AColumnasExcluidas)
        excluidas << c.toUpper();
    if (!ATexto.trimmed().isEmpty()) {
        GridFilterGroup grupo;
        grupo.orGroup = true;
        // The text is used untrimmed between the wildcards, so spaces typed around it take part in
        // the match; trimming above only decides whether there is a text at all.
        const QString patron = QLatin1Char('%') + ATexto + QLatin1Char('%');
        for (const GridColumn &c : ATableView->columns()) {
            if (!c.visible || ATableView->sourceColumn(c.field) < 0 || excluidas.contains(c.field.toUpper()))
                continue;
            GridCondition cond;
            cond.field = c.field;
            cond.op = GridCondition::Op::Like;
            cond.value = patron;
            // The field type decides the comparison. Typing 12 looks for %12% in text, decimal and
            // date columns but for exactly 12 in integer columns; typing "ab" keeps the Like
            // condition in integer columns as well.
            switch (ATableView->fieldType(c.field)) {
            case QMetaType::QString:
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::ULong: {
                bool ok = false;
                const qlonglong n = ATexto.toLongLong(&ok);
                if (ok) {
                    cond.op = GridCondition::Op::Equal;
                    cond.value = n;
                }
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float:
            case QMetaType::QDate:
            case QMetaType::QTime:
            case QMetaType::QDateTime:
                break;
            default:
                // Leaves the switch and goes on to the next column, so types not listed, such as
                // images, add no condition.
                continue;
            }
            grupo.conditions << cond;
        }
        if (indice >= 0)
            grupos[indice] = grupo;
        else
            grupos << grupo;
        ATableView->setFilterGroups(grupos);
        ATableView->setFilterActive(true);
    } else {
        if (indice >= 0) {
            grupos.removeAt(indice);
            ATableView->setFilterGroups(grupos);
        }
        // The filter is switched off only when no group is left; with others remaining, its active
        // state is not touched.
        if (grupos.isEmpty())
            ATableView->setFilterActive(false);
    }
    ATableView->setUpdatesEnabled(true);
}
