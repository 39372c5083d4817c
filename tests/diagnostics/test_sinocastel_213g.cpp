// 213G frames built byte by byte: header, status block, GPS block and each type's data.
#include "base/Clock.h"
#include "dTesviCore.h"
#include "usinocastel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
// Frames contain zero bytes and control characters, so a failed comparison shows them as spaced
// hex, such as 40 40 1F 00.
void PrintTo(const QByteArray &b, std::ostream *os) { *os << b.toHex(' ').toUpper().toStdString(); }

namespace {

// fromHex skips characters that aren't hex digits, so a typing slip here gives shorter or shifted
// bytes and no error.
QByteArray hex(const char *h) { return QByteArray::fromHex(QByteArray(h)); }

// Writes the low n bytes of v, lowest first: le(1000, 2) gives E8 03. Negative numbers are passed
// through quint32, so -5 becomes FB FF FF FF. n can't exceed 4, since a shift by 32 bits or more
// is undefined.
QByteArray le(quint32 v, int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// The identifier field is 20 bytes wide: six characters and 14 zero bytes of padding.
const QByteArray kId = QByteArray("ABC123") + QByteArray(14, '\0');
// A fixed pair, not computed from the frame; the expected replies carry the same two bytes.
// Neither is zero, which the case of a text without its end relies on: no later byte may close
// that text by chance.
const QByteArray kChecksum = hex("ABCD");

// Builds a frame: 4040, a two-byte length, version, identifier, type, data, checksum and CR LF.
// The length counts the whole frame, hence the 4 added for the mark and the length field itself.
// The header up to the type takes 2 + 2 + 1 + 20 + 2 = 27 bytes, so a frame with no data has 31.
QByteArray trama(const char *tipo, const QByteArray &datos, quint8 version = 0x04, const QByteArray &id = kId)
{
    const QByteArray cuerpo = char(version) + id + hex(tipo) + datos + kChecksum + "\r\n";
    return hex("4040") + le(quint32(cuerpo.size() + 4), 2) + cuerpo;
}

// Seconds since 1970 of a UTC moment.
quint32 segundos(int y, int m, int d, int h = 0)
{
    return quint32(QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC).toSecsSinceEpoch());
}

// 2024-01-01 00:00 and 01:00 UTC, counters -5 and 123456, fuel -12.34 and 2.5, ignition on.
QByteArray estado(quint8 tercero = 0x04)
{
    // The block is 34 bytes long, the size the decoder asks for by name when it is cut. Fuel
    // figures are in hundredths, so 250 reads as 2.5. The two zero bytes need an explicit length,
    // because a plain string literal would end at the first.
    return le(segundos(2024, 1, 1), 4) + le(segundos(2024, 1, 1, 1), 4) + le(quint32(-5), 4) + le(123456, 4)
           + le(quint32(-1234), 4) + le(250, 2) + QByteArray("\x00\x00", 2) + char(tercero) + char(0)
           + QByteArray(8, '\x55');
}

// 1 January 2024 00:00:00, 12.5 and 77.25 degrees, 1000 cm/s, heading 3600, flags 0C.
QByteArray itemGps(quint8 banderas = 0x0C, quint8 mes = 1)
{
    // The item is 19 bytes long. Angles are in thousandths of an arc second: 45000000 / 3600000 =
    // 12.5 degrees. Speed comes out in km/h, 1000 cm/s being 36, and heading in tenths, 3600 being
    // 360. In the cases below bit 0 goes with east, bit 1 with north, and a fix needs both bits 2
    // and 3.
    return QByteArray("\x01") + char(mes) + char(24) + QByteArray(3, '\0') + le(45000000, 4) + le(278100000, 4)
           + le(1000, 2) + le(3600, 2) + char(banderas);
}
// A GPS block is a count byte followed by the items, so inside the block the day is at index 1 and
// the month at index 2.
QByteArray gps(quint8 banderas = 0x0C, quint8 mes = 1) { return char(1) + itemGps(banderas, mes); }

// Records show times five hours behind the UTC of the frame, so midnight on 1 January falls on the
// previous day and year.
const QString kEstado1 = QStringLiteral("31/12/2023 19:00:00");
const QString kEstado2 = QStringLiteral("31/12/2023 20:00:00");
const QString kAhora = QStringLiteral("06/05/2024 10:20:30");

// The 24 lines of a position record, in order. Index 7 comes from the GPS item and index 18 from
// the status block; they look alike only because the test data uses the same moment for both.
QStringList posicion(const QString &evento, const QString &tipo, const QString &clase = QStringLiteral("0"))
{
    return {evento, "ABC123", tipo, "-12.5", "-77.25", "36", "360", kEstado1, clase, "0", "0", "213OBD2",
            "000010000000", "0", "0", "0", "0", "1", kEstado1, kEstado2, "-5", "123456", "-12.34", "2.5"};
}

// The same with no GPS item: position 0, 0 at the current time and no fix.
QStringList posicionSinGps(const QString &evento, const QString &tipo)
{
    // The indexes follow posicion: 3 and 4 are the coordinates, 5 the speed, 6 the heading, 7 the
    // GPS time and 17 the fix. A line added there shifts them all.
    QStringList l = posicion(evento, tipo);
    l[3] = l[4] = l[5] = l[6] = "0";
    l[7] = kAhora;
    l[17] = "0";
    return l;
}

// Each line ends in CR LF, so the split leaves one empty piece at the end, which is dropped. Empty
// fields before it survive, such as the missing trouble codes of 4006.
QStringList lineas(const QString &registro)
{
    if (registro.isEmpty())
        return {};
    EXPECT_TRUE(registro.endsWith("\r\n"));
    QStringList l = registro.split("\r\n");
    l.removeLast();
    return l;
}

class Trama213G : public ::testing::Test {
protected:
    // The clock is fixed because replies and records without a GPS date use the current time. It
    // outlives the fixture object, so TearDown has to reset it or later tests would see the fixed
    // time.
    void SetUp() override
    {
        TesviCore = core.get();
        Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 20, 30)));
    }
    void TearDown() override
    {
        Clock::reset();
        TesviCore = nullptr;
    }

    QString errores()
    {
        core->vaciar_log();
        QString texto;
        const QDir logs(core->carpeta_logs());
        for (const QString &f : logs.entryList({QStringLiteral("error_*.log")}, QDir::Files)) {
            QFile file(logs.filePath(f));
            if (file.open(QIODevice::ReadOnly))
                texto += QString::fromUtf8(file.readAll());
        }
        return texto;
    }

    QTemporaryDir dir;
    std::unique_ptr<TTesviCore> core = std::make_unique<TTesviCore>(nullptr, dir.path());
    Tsinocastel sino;
};

// One frame and what it must give: respuesta is empty when the type sends no reply, and registro
// is the record cut into lines.
struct Caso {
    const char *nombre;
    QByteArray trama;
    QByteArray respuesta;
    QStringList registro;
};

// Values of 4002 in the order 210C 210D 2105 212F 2131, then bytes beyond them.
const QByteArray kCodigos4002 = hex("0C210D2105212F213121");
// Read in the order of the codes: 4A05 is 1354, 3C is 60, C8 is -56, 32 is 50 and 10270000 is
// 10000. The final FFFF belongs to no code and must be ignored. The 0B placed before these bytes
// in the frame is their length, 11.
const QByteArray kValores4002 = hex("4A053CC83210270000FFFF");

} // namespace

TEST_F(Trama213G, EachTypeGivesItsRecordAndReply)
{
    // The same moment as the fixed clock, five hours later in UTC. The 9001 reply carries it as
    // seconds since 1970, lowest byte first.
    const quint32 ahoraUtc = quint32(QDateTime(QDate(2024, 5, 6), QTime(15, 20, 30), Qt::UTC).toSecsSinceEpoch());
    // The reply lengths are written out by hand: 0x29 is 41 bytes, 0x1F is 31 and 0x23 is 35. They
    // need changing along with any field.
    const QByteArray respuesta9001 = hex("40402900") + char(4) + kId + hex("9001FFFFFFFF0000") + le(ahoraUtc, 4)
                                     + kChecksum + "\r\n";
    const QByteArray respuesta9003 = hex("40401F00") + char(4) + kId + hex("9003") + kChecksum + "\r\n";
    // The reply to an alarm returns the four sequence bytes of the frame in the same order.
    auto respuestaC007 = [](const QByteArray &seq) {
        return hex("40402300") + char(4) + kId + hex("C007") + seq + kChecksum + "\r\n";
    };
    // An alarm entry is six bytes, with its type in the second: 10 is SOS and 01 is speeding. With
    // both present, SOS names the event and the class is 1; other alarms give class 2, and no
    // alarm gives 0.
    const QByteArray alarmaSos = hex("0110AAAAAAAA"), alarmaVelocidad = hex("0101BBBBBBBB");
    const QByteArray secuencia = hex("01020304");
    // Two codes and their values: 4A05 is 1354 and 50 is 80. The record puts 0 for the readings
    // the snapshot lacks and also keeps these bytes as hex text.
    const QByteArray foto = hex("02") + hex("0C212F21") + hex("4A0550");

    // Codes inside frames have their low byte first, so 55FE is listed as FE55 and 0003 as 0300.
    // When 4006 brings no trouble codes, its record takes the current time in place of the status
    // time. A type with no handler gives neither reply nor record, and isn't logged as an error.
    const Caso casos[] = {
        {"1001 position and time reply",
         trama("1001", estado() + gps() + "V2.1" + char(0) + "HW" + char(0) + le(2, 2) + hex("0C210D21")),
         respuesta9001, posicion("POSICION", "1001")},
        {"1002 going to sleep", trama("1002", estado() + gps()), {}, posicion("ENTRA A MODO DORMIDO", "1002")},
        {"1003 cancellation", trama("1003", {}), respuesta9003, {"CANCELACION", "ABC123", "1003"}},
        {"4001 position", trama("4001", hex("FF") + estado() + gps() + hex("02") + hex("11112222")), {},
         posicion("POSICION", "4001")},
        {"4002 parameters",
         trama("4002", estado() + hex("0000") + hex("05") + kCodigos4002 + hex("010B") + kValores4002), {},
         {"PIDS INFO", "ABC123", "4002", "5", kEstado2, "1354", "10000", "50", "-56", "-5", "123456", kEstado1}},
        {"4004 parameter codes", trama("4004", estado() + hex("03") + hex("0C210D2155FE")), {},
         {"210C", "210D", "FE55"}},
        {"4005 snapshot", trama("4005", estado() + hex("00") + foto), {},
         {"PIDS SNATSHOP", "ABC123", "4005", "2", kEstado2, "1354", "0", "80", "0", "020C212F214A0550", "-5", "123456",
          kEstado1}},
        {"4005 empty snapshot", trama("4005", estado() + hex("00") + hex("00")), {},
         {"PIDS SNATSHOP", "ABC123", "4005", "0", kEstado2, "0", "0", "0", "0", "", "-5", "123456", kEstado1}},
        {"4006 trouble codes", trama("4006", estado() + hex("00") + hex("02") + hex("00032004")), {},
         {"DTCs INFO", "ABC123", "4006", "2", kEstado2, "0300,0420"}},
        {"4006 no trouble codes", trama("4006", estado() + hex("00") + hex("00")), {},
         {"DTCs INFO", "ABC123", "4006", "0", kAhora, ""}},
        {"4007 SOS alarm", trama("4007", secuencia + estado() + gps() + hex("02") + alarmaSos + alarmaVelocidad),
         respuestaC007(secuencia), posicion("BOTON SOS", "4007", "1")},
        {"4007 speeding alarm", trama("4007", secuencia + estado() + gps() + hex("01") + alarmaVelocidad),
         respuestaC007(secuencia), posicion("EXCESO DE VELOCIDAD", "4007", "2")},
        {"4007 unknown alarm type", trama("4007", secuencia + estado() + gps() + hex("01") + hex("011900000000")),
         respuestaC007(secuencia), posicion("POSICION", "4007", "2")},
        {"4007 without alarms", trama("4007", secuencia + estado() + gps() + hex("00")), respuestaC007(secuencia),
         posicion("POSICION", "4007", "0")},
        {"4009 position without status", trama("4009", le(12345, 4) + itemGps()), {},
         [] {
             // A 4009 frame has four bytes and then a bare GPS item, with no count and no status
             // block. The fields that block would fill fall back to zeros, and its two times to
             // the bare date of 1970.
             QStringList l = posicion("POSICION", "4009");
             l[12] = "000000000000";
             l[18] = l[19] = "01/01/1970";
             l[20] = l[21] = l[22] = l[23] = "0";
             return l;
         }()},
        {"type without handler", trama("2001", estado()), {}, {}},
    };
    for (const Caso &c : casos) {
        // The old text shows that the call replaces the record and doesn't append to it, even when
        // the type gives none.
        QString registro = "previous";
        EXPECT_EQ(sino.obd2_213G(c.trama, registro), c.respuesta) << c.nombre;
        EXPECT_EQ(lineas(registro), c.registro) << c.nombre;
    }
    EXPECT_EQ(errores(), QString());
}

TEST_F(Trama213G, ZebVariantHandlesSixTypes)
{
    // Codes 04 05 0C 0D 0F 10 11 14 33 43 44 0B and their values.
    const QByteArray codigos = hex("0421052" "10C210D210F21102111211421332143214421" "0B21");
    // The 12 codes give 13 values, since 14 holds both a voltage (C9, 1.005) and a trim (14, 20).
    // These bytes number 16, the 10 written before them in the frame. The record ends with the
    // values, without the status counters that obd2_213G adds.
    const QByteArray valores = hex("32" "C8" "4A05" "3C" "14" "0C00" "28" "C914" "65" "46" "0080" "1E");
    QString registro;
    EXPECT_EQ(sino.obd2_213G_ZEB(trama("4002", estado() + hex("0000") + hex("0C") + codigos + hex("0110") + valores),
                                 registro),
              QByteArray());
    EXPECT_EQ(lineas(registro), (QStringList{"PIDS INFO", "ABC123", "4002", "12", kEstado2, "50", "-56", "1354", "60",
                                             "20", "12", "40", "1.005", "20", "101", "70", "0.999424", "30"}));

    EXPECT_EQ(sino.obd2_213G_ZEB(trama("1002", estado() + gps()), registro), QByteArray());
    EXPECT_EQ(lineas(registro), posicion("ENTRA A MODO DORMIDO", "1002"));
    EXPECT_FALSE(sino.obd2_213G_ZEB(trama("4007", hex("00000001") + estado() + gps() + hex("00")), registro).isEmpty());

    // obd2_213G handles these types, but this variant gives no reply for them, empties the record
    // and logs nothing.
    for (const char *tipo : {"1003", "4004", "4005", "4006"}) {
        registro = "previous";
        EXPECT_EQ(sino.obd2_213G_ZEB(trama(tipo, estado() + hex("000000")), registro), QByteArray()) << tipo;
        EXPECT_EQ(registro, QString()) << tipo;
    }
    EXPECT_EQ(errores(), QString());
}

TEST_F(Trama213G, GpsBlock)
{
    struct CasoGps {
        const char *nombre;
        QByteArray bloque;
        QStringList valores; // latitude, longitude, speed, heading, time, fix
    };
    const CasoGps casos[] = {
        {"south-west with fix", gps(0x0C), {"-12.5", "-77.25", "36", "360", kEstado1, "1"}},
        {"north-east without fix", gps(0x07), {"12.5", "77.25", "36", "360", kEstado1, "0"}},
        {"north-west, bit 3 alone", gps(0x0A), {"12.5", "-77.25", "36", "360", kEstado1, "0"}},
        // No item after a count of 0: the later fields are read from their own bytes.
        {"count 0", hex("00"), {"0", "0", "0", "0", kAhora, "0"}},
    };
    for (const CasoGps &c : casos) {
        QString registro;
        // A 1002 frame is used because it holds just the status and GPS blocks, so nothing after
        // the block affects the result.
        sino.obd2_213G(trama("1002", estado() + c.bloque), registro);
        const QStringList l = lineas(registro);
        // Must be an ASSERT: the next line reads up to index 17, which would be out of range in a
        // shorter record.
        ASSERT_EQ(l.size(), 24) << c.nombre;
        EXPECT_EQ((QStringList{l[3], l[4], l[5], l[6], l[7], l[17]}), c.valores) << c.nombre;
    }
    // A count of 0 in a 1001 frame: the texts and codes that follow still decode, the reply is built.
    QString registro;
    // With no item, the text A follows the count directly, then an empty text and a code count of
    // 0. Reading a fixed 19 bytes here would run over them.
    const QByteArray r = sino.obd2_213G(trama("1001", estado() + hex("00") + "A" + char(0) + char(0) + le(0, 2)),
                                        registro);
    EXPECT_EQ(r.size(), 41);
    EXPECT_EQ(lineas(registro), posicionSinGps("POSICION", "1001"));
    EXPECT_EQ(errores(), QString());
}

TEST_F(Trama213G, BadGpsDateIsLoggedAndSkipped)
{
    QString registro;
    // Month 13: no position, and the alarm entries after the item are still read.
    const QByteArray r = sino.obd2_213G(
        trama("4007", hex("00000009") + estado() + gps(0x0C, 13) + hex("01") + hex("0110AAAAAAAA")), registro);
    // A bad date drops the position only: the 35-byte alarm reply is still built, and the SOS
    // entry after the item still names the event.
    EXPECT_EQ(r.size(), 35);
    QStringList esperado = posicionSinGps("BOTON SOS", "4007");
    esperado[8] = "1";
    EXPECT_EQ(lineas(registro), esperado);
    // The log shows the six date bytes as they came: day 01, month 0D (13), year 18 (24), then the
    // time.
    EXPECT_TRUE(errores().contains("GPS datos sinocastelEConvertError: Fecha GPS inválida: 010D18000000"));
    // 30 February is out too.
    QByteArray febrero = gps();
    febrero[1] = 30;
    febrero[2] = 2;
    sino.obd2_213G(trama("1002", estado() + febrero), registro);
    EXPECT_EQ(lineas(registro), posicionSinGps("ENTRA A MODO DORMIDO", "1002"));
}

// Once the header has been read, a frame is all or nothing: a field that runs past the end gives
// an empty reply and an empty record, even if the position before it was complete. The error goes
// to the log under 213G and the type, and doesn't reach the caller.
TEST_F(Trama213G, BrokenFramesGiveNothingAndAreLogged)
{
    const QByteArray t1001 = trama("1001", estado() + gps() + "V" + char(0) + "H" + char(0) + le(1, 2) + hex("0C21"));
    struct Roto {
        const char *nombre;
        QByteArray trama;
        const char *log;
    };
    // The cuts are counted from the layout. left(40) leaves 40 - 27 = 13 of the 34 status bytes.
    // In the GPS case, 27 + 34 + 13 leaves the count and 12 of the item's 19 bytes. Elsewhere the
    // count is raised above what follows, such as 500 codes with none present.
    const Roto rotos[] = {
        {"status block cut", t1001.left(40), "213G1001EConvertError: Trama incompleta: estado necesita 34 bytes"},
        {"GPS item cut", trama("1002", estado() + gps().left(12)).left(27 + 34 + 13), "213G1002"},
        {"text without its end", trama("1001", estado() + gps() + "VVVV"), "213G1001"},
        {"parameter count past the end", trama("1001", estado() + gps() + "V" + char(0) + "H" + char(0) + le(500, 2)),
         "213G1001"},
        {"no checksum", t1001.left(t1001.size() - 4), "213G1001EConvertError: Trama incompleta: "},
        {"no closing bytes", t1001.left(t1001.size() - 2), "213G1001"},
        {"1003 without checksum", trama("1003", {}).left(27), "213G1003"},
        {"4001 items past the end", trama("4001", hex("00") + estado() + gps() + hex("09") + hex("1111")), "213G4001"},
        {"4002 values past the end", trama("4002", estado() + hex("0000") + hex("01") + hex("0C21") + hex("4040") + hex("01")),
         "213G4002"},
        {"4002 codes past the end", trama("4002", estado() + hex("0000") + hex("FF") + hex("0C21")), "213G4002"},
        {"4004 codes past the end", trama("4004", estado() + hex("05") + hex("0C21")), "213G4004"},
        {"4005 no snapshot", trama("4005", estado() + hex("00")), "213G4005"},
        {"4006 codes past the end", trama("4006", estado() + hex("00") + hex("03") + hex("0003")), "213G4006"},
        {"4007 alarms past the end", trama("4007", hex("00000001") + estado() + gps() + hex("04") + hex("0110AAAAAAAA")),
         "213G4007"},
        {"4009 item cut", trama("4009", le(1, 4) + itemGps().left(10)), "213G4009"},
    };
    for (const Roto &r : rotos) {
        QString registro = "previous";
        EXPECT_EQ(sino.obd2_213G(r.trama, registro), QByteArray()) << r.nombre;
        EXPECT_EQ(registro, QString()) << r.nombre;
        EXPECT_TRUE(errores().contains(QString::fromUtf8(r.log))) << r.nombre;
    }
}

TEST_F(Trama213G, HeaderAndLength)
{
    // The length field is not checked.
    QByteArray falsa = trama("1003", {});
    falsa[2] = char(0xFF);
    QString registro;
    EXPECT_EQ(sino.obd2_213G(falsa, registro).size(), 31);
    EXPECT_EQ(lineas(registro), (QStringList{"CANCELACION", "ABC123", "1003"}));

    // The identifier loses leading and trailing blanks and control characters; the reply keeps it.
    const QByteArray id = QByteArray(" \tZ-99 7") + QByteArray(12, '\0');
    const QByteArray r = sino.obd2_213G(trama("1003", {}, 0x07, id), registro);
    EXPECT_EQ(lineas(registro), (QStringList{"CANCELACION", "Z-99 7", "1003"}));
    // Bytes 4 to 24 are the version and the full identifier field, so the reply repeats version 07
    // and the untrimmed identifier.
    EXPECT_EQ(r.mid(4, 21), char(0x07) + id);

    // Too short for the header: the error reaches the caller of the plain entry point only.
    for (qsizetype n : {0, 1, 4, 10, 26}) {
        registro = "previous";
        EXPECT_THROW(sino.obd2_213G(falsa.left(n), registro), std::exception) << n;
        // The record is emptied before the header is read, so it is clean even when the exception
        // leaves the function.
        EXPECT_EQ(registro, QString()) << n;
        EXPECT_EQ(sino.obd2_213G_ZEB(falsa.left(n), registro), QByteArray()) << n;
    }
    EXPECT_TRUE(errores().contains("ZEBEConvertError: Trama incompleta"));
    // Field names keep their accents in the log.
    EXPECT_TRUE(errores().contains(QString::fromUtf8("Trama incompleta: versión necesita 1 bytes y quedan 0")))
        << errores().toStdString();
}

TEST_F(Trama213G, ParameterQueryFrame)
{
    const QString f = sino.generar_consulta_comando("ABC", "0102");
    // The query is hex text, two characters per byte: 0x24 is 36 bytes, hence 72 characters. The
    // identifier is padded with zeros to 40 characters, and code 0102 goes out low byte first as
    // 0201.
    EXPECT_EQ(f, "4040" "2400" "04" "414243" + QString(34, '0') + "2002" "0000" "01" "0201" "0000" "0D0A");
    EXPECT_EQ(f.size(), 72);
    // Twenty characters fill the identifier field exactly, with no padding. Version and identifier
    // end at character 50, and the code itself starts at 60.
    EXPECT_EQ(sino.generar_consulta_comando(QString(20, 'X'), "1234").mid(50, 22), "2002000001" "3412" "0000" "0D0A");
    EXPECT_EQ(sino.generar_consulta_comando("abc", "beef").mid(60, 4), "EFBE");
    EXPECT_EQ(errores(), QString());
    // An identifier over 20 characters, a digit that isn't hex and a code of the wrong length each
    // give an empty string and one log entry.
    EXPECT_EQ(sino.generar_consulta_comando(QString(21, 'X'), "1234"), QString());
    EXPECT_EQ(sino.generar_consulta_comando("ABC", "12G4"), QString());
    EXPECT_EQ(sino.generar_consulta_comando("ABC", "123"), QString());
    EXPECT_EQ(errores().count("Consulta comando sinocastel"), 3);
}

TEST_F(Trama213G, Getters)
{
    // The getters find their line by its code, not by position, so the order is mixed on purpose.
    // The distance line, whose value 10000 begins with 10, stands before the line of code 10, and
    // obtener_10 must still give 12.
    const QStringList decodificadas{
        "0C Engine RPM: 1354 round/min", "0D Vehicle speed: 60km/h", QString::fromUtf8("05 Engine coolant temperature: -56°C"),
        "2F Fuel Level Input: 50%", "31 Distance traveled since codes cleared: 10000Kms",
        "14 Bank 1, Sensor 1 Oxygen sensor voltage, Short term fuel trim: 1.005V, 20%",
        "44 Fuel/Air Commanded Equivalence Ratio: 3.05E-5", "10 Air Flow Rate from Mass Air Flow Sensor: 12g/s",
        QString::fromUtf8("0F Intake air temperature: 20°C"), "33 Barometric pressure: 101kPa",
        "0B Intake manifold absolute pressure: 30kPa", "43 Absolute load value: 70%", "11 Absolute Throttle Position: 40%",
        "04 Calculated engine load value: 50%"};
    EXPECT_EQ(sino.obtener_RPM(decodificadas), "1354");
    EXPECT_EQ(sino.obtener_vel(decodificadas), "60");
    EXPECT_EQ(sino.obtener_temp(decodificadas), "-56");
    EXPECT_EQ(sino.obtener_05(decodificadas), "-56");
    EXPECT_EQ(sino.obtener_gas(decodificadas), "50");
    EXPECT_EQ(sino.obtener_odometro(decodificadas), "10000");
    // Code 14 has two values on one line: A takes the voltage and B the trim, each without its
    // unit.
    EXPECT_EQ(sino.obtener_14_A(decodificadas), "1.005");
    EXPECT_EQ(sino.obtener_14_B(decodificadas), "20");
    EXPECT_EQ(sino.obtener_44(decodificadas), "3.05E-5");
    EXPECT_EQ(sino.obtener_10(decodificadas), "12");
    EXPECT_EQ(sino.obtener_0F(decodificadas), "20");
    EXPECT_EQ(sino.obtener_33(decodificadas), "101");
    EXPECT_EQ(sino.obtener_0B(decodificadas), "30");
    EXPECT_EQ(sino.obtener_43(decodificadas), "70");
    EXPECT_EQ(sino.obtener_11(decodificadas), "40");
    EXPECT_EQ(sino.obtener_04(decodificadas), "50");

    // The first matching line counts, even when it gives nothing.
    EXPECT_EQ(sino.obtener_RPM({"0C99", "0C Engine RPM: 1354 round/min"}), "0");
    // The unit has to match as well as the code: rpm in place of round/min gives 0, and so does an
    // empty value between caption and unit.
    EXPECT_EQ(sino.obtener_RPM({"0C Engine RPM: 1354 rpm"}), "0");
    EXPECT_EQ(sino.obtener_RPM({"0C Engine RPM:  round/min"}), "0");
    EXPECT_EQ(sino.obtener_RPM({}), "0");
    EXPECT_EQ(sino.obtener_gas({"C060 Fuel Level: 12.5%"}), "0");
    EXPECT_EQ(sino.obtener_0F({QString::fromUtf8("0F Intake air temperature: 20°c")}), "0"); // not upper-cased
}
