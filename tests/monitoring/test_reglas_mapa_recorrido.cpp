// The rules of the trip window's map tab and exports: sampling and speed lists, the rows a route
// drawing marks, the replay's skipping of repeated positions, the texts, the KML and GPX
// documents, the route fence's name and the positions an address batch asks for.
#include "ReglasMapaRecorrido.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace ReglasMapa;

// GoogleTest finds this overload through the namespace of QString, so it stands in the global one
// and not in the anonymous namespace below. With it, failures show the text itself.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QDateTime t0(QDate(2025, 3, 10), QTime(8, 0));

// A short form of a row, with the time as minutes after t0.
struct M {
    int minuto;
    double lat;
    double lon;
};

// Turns the minutes into full times: 45 becomes 08:45:00 on the day of t0.
std::vector<FilaMapa> filas(const std::vector<M> &ms)
{
    std::vector<FilaMapa> v;
    for (const M &m : ms)
        v.push_back({t0.addSecs(m.minuto * 60), m.lat, m.lon});
    return v;
}

// A cursor over rows with the classic rules.
struct CursorVector {
    std::vector<FilaMapa> f;
    size_t i = 0;
    bool fin = false;
    // The functions keep a pointer to this object, so it must outlive the cursor and stay in
    // place. In return, a test can set i directly and the cursor sees the new row. There must be
    // at least one row before a coordinate is read.
    Cursor cursor()
    {
        return {[this] { return f[i].lat; }, [this] { return f[i].lon; }, [this] { return fin; },
                [this] {
                    // Stepping past the last row only sets fin. The index stays put, so the last
                    // row can still be read at the end.
                    if (i + 1 >= f.size())
                        fin = true;
                    else
                        ++i;
                }};
    }
};

} // namespace

TEST(ReglasMapa, ListasDeMuestreoYVelocidad)
{
    EXPECT_EQ(opciones_muestreo(), (QStringList{"10 min.", "30 min.", "60 min.", "TODO"}));
    EXPECT_EQ(opciones_velocidad(), (QStringList{"1X", "2X", "4X", "8X", "10X"}));
    const std::pair<const char *, int> muestreo[] = {{"10 min.", 10}, {"30 min.", 30}, {"60 min.", 60}, {"TODO", 0}};
    for (const auto &[t, q] : muestreo)
        EXPECT_EQ(minutos_muestreo(QString::fromLatin1(t)), q) << t;
    // Up to 8X the interval is 4000 ms divided by the factor, but 10X is 200 and not 400. A text
    // outside the list gives 0.
    const std::pair<const char *, int> velocidades[] = {{"1X", 4000}, {"2X", 2000}, {"4X", 1000},
                                                        {"8X", 500},  {"10X", 200}, {"3X", 0}};
    for (const auto &[t, ms] : velocidades)
        EXPECT_EQ(intervalo_simulacion(QString::fromLatin1(t)), ms) << t;
}

// The first row is only the starting point and is not marked unless it is also the last. The last
// row is marked even if it is not due or repeats a position.
TEST(ReglasMapa, FilasDeLaRuta)
{
    const struct {
        const char *caso;
        std::vector<M> filas;
        int minutos;
        // In the 10-minute case row 2 is due at exactly 10 minutes. Row 5 repeats the position of
        // row 4 but is marked at minute 20, because row 4 was not marked and the comparison is
        // with the last mark. Row 7 comes 2 minutes after row 6 and counts only as the last row.
        // In the final case the row passed over at minute 30 does not restart the wait, so the one
        // at 31 is marked.
        std::vector<int> marcas;
    } casos[] = {
        {"empty history", {}, 0, {}},
        {"one position all day: only the last row", {{0, 1, 1}, {10, 1, 1}, {20, 1, 1}}, 0, {2}},
        {"single row", {{0, 1, 1}}, 0, {0}},
        {"every new position, repeats passed over",
         {{0, 1, 1}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 1, 3}, {5, 1, 4}},
         0,
         {2, 3, 5}},
        {"60 min over a 45-minute trip: only its last row",
         {{0, 1, 1}, {15, 1, 2}, {30, 1, 3}, {45, 1, 4}},
         60,
         {3}},
        {"10 min sampling",
         {{0, 1, 1}, {4, 1, 2}, {10, 1, 3}, {15, 1, 4}, {19, 1, 5}, {20, 1, 5}, {31, 1, 6}, {33, 1, 7}},
         10,
         {2, 5, 6, 7}},
        {"sampling skips a row at the last position even when due",
         {{0, 1, 1}, {12, 1, 2}, {30, 1, 2}, {31, 1, 3}, {35, 1, 4}},
         10,
         {1, 3, 4}},
    };
    // The results are row indexes counted from 0, in rising order.
    for (const auto &c : casos)
        EXPECT_EQ(filas_ruta(filas(c.filas), c.minutos), c.marcas) << c.caso;
}

TEST(ReglasMapa, LaSimulacionSaltaPosicionesRepetidas)
{
    CursorVector v{filas({{0, 1, 1}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 1, 3}})};
    Cursor c = v.cursor();
    // From the start nothing is skipped (the last position is (0, 0)).
    saltar_repetidas(c, 0, 0);
    EXPECT_EQ(v.i, 0u);
    // Row 1 is at the position just shown, so the cursor moves once and stops at row 2, which is
    // at (1, 2).
    v.i = 1;
    saltar_repetidas(c, 1, 1);
    EXPECT_EQ(v.i, 2u);
    EXPECT_FALSE(v.fin);
    // The last rows repeat the last shown position: the history ends on the last row.
    v.i = 4;
    // Row 4 matches (1, 3) and there is no row after it, so the step sets fin and leaves the
    // index. The skipping has to stop on fin, because the row under the cursor would go on
    // matching for ever.
    saltar_repetidas(c, 1, 3);
    EXPECT_EQ(v.i, 4u);
    EXPECT_TRUE(v.fin);
    // Once the history is exhausted nothing moves.
    saltar_repetidas(c, 1, 3);
    EXPECT_EQ(v.i, 4u);
}

TEST(ReglasMapa, Textos)
{
    const QDateTime t(QDate(2025, 3, 10), QTime(8, 5, 7));
    EXPECT_EQ(texto_marcador_ruta(3, t, 45.5), QStringLiteral("3 FECHA: 10/03/2025 08:05:07 VELOCIDAD: 45.5 Kms/H"));
    // This text has no number, but it keeps the blank that follows the number in the route text.
    EXPECT_EQ(texto_marcador_simulacion(t, 0), QStringLiteral(" FECHA: 10/03/2025 08:05:07 VELOCIDAD: 0 Kms/H"));
    EXPECT_EQ(texto_etiqueta_simulacion(t, 60), QStringLiteral("10/03/2025 08:05:07\n60 Kms/h"));
    EXPECT_EQ(texto_estrella(2, QStringLiteral("BOTON DE PANICO"), t, 12.25),
              QStringLiteral("2 : BOTON DE PANICO<BR>FECHA: 10/03/2025 08:05:07<BR>VELOCIDAD: 12.25 Kms/H"));
    // The fraction is cut towards zero, so -12.7 gives -12 and not -13, and 359.9 does not round
    // up to 360.
    EXPECT_EQ(angulo(359.9), 359);
    EXPECT_EQ(angulo(-12.7), -12);
    EXPECT_EQ(descripcion_ruta(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), QStringLiteral("RUTA_20260102_030405"));
}

TEST(ReglasMapa, DecimalSinExponente)
{
    // Qt's default number format would write 0.00005 as 5e-05, and GPX coordinates are decimals
    // without exponents. Trailing zeros go as well, and negative zero loses its sign.
    const std::pair<double, const char *> casos[] = {
        {0.00005, "0.00005"}, {-78.98, "-78.98"}, {-2.9, "-2.9"}, {0, "0"}, {-0.0, "0"},
        {1e-7, "0.0000001"},  {12.0, "12"},       {-0.000012345, "-0.000012345"},
    };
    for (const auto &[v, t] : casos)
        EXPECT_EQ(decimal(v), QString::fromLatin1(t)) << t;
}

TEST(ReglasMapa, DocumentoKml)
{
    // The points are passed as latitude and longitude, while KML writes longitude first and then a
    // height, here 0. Thus {-2.9, -78.98} becomes "-78.98,-2.9,0".
    const QByteArray kml = documento_kml(QString::fromUtf8("sábado 01 de marzo del 2025 00:00:00"),
                                         QStringLiteral("lunes 03 de marzo del 2025 23:59:59"),
                                         {{-2.9, -78.98}, {0, 0}, {-0.00005, 0.00001}});
    // Splitting at LF gives 23 lines before the coordinates (0 to 22), 3 with coordinates (23 to
    // 25), 5 after them (26 to 30) and one empty piece. The size is asserted first because the
    // checks below index up to 30.
    const QList<QByteArray> l = kml.split('\n');
    // Every line ends with CR LF; the last split piece is what follows the final break.
    ASSERT_EQ(l.size(), 23 + 3 + 5 + 1);
    EXPECT_TRUE(l.last().isEmpty());
    for (int i = 0; i + 1 < l.size(); ++i)
        EXPECT_TRUE(l[i].endsWith('\r')) << i;
    EXPECT_EQ(l[0], QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r"));
    EXPECT_EQ(l[4], QString::fromUtf8("<description>Ruta recorrida por el vehiculo desde sábado 01 de marzo del 2025 "
                                      "00:00:00 hasta: lunes 03 de marzo del 2025 23:59:59</description>\r")
                        .toUtf8());
    EXPECT_EQ(l[23], QByteArray("-78.98,-2.9,0\r"));
    EXPECT_EQ(l[24], QByteArray("0,0,0\r"));
    EXPECT_EQ(l[25], QByteArray("0.00001,-0.00005,0\r"));
    EXPECT_EQ(l[30], QByteArray("</kml>\r"));
    EXPECT_FALSE(kml.startsWith("\xEF\xBB\xBF"));
    QXmlStreamReader r(kml);
    QStringList coordenadas;
    // A second look at the same bytes through an XML reader. The loop also ends on a parse error,
    // so hasError has to be asked afterwards.
    while (!r.atEnd()) {
        // The points are separated by line breaks, so splitting at white space and dropping empty
        // parts leaves one entry per point.
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("coordinates"))
            coordenadas = r.readElementText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(coordenadas, (QStringList{"-78.98,-2.9,0", "0,0,0", "0.00001,-0.00005,0"}));
}

TEST(ReglasMapa, DocumentoGpxLeidoComoGpx11)
{
    // Being in UTC, the moment is written with a Z and without any shift of the hour.
    const QDateTime momento(QDate(2025, 3, 10), QTime(8, 5, 7), Qt::UTC);
    const QByteArray gpx = documento_gpx({{-2.9, -78.98}, {-0.00005, 0}}, momento);
    QXmlStreamReader r(gpx);
    int wpt = 0;
    QStringList horas;
    QStringList nombres;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Asked of each element, so one that falls outside the GPX 1.1 namespace fails even if its
        // name is right.
        EXPECT_EQ(r.namespaceUri(), QLatin1String("http://www.topografix.com/GPX/1/1")) << r.name().toString().toStdString();
        if (r.name() == QLatin1String("gpx")) {
            EXPECT_EQ(r.attributes().value(QLatin1String("version")), QLatin1String("1.1"));
            EXPECT_EQ(r.attributes().value(QLatin1String("creator")), QLatin1String("Derozezed"));
        } else if (r.name() == QLatin1String("wpt")) {
            ++wpt;
            // The second point is the telling one: a small value that must not use an exponent,
            // and a plain 0.
            if (wpt == 2) {
                EXPECT_EQ(r.attributes().value(QLatin1String("lat")), QLatin1String("-0.00005"));
                EXPECT_EQ(r.attributes().value(QLatin1String("lon")), QLatin1String("0"));
            }
        } else if (r.name() == QLatin1String("time")) {
            horas << r.readElementText();
        } else if (r.name() == QLatin1String("name")) {
            nombres << r.readElementText();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(wpt, 2);
    // Both points carry the one moment passed in, since they have no times of their own.
    EXPECT_EQ(horas, (QStringList{"2025-03-10T08:05:07Z", "2025-03-10T08:05:07Z"}));
    EXPECT_EQ(QDateTime::fromString(horas.first(), Qt::ISODate), momento);
    EXPECT_EQ(nombres.first(), QStringLiteral("Reporte ZaruruzezA"));
    EXPECT_TRUE(gpx.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"));
}

TEST(ReglasMapa, PosicionesDelLoteDeDirecciones)
{
    // Only the days of these two moments count. Rows from 00:00 on the 10th qualify although they
    // come before 08:30, and the range runs up to and including 00:00 of the 11th.
    const QDateTime desde(QDate(2025, 3, 10), QTime(8, 30));
    const QDateTime hasta(QDate(2025, 3, 10), QTime(9, 0));
    const auto f = [](const QDateTime &t, double lat, double lon) { return FilaMapa{t, lat, lon}; };
    const std::vector<FilaMapa> rows{
        f(QDateTime(QDate(2025, 3, 9), QTime(23, 59)), -2, -78), // before DESDE's day
        f(QDateTime(QDate(2025, 3, 10), QTime(0, 0)), -2, -78),  // DESDE's day
        f(QDateTime(QDate(2025, 3, 10), QTime(8, 0)), 0, 0),     // no position
        f(QDateTime(QDate(2025, 3, 10), QTime(8, 1)), 0, -78),   // one coordinate is 0
        f(QDateTime(QDate(2025, 3, 10), QTime(8, 2)), -3, -79),  // cached
        f(QDateTime(QDate(2025, 3, 10), QTime(8, 3)), -2, -78),  // repeated: once per row
        f(QDateTime(QDate(2025, 3, 11), QTime(0, 0)), -4, -80),  // the day after HASTA, 00:00
        f(QDateTime(QDate(2025, 3, 11), QTime(0, 0, 1)), -4, -80),
    };
    // Tells whether a position already has its address; such rows are left out of the batch.
    const auto cache = [](double lat, double lon) { return lat == -3 && lon == -79; };
    // Row 2 is dropped because both coordinates are 0, while row 3 stays with only one. Row 5 is
    // listed although row 1 has the same position.
    EXPECT_EQ(filas_lote(rows, desde, hasta, cache), (std::vector<int>{1, 3, 5, 6}));
    // When all addresses are known the batch is empty.
    EXPECT_EQ(filas_lote(rows, desde, hasta, [](double, double) { return true; }), std::vector<int>{});
}
