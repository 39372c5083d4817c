/*
 * Turns an order's values into its QR text, its stored picture bytes and its printed page. The
 * form is drawn at fixed coordinates from the top of the page down, and its frame, tables and
 * signature blocks share one width. Those coordinates count on the paper and margins set by
 * pagina, so the two must change together.
 */
#include "ReglasOm.h"

#include "print/FormPrinter.h"
#include "print/PageSetup.h"

#include <QBuffer>
#include <QStringList>

QStringList ReglasOm::estados()
{
    return {QStringLiteral("SOLICITADA"), QStringLiteral("ACEPTADA"), QStringLiteral("DENEGADA"),
            QStringLiteral("EN EJECUCION"), QStringLiteral("FINALIZADA")};
}

QStringList ReglasOm::tipos_vehiculo()
{
    return {QStringLiteral("CAMIONETA"), QStringLiteral("AUTOMOVIL"), QStringLiteral("VAN"), QStringLiteral("BUSETA"),
            QStringLiteral("MOTO "), QStringLiteral("OTORS")};
}

QString ReglasOm::texto_qr(const QString &estado, const QDateTime &fecha_inicio, const QString &placa)
{
    // Stays empty for an invalid start, yet both separators are still written, so the plate
    // remains the third part: "SOLICITADA;;" and then the plate.
    QString fecha;
    if (fecha_inicio.isValid())
        fecha = fecha_inicio.time() == QTime(0, 0)
                    ? fecha_inicio.toString(QStringLiteral("dd/MM/yyyy"))
                    : fecha_inicio.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    // The cut falls on the end of the plate: "SOLICITADA" with a full date and two separators
    // takes 31 characters, leaving 69.
    return (estado + QLatin1Char(';') + fecha + QLatin1Char(';') + placa).left(100);
}

QByteArray ReglasOm::bmp(const QImage &imagen)
{
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    // A null picture writes nothing and the result is an empty array.
    imagen.save(&b, "BMP");
    return bytes;
}

PageSetup ReglasOm::pagina()
{
    PageSetup p;
    p.paper = PaperSize::Letter;
    p.orientation = QPageLayout::Portrait;
    p.marginsMm = QMarginsF(10, 10, 10, 10);
    // With no header or footer band the form has the full height between margins: 279.4 - 20 =
    // 259.4 mm, just enough for its 258 mm frame.
    p.headerMm = 0;
    p.footerMm = 0;
    p.pageNumbers = PageNumbers::None;
    p.title = QStringLiteral("ORDEN DE MOVILIZACION");
    return p;
}

void ReglasOm::formulario(FormPrinter &f, const Orden &o)
{
    // Letter is 215.9 mm wide, so 195.9 mm remain between the margins and the frame fits.
    constexpr double ancho = 193;
    const QFont etiqueta = FormPrinter::font(11, true);
    const QFont valor = FormPrinter::font(11);
    const QFont valor10 = FormPrinter::font(10);
    const auto centro = Qt::AlignHCenter | Qt::AlignTop;

    f.rect({0, 0, ancho, 258});
    f.text({0, 2, ancho, 10}, QStringLiteral("ORDEN DE MOVILIZACION"), FormPrinter::font(18, true), centro);

    f.line({0, 13}, {ancho, 13});
    f.text({0, 14, ancho, 8}, QStringLiteral("DATOS DEL VEHICULO"), FormPrinter::font(14, true), centro);
    f.line({0, 22}, {ancho, 22});
    struct Fila {
        double y;
        const char *etiqueta;
        QString valor;
    };
    const Fila vehiculo[] = {
        {24, "MODELO :", o.modelo},       {32, "PLACA:", o.placa},     {40, "CONDUCTOR :", o.conductor},
        {49, "COLOR :", o.color},         {58, "TIPO VH :", o.tipo_vehiculo}, {67, "OCUPANTES :", o.ocupantes},
    };
    for (const Fila &r : vehiculo) {
        // The first row is skipped because the line at 22 already closes the heading; the row at
        // 32 gets its line at 30.
        if (r.y > 24)
            f.line({0, r.y - 2}, {ancho, r.y - 2});
        f.text({2, r.y, 36, 7}, QString::fromUtf8(r.etiqueta), etiqueta);
        f.text({41, r.y, 149, 7}, r.valor, valor);
    }
    // Splits labels, which end at 38, from values, which start at 41; it is drawn from the
    // heading's line to the table's bottom at 75.
    f.line({39, 22}, {39, 75});
    f.line({0, 75}, {ancho, 75});

    f.text({0, 78, ancho, 8}, QStringLiteral("DATOS DE MOVILIZACION"), FormPrinter::font(14, true), centro);
    f.line({0, 86}, {ancho, 86});
    // Here y is the top line of the row itself, unlike the vehicle table, where it is the top of
    // the text.
    const Fila viaje[] = {
        {86, "FECHA SALIDA :", o.fecha_salida}, {96, "FECHA LLEGADA :", o.fecha_llegada},
        {106, "LUGAR SALIDA :", o.procedencia}, {116, "LUGAR LLEGADA :", o.destino},
        {126, "COMISION :", o.comision},
    };
    for (const Fila &r : viaje) {
        if (r.y > 86)
            f.line({0, r.y}, {ancho, r.y});
        // The last row is one millimetre taller so that it ends on the closing line: 126 + 11 =
        // 137.
        const double alto = r.y == 126 ? 11 : 10;
        f.text({1, r.y + 1.5, 37, alto - 2}, QString::fromUtf8(r.etiqueta), etiqueta);
        f.text({41, r.y + 1.5, 149, alto - 2}, r.valor, valor10);
    }
    f.line({39, 86}, {39, 137});
    f.line({0, 137}, {ancho, 137});

    f.text({0, 139, ancho, 6}, o.estado, valor10, centro);
    f.image({78, 150, 40, 25}, o.qr);

    f.line({59, 206}, {135, 206});
    f.text({59, 207, 76, 6}, QStringLiteral("FIRMA RESPONSABLE"), FormPrinter::font(12, true), centro);
    f.text({44, 217, 106, 6}, o.nombre_responsable, valor10, centro);
    f.line({59, 240}, {135, 240});
    f.text({59, 241, 76, 6}, QStringLiteral("FIRMA SOLICITANTE"), FormPrinter::font(12, true), centro);
    // The lowest text ends at 256, inside the frame's bottom edge at 258.
    f.text({44, 250, 106, 6}, o.nombre_solicitante, etiqueta, centro);
}
