/*
 * Pins how TTramas writes a TDispositivo as text and how it reads one back. A sample record full
 * of awkward values feeds the tests; the reading ones split its line text with lineas, cut or
 * replace pieces by index and join them again with unir. The order of the lines is therefore the
 * contract between writer, reader and tests. Reading stamps the current time into the record, so
 * the round trip runs under a fixed clock.
 */
#include "base/Clock.h"
#include "base/Errors.h"
#include "uTramas.h"

#include <gtest/gtest.h>

namespace {

TDispositivo ejemplo()
{
    TDispositivo d;
    d.evento = QStringLiteral("  ALARMA SOS ");
    // Padded like evento, but the id is trimmed when written, while evento keeps its spaces in the
    // text and loses them on reading.
    d.id = QStringLiteral(" 862123456789012 ");
    d.id_evento = QStringLiteral("E\"1");
    d.latitud = -12.046374;
    d.longitud = -77.042793;
    d.velocidad = 48.5;
    d.direccion = QStringLiteral("Av. Arequipa 1200, Lima");
    // The 640 ms are lost in the round trip, as the text stops at seconds.
    d.fecha = QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9, 640));
    d.tipo_evento = 12;
    d.vbat = 4.125;   // 412.5 goes to the even neighbour: 4.12
    d.vdis = 12.6789; // 12.68
    d.tipo_dispositivo = QStringLiteral("GT06");
    d.estado = QStringLiteral("000010000000");
    d.adc1 = 0.25;
    d.adc2 = -1.5e-5;
    d.rfid = QStringLiteral("00A1B2");
    d.odometro = 123456.5; // 123456 (even)
    d.gps = 1;
    d.protocolo = QStringLiteral("TCP");
    // Not part of the text, so a record read back must not show it.
    d.error = QStringLiteral("anterior");
    return d;
}

// Gives 19 pieces. The tests below index them directly: 3 is latitud, 6 direccion, 7 fecha, 8
// tipo_evento, 16 odometro and 17 gps.
QStringList lineas(const TDispositivo &d)
{
    TTramas t;
    return t.dispositivo2info(d).split(QStringLiteral("\r\n"));
}

QString unir(const QStringList &l) { return l.join(QStringLiteral("\r\n")); }

struct RelojFijo {
    QDateTime ahora = QDateTime(QDate(2024, 3, 8), QTime(9, 30, 0));
    RelojFijo() { Clock::setFixed(ahora); }
    // Runs on every way out of the scope, so a failed assertion can't leave the fixed time to
    // later tests.
    ~RelojFijo() { Clock::reset(); }
};

} // namespace

TEST(Tramas, LineTextLayout)
{
    TTramas t;
    const QString texto = t.dispositivo2info(ejemplo());
    // The line break separates and does not terminate; a trailing one would add an empty twentieth
    // piece.
    EXPECT_FALSE(texto.endsWith(QStringLiteral("\r\n")));
    // Numbers go out unrounded, with vdis (12.6789) before vbat (4.125), the reverse of the order
    // in which the sample sets them.
    EXPECT_EQ(texto,
              QStringLiteral("  ALARMA SOS \r\n862123456789012\r\nE\"1\r\n-12.046374\r\n-77.042793\r\n48.5\r\n"
                             "Av. Arequipa 1200, Lima\r\n07/03/2024 14:05:09\r\n12\r\n12.6789\r\n4.125\r\nGT06\r\n"
                             "000010000000\r\n0.25\r\n-1.5E-5\r\n00A1B2\r\n123456.5\r\n1\r\nTCP"));
}

TEST(Tramas, CommaTextQuotesTheFreeTexts)
{
    TTramas t;
    // Quotes surround evento, id_evento, fecha and tipo_dispositivo, with inner quotes doubled;
    // the other fields, direccion included, go out bare.
    EXPECT_EQ(t.dispositivo2commatext(ejemplo()),
              QStringLiteral("\"  ALARMA SOS \",862123456789012,\"E\"\"1\",-12.046374,-77.042793,48.5,"
                             "Av. Arequipa 1200, Lima,\"07/03/2024 14:05:09\",12,12.6789,4.125,\"GT06\","
                             "000010000000,0.25,-1.5E-5,00A1B2,123456.5,1,TCP"));
    TDispositivo medianoche;
    medianoche.fecha = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
    // The quoted fields keep their quotes when empty, bare texts leave nothing between the commas,
    // and midnight drops the time.
    EXPECT_EQ(t.dispositivo2commatext(medianoche),
              QStringLiteral("\"\",,\"\",0,0,0,,\"31/01/2024\",0,0,0,\"\",,0,0,,0,0,"));
}

TEST(Tramas, RecordRoundTripsThroughTheLineText)
{
    RelojFijo reloj;
    TTramas t;
    const TDispositivo d = ejemplo();
    const TDispositivo v = t.trama2dispositivo(t.dispositivo2info(d));
    EXPECT_EQ(v.fecha_actualizacion, reloj.ahora);
    EXPECT_EQ(v.evento, QStringLiteral("ALARMA SOS"));
    EXPECT_EQ(v.id, QStringLiteral("862123456789012"));
    EXPECT_EQ(v.id_evento, d.id_evento);
    EXPECT_EQ(v.latitud, d.latitud);
    EXPECT_EQ(v.longitud, d.longitud);
    EXPECT_EQ(v.velocidad, d.velocidad);
    EXPECT_EQ(v.direccion, d.direccion);
    EXPECT_EQ(v.fecha, QDateTime(QDate(2024, 3, 7), QTime(14, 5, 9)));
    EXPECT_EQ(v.tipo_evento, d.tipo_evento);
    // Rounding belongs to the reader: the text still carried 4.125, 12.6789 and, for odometro,
    // 123456.5.
    EXPECT_DOUBLE_EQ(v.vbat, 4.12);
    EXPECT_DOUBLE_EQ(v.vdis, 12.68);
    EXPECT_EQ(v.tipo_dispositivo, d.tipo_dispositivo);
    EXPECT_EQ(v.estado, d.estado);
    EXPECT_EQ(v.adc1, d.adc1);
    EXPECT_EQ(v.adc2, d.adc2);
    EXPECT_EQ(v.rfid, d.rfid);
    EXPECT_EQ(v.odometro, 123456);
    EXPECT_EQ(v.gps, d.gps);
    EXPECT_EQ(v.protocolo, d.protocolo);
    EXPECT_TRUE(v.error.isEmpty());

    // Midnight is written without a time and read back as midnight.
    TDispositivo m = ejemplo();
    m.fecha = QDateTime(QDate(2024, 12, 31), QTime(0, 0));
    EXPECT_EQ(lineas(m).at(7), QStringLiteral("31/12/2024"));
    EXPECT_EQ(t.trama2dispositivo(t.dispositivo2info(m)).fecha, m.fecha);
}

TEST(Tramas, ShortTextsLeaveTheRecordUnfilled)
{
    TTramas t;
    QStringList l = lineas(ejemplo());
    const TDispositivo corto = t.trama2dispositivo(unir(l.mid(0, 17)));
    // The number is the count of pieces found. It is checked before any field is read, so id and
    // latitud keep their initial values.
    EXPECT_EQ(corto.error, QStringLiteral("protocolo incompleto 17"));
    EXPECT_TRUE(corto.id.isEmpty());
    EXPECT_EQ(corto.latitud, 0);
    // Splitting an empty text still yields one empty piece, hence 1.
    EXPECT_EQ(t.trama2dispositivo(QString()).error, QStringLiteral("protocolo incompleto 1"));

    // Eighteen pieces reach up to gps at index 17, which is enough; only protocolo is missing, and
    // it stays empty without an error.
    const TDispositivo d18 = t.trama2dispositivo(unir(l.mid(0, 18)));
    EXPECT_TRUE(d18.error.isEmpty());
    EXPECT_EQ(d18.id, QStringLiteral("862123456789012"));
    EXPECT_EQ(d18.gps, 1);
    EXPECT_TRUE(d18.protocolo.isEmpty());

    // Empty lines are pieces too.
    l[6].clear();
    EXPECT_TRUE(t.trama2dispositivo(unir(l)).direccion.isEmpty());
}

TEST(Tramas, OdometerLine)
{
    struct Case { const char *linea; double odo; };
    // Eleven digits are kept but twelve read as 0, as do negative values. Ties go to the even
    // neighbour (2.5 gives 2, 3.5 gives 4), and unreadable text gives 0 instead of raising as
    // latitud does.
    const Case casos[] = {
        {"123456789012", 0}, {"12345678901", 12345678901.0}, {"-5", 0}, {"2.5", 2}, {"3.5", 4},
        {"abc", 0}, {"", 0}, {"-0.4", 0}, {" 77 ", 77},
    };
    TTramas t;
    QStringList l = lineas(ejemplo());
    for (const auto &c : casos) {
        l[16] = QString::fromLatin1(c.linea);
        EXPECT_EQ(t.trama2dispositivo(unir(l)).odometro, c.odo) << c.linea;
    }
}

TEST(Tramas, BytesKeepTheLowEightBits)
{
    TTramas t;
    QStringList l = lineas(ejemplo());
    // 300 is 256 + 44, so 44 remains.
    l[8] = QStringLiteral("300");
    // The dollar sign marks hexadecimal, so this reads as 255.
    l[17] = QStringLiteral("$FF");
    const TDispositivo d = t.trama2dispositivo(unir(l));
    EXPECT_EQ(d.tipo_evento, 44);
    EXPECT_EQ(d.gps, 255);
}

TEST(Tramas, UnreadableLineRaisesWithTheWholeText)
{
    TTramas t;
    QStringList l = lineas(ejemplo());
    l[3] = QStringLiteral("-12,5");
    const QString trama = unir(l);
    TDispositivo d;
    try {
        // This overload fills the caller's record, so the fields read before the failure and the
        // error text are still there after the exception.
        t.trama2dispositivo(trama, d);
        FAIL() << "no error";
    } catch (const Exception &e) {
        // The exception adds the method name and the whole text, while the record's error holds
        // just the conversion message.
        EXPECT_EQ(e.message(), QStringLiteral("TTramas.trama2dispositivo: ") + trama
                                   + QStringLiteral(" '-12,5' is not a valid floating point value"));
    }
    EXPECT_EQ(d.error, QStringLiteral("'-12,5' is not a valid floating point value"));
    EXPECT_EQ(d.id, QStringLiteral("862123456789012")); // read before the failure

    l = lineas(ejemplo());
    // Well formed, but February has no day 31, so the date is refused and not rolled into March.
    l[7] = QStringLiteral("31/02/2024 10:00:00");
    EXPECT_THROW(t.trama2dispositivo(unir(l)), Exception);
}
