#pragma once
// Grid export for every window: Excel files after a save dialog, text builders (CSV, HTML, XML,
// JSON), a general export by kind and a quick text filter; the grid's texts are Spanish.
#include <QObject>
#include <QString>
#include <QStringList>

class GridView;

class TDevexpress : public QObject {
    Q_OBJECT
public:
    // A save dialog's settings; Execute asks through FileDialogs and keeps the chosen name.
    struct TSaveDialog {
        QString Title;
        QString Filter;     // "Description|pattern" pairs
        QString DefaultExt; // "*.xlsx", "*" or empty
        QString FileName;
        bool Execute();
    };
    // The grid's localizer: its texts are the Spanish ones of GridTexts.
    struct TLocalizer {
        int Locale = 0;
        bool Active = false;
    };

    explicit TDevexpress(QObject *parent = nullptr);

    TSaveDialog SD_exportar{QStringLiteral("Exportar a Excel"), {}, QStringLiteral("*"), {}};
    TSaveDialog SD_excel{QStringLiteral("Exportar a Excel"), QStringLiteral("Archivos de Excel|*.xlsx"),
                         QStringLiteral("*.xlsx"), {}};
    TSaveDialog sd_kml;
    TLocalizer cxLocalizer1;

    // .xls after SD_exportar; export errors reach the caller.
    void aExcel(GridView *Grilla);
    // .xlsx after SD_excel.
    void aExcelnew(GridView *Grilla);
    // CSV with "," to the file last chosen in SD_exportar, without a dialog; `nombre` is not used.
    void aExcel2(GridView *Grilla, const QString &nombre);
    // 0 .xls, 1 HTML, 2 XML, 3 JSON; other values do nothing.
    void exportGrid(GridView *Grilla, int opcion);

    QString ExportarCxGridToCSV_c(GridView *cxgrid, const QString &separador);
    QString ExportarCxGridHintToCSV(GridView *cxgrid, const QString &separador, bool soloFiltrados);
    QString ExportarCxGridToHtml_c(GridView *cxGrid);
    QString ExportarCxGridToXml_c(GridView *cxGrid);
    QString ExportarCxGridToJSON_c(GridView *cxGrid);
    QString ExportarCxGridToHTML(GridView *cxGrid, const QString &FileName);
    QString ExportarCxGridToXML(GridView *cxGrid, const QString &FileName);
    QString ExportarCxGridToJSON(GridView *cxGrid, const QString &FileName);

    void FiltrarGridPorTexto(GridView *ATableView, const QString &ATexto, const QStringList &AColumnasExcluidas);

    // The file name with its extension (text after the last '.') replaced by `ext` (".xls").
    static QString ChangeFileExt(const QString &fileName, const QString &ext);
    // A caption as an XML element name: invalid characters become '_'.
    static QString nombreXml(const QString &caption);
    // One CSV field, quoted when it holds the separator, a quote or a line break.
    static QString campoCsv(const QString &value, const QString &separador);

private:
    static void guardarTexto(const QString &FileName, const QString &texto);
};

extern TDevexpress *Devexpress;
