/*
 * Tests how datos_PIDS pairs a hex string of values with a list of codes and rewrites that list in
 * place into readable lines. The fixture lends its own core to the global TesviCore, with a
 * temporary folder for the logs, so a test can look at the decoded list and also see whether a
 * failure was logged. Tables of cases cover normal decoding, snapshots that carry their own codes,
 * and bad input, which stops the decoding without an exception. A sweep over the 16-bit codes then
 * pins the size of the code table.
 */
#include "dTesviCore.h"
#include "usinocastel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace
// beside QString. Moved into the unnamed namespace below, it would be ignored and failed
// comparisons would lose their readable text.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class SinocastelTest : public ::testing::Test {
protected:
    // The global only borrows the core. TearDown clears it before the fixture's members are
    // destroyed, so it isn't left pointing at a dead object.
    void SetUp() override { TesviCore = core.get(); }
    void TearDown() override { TesviCore = nullptr; }

    // Everything written to the error log so far.
    QString errores()
    {
        // The entries are read back from files on disk, so vaciar_log has to run before the folder
        // is listed.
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

    // Takes the codes by value because datos_PIDS overwrites its argument; the changed copy is
    // what comes back.
    QStringList decodificar(const QString &cadena, QStringList pids, bool snatshop = false)
    {
        sino.datos_PIDS(cadena, pids, snatshop);
        return pids;
    }

    // The declaration order matters: core is built from dir.path(), and members are destroyed in
    // reverse, so the core is gone before the temporary folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<TTesviCore> core = std::make_unique<TTesviCore>(nullptr, dir.path());
    Tsinocastel sino;
};

// One decoding case: cadena holds the value bytes as hex text, pids the codes in the order they
// take those bytes, and lineas the whole list expected afterwards.
struct Caso {
    const char *nombre;
    const char *cadena;
    QStringList pids;
    QStringList lineas;
};

QString u(const char *s) { return QString::fromUtf8(s); }

} // namespace

TEST_F(SinocastelTest, FechaBaseIsTheUnixEpoch)
{
    EXPECT_EQ(sino.fecha_base.date(), QDate(1970, 1, 1));
    EXPECT_EQ(sino.fecha_base.time(), QTime(0, 0));
}

// A code that isn't known, or whose value has no text, stays in the list as it was. An unknown
// code also takes no bytes: with 3C0A and the codes 210D, 9999, 210D, the first reads 3C as 60,
// 9999 is passed over and the last reads 0A as 10.
TEST_F(SinocastelTest, DecodesEachFamily)
{
    // Multi-byte values have their low byte first: 4A05 is 0x054A, 1354, and 0000C841 is the float
    // 0x41C80000, 25. A signed byte C8 is 200 - 256 = -56. Scaled values multiply the raw number:
    // C9 is 201 x 0.005 = 1.005 V, and 0080 is 32768 x 0.0000305 = 0.999424. Sensor banks list
    // bits from the lowest up, so B1 (10110001) reads 10, 00, 11, 01. Raw data may show less than
    // it takes: 2100 uses four bytes and shows two.
    const Caso casos[] = {
        {"rpm and speed", "4A053C", {"210C", "210D"}, {"0C Engine RPM: 1354 round/min", "0D Vehicle speed: 60km/h"}},
        {"signed byte, no offset", "C8", {"2105"}, {u("05 Engine coolant temperature: -56°C")}},
        {"float", "0000C841", {"00FA"}, {"C0FA Engine Total Fuel Used: 25L"}},
        {"float rounded to two decimals", "A4704541", {"00FA"}, {"C0FA Engine Total Fuel Used: 12.34L"}},
        {"float with a percent unit", "0000C841", {"005B"}, {"C05B Accelerator Pedar Position: 25%"}},
        {"raw data, two bytes shown", "4142434445464748", {"2100", "2101"},
         {"00 Raw data: 4142", "01 Monitor status since DTCs cleared: 4546"}},
        {"raw data, four bytes shown", "0A0B0C0D", {"2141"}, {"41 Monitor status this drive cycle: 0A0B0C0D"}},
        {"raw data, label alone", "0102030405060708", {"2120", "2140"}, {"20 Raw data", "40 Raw data"}},
        {"little-endian hex word", "3301", {"2102"}, {"02 DTC that caused required freeze frame data storage: 0133"}},
        {"fuel systems 1 and 2", "0102", {"2103"},
         {"03 Fuel System 1 Status: Open loop due to insufficient engine temperature;Fuel System 2 Status: Closed loop, "
          "using oxygen sensor feedback to determine fuel mix"}},
        {"fuel system 1 only", "1000", {"2103"},
         {"03 Fuel System 1 Status: Closed loop, using at least one oxygen sensor but there is a fault in the feedback system;"}},
        {"fuel system 2 after the bare code", "0308", {"2103"}, {"2103Fuel System 2 Status: Open loop due to system failure"}},
        {"fuel systems unknown", "0300", {"2103"}, {"2103"}},
        {"throttle position text", "04", {"2112"}, {"12 Absolute Throttle Position: From the outside atmosphere or off"}},
        {"throttle position unknown", "03", {"2112"}, {"2112"}},
        {"oxygen sensors, two banks", "03", {"2113"}, {"13 Location of Oxygen Sensors: Bank1(1100) Bank2(0000)"}},
        {"oxygen sensors, four banks", "B1", {"211D"},
         {"1D Location of Oxygen Sensors: Bank1(10) Bank2(00) Bank3(11) Bank4(01)"}},
        {"sensor voltage and trim", "C914", {"2114"},
         {"14 Bank 1, Sensor 1 Oxygen sensor voltage, Short term fuel trim: 1.005V, 20%"}},
        {"lambda and voltage", "00800040", {"2124"},
         {"24 Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B1S1): 0.999424, 1.998848V"}},
        {"lambda and current", "00800040", {"213B"},
         {"3B Linear or the equivalence ratio of broadband oxygen sensor (lambda) and voltage (B4S1): 0.999424, 64mA"}},
        {"secondary trims", "0A14", {"2157"}, {"57 Short Term Sec. O2 Sensor Fuel Trim-Bank2 and Bank2: 10%, 20%"}},
        {"maximum values", "01020304", {"214F"},
         {"4F Maximum value for equivalence ratio, oxygen sensor voltage, oxygen sensor current, and intake manifold "
          "absolute pressure: 1,2V,3mA, 40kPa"}},
        {"standards, last one", "21", {"211C"}, {"1C OBD standards this vehicle conforms to: Heavy Duty Euro OBD Stage VI (HD EOBD-IV)"}},
        {"standards, reserved", "0F", {"211C"}, {"1C OBD standards this vehicle conforms to: Reserved"}},
        {"standards, out of the list", "2200", {"211C", "211C"}, {"211C", "211C"}},
        {"auxiliary input", "0007", {"211E", "211E"}, {"1E Auxiliary input status: OFF", "1E Auxiliary input status: ON"}},
        {"fuel type", "1718", {"2151", "2151"}, {"51 Type of fuel currently: Bifuel running diesel", "2151"}},
        {"scaled voltage", "3930", {"2142"}, {"42 Control module voltage: 12.345V"}},
        {"scaled ratio, small", "01000080", {"2144", "2144"},
         {"44 Fuel/Air Commanded Equivalence Ratio: 3.05E-5", "44 Fuel/Air Commanded Equivalence Ratio: 0.999424"}},
        {"scaled pressure", "C800", {"2153"}, {"53 Absolute Evap System Vapor Pressure: 1kPa"}},
        {"scaled signed pressure", "FCFF", {"2132"}, {"32 Evap. System Vapor Pressure: -1Pa"}},
        {"double blanks kept", "0A000100", {"214E", "2150"},
         {"4E  Time since trouble codes cleared: 10min", "50  Maximum value for air flow rate from mass air flow sensor : 1g/s"}},
        {"signed word", "FFFF", {"0034"}, {u("C034 Engine Intercooler Temperature: -1°C")}},
        {"unsigned double word", "FFFFFFFF", {"00F9"}, {"C0F9 Engine Total Revolutions: 42949672951000 rounds"}},
        {"trouble code", "3301", {"9FFE"}, {"C9FFE One DTC: 307"}},
        {"J1587 unsigned byte", "FF", {"1FC3"}, {"C1FC3 Date-Year: 255year"}},
        {"blow-by pressure unit", "FF", {"11E0"}, {"C11E0 Crankcase Blow-by Pressure: -1 kPa"}},
        {"two bits, high", "C0", {"0256"}, {"C256 Clutch Switch: Not available"}},
        {"two bits, middle", "04", {"022F"}, {"C22F Accelerator Pedal Kickdown Switch: Active"}},
        {"brake switch pressed", "10", {"0255"}, {"C255 Brake Switch: Brake pedal depressed"}},
        {"brake switch released", "00", {"0255"}, {"C255 Brake Switch: Brake pedal released"}},
        {"two states", "0001", {"1474", "1450"},
         {"C1474 Engine has shutdown by idle timer: Yes", "C1450 Two Speed Axle Switch Satatus: Low range is commanded"}},
        {"two states, other value", "02", {"1450"}, {"1450"}},
        {"PTO state", "0EF41F", {"03D0", "03D0", "03D0"},
         {"C3D0 PTO State: Preprogrammed set speed 5", "C3D0 PTO State: Not defined", "C3D0 PTO State: Not available"}},
        {"torque mode", "FC", {"0383"}, {"C383 Engine Torque Mode: Un-definition"}},
        {"starter mode", "0A", {"068B"}, {"C68B Engine Starter Mode: Reserved"}},
        {"cruise states", "A5", {"020F"}, {"C20F Cruise Sontrol States: Set"}},
        {"retarder level", "0810", {"1281", "1281"},
         {"C1281 Engine Retarder Switches Status-Engine Retarder Level Switch: 8 cylinders", "1281"}},
        {"unknown code shifts later values", "3C0A", {"210D", "9999", "210D"},
         {"0D Vehicle speed: 60km/h", "9999", "0D Vehicle speed: 10km/h"}},
        {"codes compare case-sensitively", "3C", {"210d", "210D"}, {"210d", "0D Vehicle speed: 60km/h"}},
        {"bytes left over are ignored", "3C3C3C", {"210D"}, {"0D Vehicle speed: 60km/h"}},
        {"short multi-byte value", "2A", {"210C"}, {"0C Engine RPM: 42 round/min"}},
        {"lone last digit", "3C5", {"210D", "210D"}, {"0D Vehicle speed: 60km/h", "0D Vehicle speed: 5km/h"}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(decodificar(QString::fromLatin1(c.cadena), c.pids), c.lineas) << c.nombre;
    // None of these cases counts as a failure, not even a two-byte value with one byte left (2A
    // gives 42) or a lone last digit (5 gives 5).
    EXPECT_FALSE(errores().contains("PIDS"));
}

// A snapshot starts with a count byte, then that many codes with their low byte first, then the
// values. In 010C214A05 the count is 1, 0C21 is code 210C and 4A05 is its value, 1354.
TEST_F(SinocastelTest, SnapshotBringsItsOwnCodes)
{
    EXPECT_EQ(decodificar("010C214A05", {}, true), QStringList{"0C Engine RPM: 1354 round/min"});
    // The snapshot's codes follow the caller's, whose values come first.
    EXPECT_EQ(decodificar("020C210D21C84A053C", {"2105"}, true),
              (QStringList{u("05 Engine coolant temperature: -56°C"), "0C Engine RPM: 1354 round/min",
                           "0D Vehicle speed: 60km/h"}));
    // A count of 0 is a valid empty snapshot; an empty string, which has no count at all, is a
    // failure and is tested below.
    EXPECT_EQ(decodificar("00", {}, true), QStringList{});
    EXPECT_FALSE(errores().contains("PIDS"));
}

TEST_F(SinocastelTest, FailureStopsDecodingAndIsLogged)
{
    struct Fallo {
        const char *nombre;
        const char *cadena;
        QStringList pids;
        bool snatshop;
        QStringList lineas;
    };
    // Lines decoded before the failure stay, and the codes from the failing one on keep their bare
    // form, even if later bytes are good, as the 01 after ZZ. In 030C210D the count asks for three
    // codes: 210C is added, then the single byte 0D can't form the second one.
    const Fallo fallos[] = {
        {"ran out of bytes", "3C", {"210D", "210C", "2105"}, false, {"0D Vehicle speed: 60km/h", "210C", "2105"}},
        {"empty snapshot", "", {}, true, {}},
        {"count larger than its codes", "030C210D", {}, true, {"210C"}},
        {"not hexadecimal", "3CZZ01", {"210D", "210D", "210D"}, false, {"0D Vehicle speed: 60km/h", "210D", "210D"}},
        {"not hexadecimal count", "G1", {}, true, {}},
        {"non-Latin text", "\xC3\xB1\xC3\xB1", {"210C"}, false, {"210C"}},
    };
    for (const Fallo &f : fallos) {
        // The log files keep growing through the loop, so each case compares with the count taken
        // just before it: one failing call adds exactly one entry.
        const qsizetype antes = errores().count("PIDS");
        EXPECT_EQ(decodificar(QString::fromUtf8(f.cadena), f.pids, f.snatshop), f.lineas) << f.nombre;
        EXPECT_EQ(errores().count("PIDS"), antes + 1) << f.nombre;
    }
    // The entry joins the PIDS tag and the exception's class name with nothing between them.
    EXPECT_TRUE(errores().contains("PIDSEConvertError: "));
}

// An empty snapshot fails, as in the table above, but with no core there is nowhere to log it. The
// call must still swallow the error and leave the caller's list as it was.
TEST_F(SinocastelTest, FailureWithoutCoreIsQuiet)
{
    TesviCore = nullptr;
    QStringList pids{"210C"};
    EXPECT_NO_THROW(sino.datos_PIDS(QString(), pids, true));
    EXPECT_EQ(pids, QStringList{"210C"});
}

// Every code of the table decodes a value, and its line begins with the short form of the code.
TEST_F(SinocastelTest, TableHoldsEachCodeOnce)
{
    int decodificados = 0;
    QStringList fuera;
    for (int clave = 0; clave <= 0xFFFF; ++clave) {
        // Codes are compared case-sensitively, so the key is four upper-case digits: 15 becomes
        // 000F.
        const QString codigo = QStringLiteral("%1").arg(clave, 4, 16, QLatin1Char('0')).toUpper();
        // The first byte is 01 because some codes have no text for 0 and would look as if they
        // were absent; 213F, checked at the end, is one of them. Four bytes are enough for the
        // widest value.
        const QStringList linea = decodificar(QStringLiteral("01000000"), {codigo});
        if (linea.first() == codigo)
            continue;
        ++decodificados;
        QString corto;
        // The short form depends on the prefix: 210C gives 0C, 00FA gives C0FA with its first zero
        // replaced, and 9FFE gives C9FFE with all its digits.
        if (codigo.startsWith("21"))
            corto = codigo.mid(2) + QLatin1Char(' ');
        else if (codigo.startsWith('0'))
            corto = QLatin1Char('C') + codigo.mid(1) + QLatin1Char(' ');
        else
            corto = QLatin1Char('C') + codigo + QLatin1Char(' ');
        if (!linea.first().startsWith(corto))
            fuera << linea.first();
    }
    // This total changes whenever a code is added to the table or removed from it.
    EXPECT_EQ(decodificados, 396);
    EXPECT_TRUE(fuera.isEmpty()) << fuera.join('\n').toStdString();
    EXPECT_EQ(decodificar("00000000", {"213F"}), QStringList{"213F"});
}
