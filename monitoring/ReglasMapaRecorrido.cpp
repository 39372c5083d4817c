/*
 * Turns the rows of a trip history into what the map tab and the exports need. The text of a
 * sampling choice becomes minutes, which filas_ruta uses to pick the rows to mark, and the text of
 * a speed becomes the replay interval. The marker texts share one date format, and both export
 * documents pass their coordinates through decimal and their lines through lineas. Nothing is kept
 * between calls: rows, cursor and cache test all come from the caller.
 */
#include "ReglasMapaRecorrido.h"

#include "Da_reportes_recorrido_tramos.h"
#include "base/Convert.h"
#include "base/Numbers.h"

#include <charconv>
#include <cmath>

namespace ReglasMapa {

QStringList opciones_muestreo()
{
    return {QStringLiteral("10 min."), QStringLiteral("30 min."), QStringLiteral("60 min."), QStringLiteral("TODO")};
}

int minutos_muestreo(const QString &opcion)
{
    if (opcion == QLatin1String("10 min."))
        return 10;
    if (opcion == QLatin1String("30 min."))
        return 30;
    if (opcion == QLatin1String("60 min."))
        return 60;
    // Zero switches off the time condition in filas_ruta, which then skips only repeated
    // positions.
    return 0;
}

QStringList opciones_velocidad()
{
    return {QStringLiteral("1X"), QStringLiteral("2X"), QStringLiteral("4X"), QStringLiteral("8X"),
            QStringLiteral("10X")};
}

int intervalo_simulacion(const QString &velocidad)
{
    if (velocidad == QLatin1String("1X"))
        return 4000;
    if (velocidad == QLatin1String("2X"))
        return 2000;
    if (velocidad == QLatin1String("4X"))
        return 1000;
    if (velocidad == QLatin1String("8X"))
        return 500;
    if (velocidad == QLatin1String("10X"))
        return 200;
    return 0;
}

// Walks the rows once, comparing each with the last one taken. With 10 minutes and rows at minute
// 0 in A, 5 in B, 12 in C and 13 in C again, row 0 is the reference, row 1 is too early, row 2 is
// taken, and row 3 is taken for being the last: the result is {2, 3}.
std::vector<int> filas_ruta(const std::vector<FilaMapa> &filas, int minutos)
{
    std::vector<int> marcas;
    if (filas.empty())
        return marcas;
    // A cursor with the classic rules: next() on the last row sets eof and stays there.
    const size_t n = filas.size();
    size_t i = 0;
    bool eof = false;
    // The index never passes the last row, so filas[i] can still be read once eof is set.
    auto next = [&] {
        if (i + 1 >= n)
            eof = true;
        else
            ++i;
    };
    double u_lat = filas[0].lat;
    double u_lon = filas[0].lon;
    qint64 u_fecha = Recorrido::milisegundos(filas[0].fecha);
    // Exact comparison: the smallest change in either coordinate counts as a new position.
    auto misma = [&] { return filas[i].lat == u_lat && filas[i].lon == u_lon; };
    while (!eof) {
        while (!eof && misma())
            next();
        // The position is tested again along with the time, because a later row may be back at the
        // last one taken.
        if (minutos > 0)
            while (!eof && (Recorrido::minutos_entre(Recorrido::milisegundos(filas[i].fecha), u_fecha) < minutos ||
                            misma()))
                next();
        // Reached also when the loops above stopped at eof, which is how the last row gets its
        // marker even at a repeated position. If the last row was reached normally, the next()
        // below sets eof and it is not added twice.
        u_lat = filas[i].lat;
        u_lon = filas[i].lon;
        u_fecha = Recorrido::milisegundos(filas[i].fecha);
        marcas.push_back(int(i));
        next();
    }
    return marcas;
}

void saltar_repetidas(Cursor &c, double u_lat, double u_lon)
{
    // eof has to be tested as well as the position: next() stays on the last row, whose
    // coordinates would go on matching and the loop would not end.
    while (!c.eof() && c.lat() == u_lat && c.lon() == u_lon)
        c.next();
}

namespace {

QString fecha_texto(const QDateTime &fecha) { return Convert::dateTimeToStr(fecha); }

} // namespace

QString texto_marcador_ruta(int n, const QDateTime &fecha, double velocidad)
{
    return QString::number(n) + QStringLiteral(" FECHA: ") + fecha_texto(fecha) + QStringLiteral(" VELOCIDAD: ") +
           Numbers::general(velocidad) + QStringLiteral(" Kms/H");
}

QString texto_marcador_simulacion(const QDateTime &fecha, double velocidad)
{
    return QStringLiteral(" FECHA: ") + fecha_texto(fecha) + QStringLiteral(" VELOCIDAD: ") +
           Numbers::general(velocidad) + QStringLiteral(" Kms/H");
}

QString texto_etiqueta_simulacion(const QDateTime &fecha, double velocidad)
{
    return fecha_texto(fecha) + QLatin1Char('\n') + Numbers::general(velocidad) + QStringLiteral(" Kms/h");
}

QString texto_estrella(int i, const QString &alerta, const QDateTime &fecha, double velocidad)
{
    return QString::number(i) + QStringLiteral(" : ") + alerta + QStringLiteral("<BR>FECHA: ") + fecha_texto(fecha) +
           QStringLiteral("<BR>") + QStringLiteral("VELOCIDAD: ") + Numbers::general(velocidad) +
           QStringLiteral(" Kms/H");
}

// Converting NaN or an infinity to int is undefined, so those give 0. Truncation goes towards
// zero: 359.9 gives 359 and -12.7 gives -12.
int angulo(double direccion) { return std::isfinite(direccion) ? int(std::trunc(direccion)) : 0; }

QString decimal(double valor)
{
    // Also catches negative zero, which would otherwise be written as "-0", and keeps "nan" and
    // "inf" out of the documents.
    if (valor == 0 || !std::isfinite(valor))
        return QStringLiteral("0");
    // Fixed notation can be long: the largest double takes 309 digits and the tiniest values a
    // little over 320 characters. 400 holds them all, so the result needs no error check.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

namespace {

QByteArray lineas(const QStringList &l)
{
    QByteArray out;
    for (const QString &s : l) {
        out += s.toUtf8();
        out += "\r\n";
    }
    return out;
}

} // namespace

QByteArray documento_kml(const QString &desde, const QString &hasta, const std::vector<Coordenada> &puntos)
{
    QStringList l;
    // The period texts are escaped because a "<" or "&" in them would break the XML.
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
      << QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\">") << QStringLiteral("<Document>")
      << QStringLiteral("<name>Ruta de vehiculo</name>")
      << QStringLiteral("<description>Ruta recorrida por el vehiculo desde ") + desde.toHtmlEscaped() +
             QStringLiteral(" hasta: ") + hasta.toHtmlEscaped() + QStringLiteral("</description>")
      << QStringLiteral("<Style id=\"yellowLineGreenPoly\">") << QStringLiteral("<LineStyle>")
      << QStringLiteral("<color>7f00ffff</color>") << QStringLiteral("<width>4</width>")
      << QStringLiteral("</LineStyle>") << QStringLiteral("<PolyStyle>") << QStringLiteral("<color>7f00ff00</color>")
      << QStringLiteral("</PolyStyle>") << QStringLiteral("</Style>") << QStringLiteral("<Placemark>")
      << QStringLiteral("<name>Relieve</name>")
      << QStringLiteral("<description>Pared verde transparente con contornos amarillos</description>")
      << QStringLiteral("<styleUrl>#yellowLineGreenPoly</styleUrl>") << QStringLiteral("<LineString>")
      << QStringLiteral("<extrude>1</extrude>") << QStringLiteral("<tessellate>1</tessellate>")
      << QStringLiteral("<altitudeMode>absoluto</altitudeMode>") << QStringLiteral("<coordinates>");
    // KML puts the longitude first, the reverse of the field order in Coordenada.
    for (const Coordenada &p : puntos)
        l << decimal(p.lon) + QLatin1Char(',') + decimal(p.lat) + QStringLiteral(",0");
    l << QStringLiteral("</coordinates>") << QStringLiteral("</LineString>") << QStringLiteral("</Placemark>")
      << QStringLiteral("</Document>") << QStringLiteral("</kml>");
    return lineas(l);
}

QByteArray documento_gpx(const std::vector<Coordenada> &puntos, const QDateTime &momento)
{
    // Converted to UTC before the "Z" is added, since that letter declares UTC. The text is built
    // once and shared by all the waypoints.
    const QString hora = momento.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
    QStringList l;
    l << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>")
      << QStringLiteral("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
                        "http://www.topografix.com/GPX/1/1/gpx.xsd\" creator=\"Derozezed\" version=\"1.1\">");
    for (const Coordenada &p : puntos) {
        l << QStringLiteral("<wpt lat=\"%1\" lon=\"%2\">").arg(decimal(p.lat), decimal(p.lon))
          << QStringLiteral("<ele>0</ele>") << QStringLiteral("<time>") + hora + QStringLiteral("</time>")
          << QStringLiteral("<name>Reporte ZaruruzezA</name>") << QStringLiteral("<sym>Ecuador</sym>")
          << QStringLiteral("</wpt>");
    }
    l << QStringLiteral("</gpx>");
    return lineas(l);
}

QString descripcion_ruta(const QDateTime &momento)
{
    // Uses the moment's own clock, without the UTC conversion of documento_gpx.
    return QStringLiteral("RUTA_") + momento.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

std::vector<int> filas_lote(const std::vector<FilaMapa> &filas, const QDateTime &desde, const QDateTime &hasta,
                            const std::function<bool(double lat, double lon)> &en_cache)
{
    // The times of day in both arguments are dropped. From the 3rd at 15:00 to the 5th at 08:00
    // the range runs from the 3rd at 00:00 to the 6th at 00:00, and a row exactly at that last
    // midnight is still included.
    const QDateTime inicio(desde.date(), QTime(0, 0));
    const QDateTime fin(hasta.date().addDays(1), QTime(0, 0));
    std::vector<int> lote;
    for (size_t i = 0; i < filas.size(); ++i) {
        const FilaMapa &f = filas[i];
        if (f.fecha < inicio || f.fecha > fin)
            continue;
        if (f.lat == 0 && f.lon == 0)
            continue;
        // An empty function means no cache test. It runs last, so the cache is asked only about
        // rows that passed the date and position tests. Two rows at the same uncached position are
        // both returned.
        if (en_cache && en_cache(f.lat, f.lon))
            continue;
        lote.push_back(int(i));
    }
    return lote;
}

} // namespace ReglasMapa
