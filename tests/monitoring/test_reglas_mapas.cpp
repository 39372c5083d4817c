// Rules of the multimap layout, the follow links, the ruler, the nearby search, the photo size,
// the waiting time and the command log's range.
#include "ReglasMapas.h"

#include "base/Settings.h"
#include "dRastreo.h"
#include "dataset/MemTable.h"

#include <QByteArray>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace ReglasMapas;

// GoogleTest finds this overload by argument-dependent lookup, so it has to be in the global
// namespace where QString is declared. The quotes make leading and trailing blanks visible in a
// failure message.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

TEST(ReglasMapas, RepartoDeLosMapasEnFilas)
{
    struct Caso {
        int ancho;
        int dispositivos;
        // Maps per row from the top; the last row may be shorter, and no devices means no rows.
        QList<int> filas;
    };
    const Caso casos[] = {
        {944, 7, {3, 3, 1}},
        {944, 2, {2}},
        {944, 0, {}},
        {900, 6, {3, 3}},
        {899, 6, {2, 2, 2}},
        {300, 2, {1, 1}},
        {299, 3, {1, 1, 1}},
        {0, 2, {1, 1}},
        {1500, 11, {5, 5, 1}},
    };
    // The expected rows follow one map per full 300 px of width, with a minimum of one: 899 px
    // holds 2, so 6 devices give 2, 2, 2, while 900 px holds 3 and gives 3, 3. The second check
    // ties filas_mapas to the same layout, so the two functions cannot drift apart.
    for (const auto &c : casos) {
        EXPECT_EQ(reparto_mapas(c.dispositivos, c.ancho), c.filas) << c.ancho << " px, " << c.dispositivos;
        EXPECT_EQ(filas_mapas(c.dispositivos, mapas_por_fila(c.ancho)), c.filas.size()) << c.ancho;
    }
    EXPECT_EQ(mapas_por_fila(944), 3);
    EXPECT_EQ(mapas_por_fila(10), 1);
}

TEST(ReglasMapas, AnguloDelRumboGuardado)
{
    struct Caso {
        const char *texto;
        int angulo;
    };
    // Blanks around the number are ignored and the fraction is cut toward zero, so "359.9" gives
    // 359 rather than 360 and "-12.7" gives -12. Text that is no number gives 0, as does "1e400",
    // which is beyond the range of a double.
    const Caso casos[] = {{"120", 120}, {"359.9", 359}, {" 45.5 ", 45}, {"", 0}, {"N", 0}, {"-12.7", -12}, {"1e400", 0}};
    for (const auto &c : casos)
        EXPECT_EQ(angulo_rumbo(QString::fromLatin1(c.texto)), c.angulo) << c.texto;
    // The stored heading keeps its fraction; the cut to whole degrees belongs to angulo_rumbo.
    EXPECT_DOUBLE_EQ(rumbo_guardado("359.9"), 359.9);
    EXPECT_DOUBLE_EQ(rumbo_guardado("x"), 0);
}

TEST(ReglasMapas, TokenDelLinkIndividual)
{
    // 2024-01-01 00:00:00 is 1 704 067 200 s; the link adds 18 000.
    const QDateTime hasta(QDate(2024, 1, 1), QTime(0, 0));
    EXPECT_EQ(exp_link(hasta), 1704085200);
    EXPECT_EQ(json_link(1234, "s1", 1704085200), QByteArray(R"({"cod":1234,"sx":"s1","exp":1704085200})"));
    // The token is the URL form of Base64 over the JSON bytes. This JSON is 39 bytes, a multiple
    // of three, so it needs no padding; the cases below cover what it leaves out.
    EXPECT_EQ(token_link(1234, "s1", 1704085200), "eyJjb2QiOjEyMzQsInN4IjoiczEiLCJleHAiOjE3MDQwODUyMDB9");

    struct Caso {
        const char *nombre;
        qint64 codigo;
        const char *sx;
        const char *token;
    };
    // With code 7 and an empty sx the JSON is 34 bytes, one more than a multiple of three, which
    // is what makes the standard form end in two padding signs.
    const Caso casos[] = {
        // "==" of the standard form removed.
        {"sin etiqueta", 7, "", "eyJjb2QiOjcsInN4IjoiIiwiZXhwIjoxNzA0MDg1MjAwfQ"},
        // "+" of the standard form becomes "-", "/" becomes "_".
        {"mas a guion", 5, "~~~", "eyJjb2QiOjUsInN4Ijoifn5-IiwiZXhwIjoxNzA0MDg1MjAwfQ"},
        {"barra a subrayado", 5, "s1?", "eyJjb2QiOjUsInN4IjoiczE_IiwiZXhwIjoxNzA0MDg1MjAwfQ"},
    };
    for (const auto &c : casos) {
        const QString t = token_link(c.codigo, QString::fromLatin1(c.sx), 1704085200);
        EXPECT_EQ(t, QString::fromLatin1(c.token)) << c.nombre;
        EXPECT_FALSE(t.contains('=') || t.contains('+') || t.contains('/')) << c.nombre;
        // Decoding must return the very bytes of json_link, which shows that dropping the padding
        // loses nothing.
        EXPECT_EQ(QByteArray::fromBase64(t.toLatin1(), QByteArray::Base64UrlEncoding),
                  json_link(c.codigo, QString::fromLatin1(c.sx), 1704085200))
            << c.nombre;
    }
}

TEST(ReglasMapas, VencimientoRedondeadoAlSegundo)
{
    struct Caso {
        QTime hora;
        qint64 exp;
    };
    const qint64 base = 1704085200;
    // 499 ms goes down and 501 ms goes up, while an exact half goes to the even second: 0.500 s
    // stays at base, where rounding halves up would give base + 1.
    const Caso casos[] = {
        {QTime(23, 59, 59), base + 86399},
        {QTime(0, 0, 0, 499), base},
        {QTime(0, 0, 0, 500), base},        // half to the even second 0
        {QTime(0, 0, 1, 500), base + 2},    // half to the even second 2
        {QTime(0, 0, 0, 501), base + 1},
    };
    for (const auto &c : casos)
        EXPECT_EQ(exp_link(QDateTime(QDate(2024, 1, 1), c.hora)), c.exp) << c.hora.toString("hh:mm:ss.zzz").toStdString();
    // A date already past still gives its number.
    EXPECT_EQ(exp_link(QDateTime(QDate(1970, 1, 1), QTime(0, 0))), 18000);
}

namespace {
// Runs with the process's local time zone set to `tz`, then restores it.
class ZonaHoraria {
public:
    explicit ZonaHoraria(const char *tz)
    {
        // The value is copied into m_antes before setenv runs, because the pointer from getenv may
        // stop being valid once the variable changes.
        const char *antes = std::getenv("TZ");
        m_habia = antes != nullptr;
        if (antes)
            m_antes = antes;
        setenv("TZ", tz, 1);
        // The C library takes up the new TZ value when tzset is called.
        tzset();
    }
    ~ZonaHoraria()
    {
        // A variable that did not exist is removed again rather than set to an empty text, since
        // an empty TZ is a setting of its own.
        if (m_habia)
            setenv("TZ", m_antes.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_habia = false;
    std::string m_antes;
};
} // namespace

// exp_link reads the wall clock as if it were UTC and then adds 18000 s, so the machine's time
// zone must not change the number. 2026-12-19 23:59:59 gives 1797724799 + 18000 = 1797742799 in
// both zones.
TEST(ReglasMapas, VencimientoIgualEnDosZonasHorarias)
{
    qint64 lima = 0, tokio = 0;
    {
        ZonaHoraria z("America/Lima");
        const QDateTime hasta(QDate(2026, 12, 19), QTime(23, 59, 59), Qt::LocalTime);
        // Proves that the zone took effect; otherwise both halves could run in the same zone and
        // agree without testing anything. The early return of ASSERT still runs the destructor
        // that restores TZ.
        ASSERT_EQ(hasta.offsetFromUtc(), -5 * 3600);
        lima = exp_link(hasta);
    }
    {
        ZonaHoraria z("Asia/Tokyo");
        const QDateTime hasta(QDate(2026, 12, 19), QTime(23, 59, 59), Qt::LocalTime);
        ASSERT_EQ(hasta.offsetFromUtc(), 9 * 3600);
        tokio = exp_link(hasta);
    }
    EXPECT_EQ(lima, 1797742799);
    EXPECT_EQ(tokio, 1797742799);
}

TEST(ReglasMapas, TextoYCodificacionDelLinkGrupal)
{
    struct Caso {
        const char *nombre;
        QStringList ids;
        qint64 usuario;
        QDateTime desde, hasta;
        QString texto;
        QString codificado;
    };
    const QDateTime medianoche(QDate(2024, 1, 1), QTime(0, 0));
    const QDateTime tarde(QDate(2024, 1, 2), QTime(18, 30));
    // Each id is followed by CR LF, then come the user, the two dates and the "v2" mark, separated
    // by commas. A start at midnight is written without its time. With no selection the text
    // begins at the first comma and is 39 bytes, so its Base64 has no padding to escape.
    const Caso casos[] = {
        {"dos dispositivos, inicio a medianoche",
         {"864507031245871", "864507031245889"},
         4558,
         medianoche,
         tarde,
         "864507031245871\r\n864507031245889\r\n,4558,01/01/2024,02/01/2024 18:30:00,v2",
         "ODY0NTA3MDMxMjQ1ODcxDQo4NjQ1MDcwMzEyNDU4ODkNCiw0NTU4LDAxLzAxLzIwMjQsMDIvMDEvMjAyNCAxODozMDowMCx2Mg%3D%3D"},
        {"sin seleccion", {}, 4558, QDateTime(QDate(2026, 12, 19), QTime(0, 0)),
         QDateTime(QDate(2026, 12, 19), QTime(23, 59, 59)), ",4558,19/12/2026,19/12/2026 23:59:59,v2",
         "LDQ1NTgsMTkvMTIvMjAyNiwxOS8xMi8yMDI2IDIzOjU5OjU5LHYy"},
        {"mas, barra e igual se codifican", {">>>", "A?"}, 12, medianoche, tarde,
         ">>>\r\nA?\r\n,12,01/01/2024,02/01/2024 18:30:00,v2",
         "Pj4%2BDQpBPw0KLDEyLDAxLzAxLzIwMjQsMDIvMDEvMjAyNCAxODozMDowMCx2Mg%3D%3D"},
    };
    for (const auto &c : casos) {
        const QString t = texto_grupal(c.ids, c.usuario, c.desde, c.hasta);
        EXPECT_EQ(t, c.texto) << c.nombre;
        // This is standard Base64 with percent escapes, unlike the single link's token: "+"
        // becomes %2B and the padding stays as %3D.
        EXPECT_EQ(codificar_grupal(t), c.codificado) << c.nombre;
    }
}

TEST(ReglasMapas, DireccionesBaseDeLosLinks)
{
    // An empty host and a blank one both give an empty base address instead of one without a host.
    Settings::setOverride("seguimiento/host", "");
    Settings::setOverride("seguimiento/host_grupal", " ");
    EXPECT_EQ(base_link(), "");
    EXPECT_EQ(base_grupal(), "");
    Settings::setOverride("seguimiento/host", "sigue.example.pe");
    Settings::setOverride("seguimiento/host_grupal", "grupo.example.pe");
    EXPECT_EQ(base_link(), "https://sigue.example.pe/seguimiento/");
    EXPECT_EQ(base_grupal(), "https://grupo.example.pe:8124/?vyq=");
    // The overrides are shared static settings, so they are removed before another test reads
    // them.
    Settings::clearOverrides();
}

TEST(ReglasMapas, CorreoDeLosLinks)
{
    struct Caso {
        const char *correos;
        const char *links;
        const char *mensaje;
    };
    // The links are checked before the addresses, so two empty texts give the message about the
    // link. Text made of blanks or line breaks counts as empty, and an empty result means that
    // nothing is missing.
    const Caso casos[] = {
        {"a@b.pe", "https://x/?vyq=1", ""},
        {"a@b.pe", "  \n ", "DEBE GENERAR UN ENLACE"},
        {" ", "https://x/?vyq=1", "INGRESE AL MENOS UN CORREO"},
        {"", "", "DEBE GENERAR UN ENLACE"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(revisar_correo(QString::fromLatin1(c.correos), QString::fromLatin1(c.links)),
                  QString::fromLatin1(c.mensaje))
            << c.correos << " / " << c.links;
}

TEST(ReglasMapas, TextoDeLaRegla)
{
    EXPECT_EQ(texto_regla(0), "0.00 km");
    EXPECT_EQ(texto_regla(12.345678), "12.35 km");
    // 1.125 is exact in binary, so this is a true half, and it goes to the even digit: 1.12, not
    // 1.13.
    EXPECT_EQ(texto_regla(1.125), "1.12 km");
}

TEST(ReglasMapas, CercanosEstrictamenteMenosQueLaDistancia)
{
    TRastreo rastreo;
    // The global pointer is borrowed for this test and put back at the end, before the local
    // object is destroyed.
    TRastreo *antes = Rastreo;
    Rastreo = &rastreo;
    MemTable origen;
    for (const char *c : {"ID_MAIL", "ID", "DESCRIPCION"})
        origen.addField(c, FieldType::String, 60);
    origen.addField("GRUPO", FieldType::Integer);
    origen.addField("ULAT", FieldType::Float);
    origen.addField("ULON", FieldType::Float);
    origen.open();
    // 0.09 degrees of latitude north of the point, and exactly the distance to it.
    const double d = rastreo.distancia_wgs84(-12.0, -77.0, -11.91, -77.0);
    origen.appendRecord({"ABC-1", "A", "CERCA", 3, -11.95, -77.0});
    origen.appendRecord({"ABC-2", "B", "EN EL BORDE", 4, -11.91, -77.0});
    origen.appendRecord({"ABC-3", "C", "LEJOS", 5, -11.0, -77.0});
    MemTable destino;
    for (const char *c : {"PLACA", "ID", "DESCRIPCION"})
        destino.addField(c, FieldType::String, 60);
    destino.addField("GRUPO", FieldType::Integer);
    destino.addField("lat", FieldType::Float);
    destino.addField("lng", FieldType::Float);
    destino.open();
    // A row left from an earlier search, which the next one has to clear.
    destino.appendRecord({"VIEJA", "Z", "DE ANTES", 1, 0.0, 0.0});

    // Only the row 0.05 degrees away is under the limit of 0.09. Its ID_MAIL lands in PLACA, and
    // ULAT and ULON land in lat and lng.
    buscar_cercanos(-12.0, -77.0, d, origen, destino);
    ASSERT_EQ(destino.recordCount(), 1);
    destino.first();
    EXPECT_EQ(destino.field("PLACA").asString(), "ABC-1");
    EXPECT_EQ(destino.field("ID").asString(), "A");
    EXPECT_EQ(destino.field("GRUPO").asInteger(), 3);
    EXPECT_DOUBLE_EQ(destino.field("lat").asFloat(), -11.95);

    // A billionth more lets the border row in. A count of 2 also shows that the first result was
    // cleared; adding to it would give 3.
    buscar_cercanos(-12.0, -77.0, d + 1e-9, origen, destino);
    EXPECT_EQ(destino.recordCount(), 2);
    Rastreo = antes;
}

TEST(ReglasMapas, TamanoDeLaFoto)
{
    struct Caso {
        qint64 bytes;
        bool valido;
    };
    // The limit is 500000 bytes inclusive, so a KB here is 1000 bytes and not 1024. Zero and
    // negative sizes are refused as well.
    const Caso casos[] = {{0, false}, {1, true}, {499999, true}, {500000, true}, {500001, false}, {-1, false}};
    for (const auto &c : casos)
        EXPECT_EQ(tamano_foto_valido(c.bytes), c.valido) << c.bytes;
    EXPECT_EQ(mensaje_tamano_foto(), QString::fromUtf8("EL TAMAÑO DE LA IMAGEN NO DEBE PASAR LOS 500KB"));
}

TEST(ReglasMapas, TiempoDeEspera)
{
    struct Caso {
        int minutos;
        int tipo;
        const char *mensaje;
    };
    // The test for more than 0 minutes comes before the one on the device type, so type 22 with 0
    // minutes gets the first message and with 30 minutes its own. 32767 is the last value
    // accepted.
    const Caso casos[] = {
        {0, 5, "Selecccione un tiempo mayor a 0 minutos"},
        {-3, 5, "Selecccione un tiempo mayor a 0 minutos"},
        {1, 5, ""},
        {32767, 5, ""},
        {32768, 5, "EL TIEMPO DE ESPERA NO PUEDE PASAR LOS 32767 MINUTOS"},
        {30, 22, "ESTE DISPOSITIVO NO TIENE TIEMPO DE ESPERA: SU INTERVALO ES EL DE LAS MARCACIONES"},
        {0, 22, "Selecccione un tiempo mayor a 0 minutos"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(revisar_espera(c.minutos, c.tipo), QString::fromLatin1(c.mensaje)) << c.minutos << "/" << c.tipo;
}

TEST(ReglasMapas, RangoDelRegistroDeComandos)
{
    const QDate hoy(2026, 12, 19);
    EXPECT_EQ(inicio_registro(hoy), QDateTime(hoy, QTime(0, 0, 0, 0)));
    // The last argument of QTime is in milliseconds, so the range ends at 23:59:59.099; the next
    // check fixes that half a second past 23:59:59 lies outside it.
    EXPECT_EQ(fin_registro(hoy), QDateTime(hoy, QTime(23, 59, 59, 99)));
    EXPECT_LT(fin_registro(hoy), QDateTime(hoy, QTime(23, 59, 59, 500)));
}
