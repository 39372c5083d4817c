// The OBD data module on the sandbox MariaDB: the tracker's rows are written here, read back
// through the module's queries, and removed afterwards.
#include "Da_rep_obd2.h"
#include "TestEnv.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Lets the test framework print a QString readably when a comparison fails. It has to be in the
// global namespace, where QString is declared, because the framework finds it by the argument's
// type.
void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A moment in March 2024; with the day alone it is that day's midnight, which the tests use as the
// start of a period.
QDateTime dia(int d, int h = 0, int m = 0, int s = 0) { return QDateTime(QDate(2024, 3, d), QTime(h, m, s)); }

// Gives each test its own obd2 row with trips, snapshots, readings and trouble codes, and a data
// module reading them over a separate connection. The module is built last, once the rows exist,
// and is released first.
class RepObd2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        TesviCore = core.get();
        Connection::Settings s;
        s.host = TestEnv::value("DB_HOST");
        s.port = TestEnv::port("DB_PORT");
        s.database = TestEnv::value("DB_NAME");
        s.user = TestEnv::value("DB_USER");
        s.password = TestEnv::value("DB_PASSWORD");
        s.caFile = TestEnv::value("DB_CA");
        db.setSettings(s);
        static int serie = 0;
        // The process number keeps parallel runs apart and the counter keeps apart the tests of
        // one run, each of which gets a new fixture object. Process 123456 gives OBDT23456_1 for
        // its first test.
        id = QStringLiteral("OBDT%1_%2").arg(QCoreApplication::applicationPid() % 100000).arg(++serie);
        limpiar();

        db.execute("insert into obd2 (id, fecha, km_ajuste, rpm, odometro, consumo, temperatura, odometro2, porc_ajuste) "
                   "values (:id, :f, 1500, 900, 123.5, 40, 90, 10000, 2)",
                   {{"id", id}, {"f", dia(1, 7)}});
        // The generated code links all the rows below to this device, so it has to be read before
        // they are inserted.
        codigo = db.scalar("select codigo from obd2 where id = :id", {{"id", id}}).toLongLong();
        auto recorrido = [&](const QDateTime &acc, const QDateTime &fin, int odo2, double fuel2) {
            db.execute("insert into obd2_recorridos (obd2, fecha_acc, fecha, odo1, odo2, fuel1, fuel2) "
                       "values (:o, :a, :f, 0, :odo2, 0, :fuel2)",
                       {{"o", codigo}, {"a", acc}, {"f", fin}, {"odo2", odo2}, {"fuel2", fuel2}});
        };
        recorrido(dia(1, 8), dia(1, 9), 52000, 10);
        recorrido(dia(1, 10), dia(1, 11), 0, 1);       // no distance: never listed
        recorrido(dia(5, 8), dia(5, 9), 1000, 0);      // no fuel
        recorrido(dia(2, 8), dia(2, 9), 3000, 0.5);    // another day
        auto foto = [&](const QDateTime &f, const QByteArray &bytes) {
            db.execute("insert into obd2_snatshop (obd2, fecha, snatshop) values (:o, :f, :s)",
                       {{"o", codigo}, {"f", f}, {"s", bytes}});
            // The highest code for this device is taken as the row just inserted, which holds
            // because nothing else writes under this test's device.
            return db.scalar("select max(codigo) from obd2_snatshop where obd2 = :o", {{"o", codigo}});
        };
        foto1 = foto(dia(1, 10), QByteArray::fromHex("010C214A05"));
        // Bytes above 7F must reach the decoder unchanged.
        foto2 = foto(dia(1, 11), QByteArray::fromHex("0205210C21C84A05"));
        // A snapshot without bytes is still listed, but must give no value rows.
        foto3 = foto(dia(1, 12), QByteArray());
        db.execute("insert into obd2_PIDs (obd2, fecha, rpm, odometro, consumo, temperatura) values (:o, :f, 850, 12, 50, 88)",
                   {{"o", codigo}, {"f", dia(1, 8, 30)}});
        db.execute("insert into obd2_dtcs (obd2, fecha, dtcs) values (:o, :f, :d)",
                   {{"o", codigo}, {"f", dia(1, 9)}, {"d", "0300,1234,0420"}});
        db.execute("insert into obd2_dtcs (obd2, fecha, dtcs) values (:o, :f, :d)",
                   {{"o", codigo}, {"f", dia(1, 9, 30)}, {"d", " 0300 \"p0300\",,0300"}});
        // The table of descriptions is not tied to this test's device, so the entry may already be
        // there; updating it then makes the expected text certain.
        db.execute("insert into dtcs (CODIGO, DESCRIPCION) values ('P0300', :t) on duplicate key update DESCRIPCION = :t",
                   {{"t", QStringLiteral("Falla de encendido aleatoria detectada")}});
        // Removing this entry gives the tests a code that is read from the device but has no
        // description.
        db.execute("delete from dtcs where CODIGO = 'P0420'");
        db.execute("insert into obd_totemtek (ID, FECHA, LAT, LON, ODOMETRO, FUEL_TOTAL, FUEL_HORA, VBAT, RPM, VEL, AIF, "
                   "IAP, C_TEMP, I_TEMP, ENGINELOAD, TP, FUEL_TANK) values (:id, :f, -12.05, -77.04, 1000, 50, 2, 13000, "
                   "800, 40, 10, 20, 90, 30, 25, 15, 60)",
                   {{"id", id}, {"f", dia(1, 8)}});
        modulo = std::make_unique<TDat_rep_obd2>(&db);
    }

    void TearDown() override
    {
        // The module goes before the cleanup and before the connection and core it was built to
        // work with.
        modulo.reset();
        if (TestEnv::available())
            limpiar();
        TesviCore = nullptr;
    }

    void limpiar()
    {
        // The code is looked up again instead of taken from the member, which is still 0 when
        // SetUp calls this. A null result means no such device, so there are no child rows to
        // delete.
        const QVariant c = db.scalar("select codigo from obd2 where id = :id", {{"id", id}});
        if (!c.isNull())
            for (const char *tabla : {"obd2_recorridos", "obd2_snatshop", "obd2_PIDs", "obd2_dtcs"})
                db.execute(QStringLiteral("delete from %1 where obd2 = :o").arg(QLatin1String(tabla)), {{"o", c}});
        db.execute("delete from obd2 where id = :id", {{"id", id}});
        db.execute("delete from obd_totemtek where ID = :id", {{"id", id}});
    }

    QList<QStringList> filasSnatshop()
    {
        // Walks the decoded table to its end, so its cursor is moved; the rows belong to whichever
        // snapshot is current in Q_snatpshot.
        QList<QStringList> filas;
        MemTable &vt = *modulo->VT_snatshop;
        for (vt.first(); !vt.eof(); vt.next())
            filas << QStringList{vt.field("PID").asString(), vt.field("DESCRIPCION").asString(),
                                 vt.field("VALOR").asString()};
        return filas;
    }

    QTemporaryDir dir;
    // Declared after the directory whose path it receives, so it is also destroyed before that
    // directory is removed.
    std::unique_ptr<TTesviCore> core = std::make_unique<TTesviCore>(nullptr, dir.path());
    Connection db{QStringLiteral("it_rep_obd2")};
    QString id;
    qlonglong codigo = 0;
    QVariant foto1, foto2, foto3;
    std::unique_ptr<TDat_rep_obd2> modulo;
};

} // namespace

TEST_F(RepObd2, InicializarNeedsTheObdRowAndGivesTheAdjustedOdometer)
{
    // An unknown device gives false and leaves the query closed, so callers have to check the
    // result before reading fields.
    EXPECT_FALSE(modulo->inicializar(id + "X"));
    EXPECT_FALSE(modulo->Q_obd2->active());
    ASSERT_TRUE(modulo->inicializar(id));
    SqlQuery &q = *modulo->Q_obd2;
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_DOUBLE_EQ(q.field("ODO").asFloat(), 11300); // 1500 + 10000 - 2 % of 10000
    EXPECT_EQ(q.field("rpm").asInteger(), 900);

    // Readers elsewhere set :id and open the query themselves.
    TDat_rep_obd2 otro(&db);
    otro.Q_obd2->param("id").setValue(id);
    otro.Q_obd2->open();
    EXPECT_DOUBLE_EQ(otro.Q_obd2->field("ODO").asFloat(), 11300);
}

TEST_F(RepObd2, TripFiguresInLitresAndGallons)
{
    ASSERT_TRUE(modulo->inicializar(id));
    SqlQuery &q = *modulo->Q_recorrido_obd2;
    struct Caso {
        int dia;
        int unidad;
        double pvp;
        double consumo, rendimiento, costo;
    };
    // Fuel is rounded to two decimals before the other figures are worked out. In the last case
    // 0.5 litres are 0.13 gallons, and 3 km / 0.13 gives 23.08; the unrounded amount would give
    // about 22.7.
    const Caso casos[] = {
        {1, 1, 3.5, 2.64, 19.7, 9.24}, // 10 L are 2.64 gal; 52 km / 2.64
        {1, 0, 3.5, 10, 5.2, 35},
        {5, 0, 3.5, 0, 0, 0},          // no fuel: no efficiency, no cost
        {2, 1, 2, 0.13, 23.08, 0.26},
    };
    for (const Caso &c : casos) {
        modulo->consultar_recorrido(dia(c.dia), dia(c.dia, 23, 59, 59), c.unidad, c.pvp);
        ASSERT_EQ(q.recordCount(), 1) << c.dia; // the trip without distance is left out
        EXPECT_DOUBLE_EQ(q.field("consumo").asFloat(), c.consumo) << c.dia;
        EXPECT_DOUBLE_EQ(q.field("rendimiento").asFloat(), c.rendimiento) << c.dia;
        EXPECT_DOUBLE_EQ(q.field("costo").asFloat(), c.costo) << c.dia;
    }
    // From midnight of the 1st to midnight of the 6th takes in the trips of the 1st, 2nd and 5th,
    // still without the one that has no distance.
    modulo->consultar_recorrido(dia(1), dia(6), 0, 1);
    EXPECT_EQ(q.recordCount(), 3);
}

TEST_F(RepObd2, SnapshotBytesAreSplitIntoRows)
{
    ASSERT_TRUE(modulo->inicializar(id));
    modulo->consultar_snatshops(dia(1), dia(1, 23, 59, 59));
    SqlQuery &q = *modulo->Q_snatpshot;
    ASSERT_EQ(q.recordCount(), 3);
    // Locating a snapshot makes it current and refills the decoded rows, so it has to come before
    // each reading of them.
    ASSERT_TRUE(q.locate("codigo", foto1));
    EXPECT_EQ(filasSnatshop(), (QList<QStringList>{{"0C", "Engine RPM", " 1354 round/min"}}));
    ASSERT_TRUE(q.locate("codigo", foto2));
    EXPECT_EQ(filasSnatshop(), (QList<QStringList>{{"05", "Engine coolant temperature", QString::fromUtf8(" -56°C")},
                                                   {"0C", "Engine RPM", " 1354 round/min"}}));
    EXPECT_EQ(q.field("snatshop").asBytes(), QByteArray::fromHex("0205210C21C84A05"));
    ASSERT_TRUE(q.locate("codigo", foto3));
    EXPECT_TRUE(filasSnatshop().isEmpty());
    // A period without snapshots must also clear the decoded rows; otherwise those of an earlier
    // snapshot would stay on show.
    modulo->consultar_snatshops(dia(3), dia(4));
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(filasSnatshop().isEmpty());
}

TEST_F(RepObd2, TroubleCodesWithTheirTexts)
{
    ASSERT_TRUE(modulo->inicializar(id));
    modulo->consultar_DTCs(dia(1), dia(1, 23, 59, 59));
    SqlQuery &q = *modulo->Q_obd2_dtcs;
    ASSERT_EQ(q.recordCount(), 2);
    ASSERT_TRUE(q.locate("dtcs", "0300,1234,0420"));
    // Each recognised code gives one line ending in a line break. 1234 gets the text for
    // manufacturer codes, while 0420, whose description was deleted in SetUp, adds no line.
    EXPECT_EQ(q.field("ndtcs").asString(),
              "P0300 Falla de encendido aleatoria detectada\r\nP1234 CODIGO RESERVADO POR FABRICANTE\r\n");
    // Blanks separate too, quotes group, and the comparison is case-sensitive.
    ASSERT_TRUE(q.locate("dtcs", QStringLiteral(" 0300 \"p0300\",,0300")));
    // Both plain 0300 entries are kept, repeats included; the quoted lower-case one and the empty
    // place between the commas add nothing.
    EXPECT_EQ(q.field("ndtcs").asString(),
              "P0300 Falla de encendido aleatoria detectada\r\nP0300 Falla de encendido aleatoria detectada\r\n");
    EXPECT_TRUE(modulo->Q_dtcs->active());
}

TEST_F(RepObd2, OnlyTheAdjustmentIsWritten)
{
    ASSERT_TRUE(modulo->inicializar(id));
    SqlQuery &q = *modulo->Q_obd2;
    db.execute("update obd2 set rpm = 1234 where id = :id", {{"id", id}}); // the service writes meanwhile
    q.edit();
    q.field("km_ajuste").setValue(2000);
    q.field("porc_ajuste").setValue(1);
    q.post();
    // The odometer is recalculated from the new values, 2000 + 10000 - 1 % of 10000, without
    // reopening the query.
    EXPECT_DOUBLE_EQ(q.field("ODO").asFloat(), 11900);
    EXPECT_EQ(db.scalar("select km_ajuste from obd2 where id = :id", {{"id", id}}).toDouble(), 2000);
    EXPECT_EQ(db.scalar("select porc_ajuste from obd2 where id = :id", {{"id", id}}).toDouble(), 1);
    // The row in memory still had 900, so finding 1234 shows that the post wrote its own columns
    // and not the whole row.
    EXPECT_EQ(db.scalar("select rpm from obd2 where id = :id", {{"id", id}}).toInt(), 1234);
    // Deleting through this query is refused with an exception, so the tracker's row cannot be
    // lost this way.
    EXPECT_THROW(q.remove(), std::exception);
}

TEST_F(RepObd2, OtherQueriesAndFinalizar)
{
    ASSERT_TRUE(modulo->inicializar(id));
    modulo->consultar_PIDs(dia(1), dia(1, 23, 59, 59));
    ASSERT_EQ(modulo->Q_pids_obd2->recordCount(), 1);
    EXPECT_EQ(modulo->Q_pids_obd2->field("rpm").asInteger(), 850);

    SqlQuery &t = *modulo->Q_obdtotemtek;
    // This query is opened directly: the device and both ends of the period have to be set before
    // open.
    t.param("id").setValue(id);
    t.param("fec_ini").setValue(dia(1));
    t.param("fec_fin").setValue(dia(1, 23, 59, 59));
    t.open();
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.field("RPM").asInteger(), 800);

    // Snapshots are loaded first so that finalizar has an open query to close and decoded rows to
    // clear.
    modulo->consultar_snatshops(dia(1), dia(1, 23, 59, 59));
    modulo->finalizar();
    EXPECT_FALSE(modulo->Q_snatpshot->active());
    EXPECT_FALSE(modulo->Q_pids_obd2->active());
    // The decoded table is emptied but stays open, unlike the queries it is filled from.
    EXPECT_TRUE(modulo->VT_snatshop->active());
    EXPECT_TRUE(modulo->VT_snatshop->isEmpty());
    EXPECT_TRUE(modulo->Q_obd2->active()); // kept until the next inicializar
}
