// The fleet trip report against the sandbox MariaDB, in a database of its own: the trip table of
// a device list read in one go carries, device by device and in the list's order, the same rows
// as analysing each device alone, with each device's own plate and driver (the master row of a
// shared device, none for a device without its row).
#include "Da_reportes_recorrido.h"
#include "RecorridosFlota.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "base/Clock.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "dataset/MemTable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QDate kDia(2025, 4, 7);
const QString kEncendido = QStringLiteral("000010000000");

QString base_datos() { return TestDatabase::prefix(QStringLiteral("flota")); }

QDateTime en(int h, int m) { return QDateTime(kDia, QTime(h, m)); }

class RecorridosFlotaBase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!TestEnv::available())
            return;
        const QString error = TestDatabase::create(base_datos(), false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    static void TearDownTestSuite()
    {
        if (!TestEnv::available())
            return;
        TestDatabase::drop(base_datos());
    }

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        if (!TesviCore)
            TesviCore = new TTesviCore(nullptr, carpeta.path());
        if (!Rastreo)
            Rastreo = new TRastreo;
        Rastreo->GeoCache_Clear();
        Settings::clearOverrides();
        for (const char *k : {"geocodificacion/geocoder1_url", "geocodificacion/geocoder2_url",
                              "geocodificacion/nominatim_url"})
            Settings::setOverride(QString::fromLatin1(k), QString());
        Clock::setFixed(QDateTime(kDia.addDays(1), QTime(9, 30)));
        db.setSettings(TestDatabase::settings(base_datos()));
        for (const char *t : {"dispositivos", "historial"})
            db.execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        modulo = std::make_unique<TDat_reportes_recorrido>(nullptr, &db);
        lista.addField(QStringLiteral("ID"), FieldType::String, 20);
        lista.addField(QStringLiteral("DISPOSITIVO"), FieldType::String, 60);
        lista.open();
    }

    void TearDown() override
    {
        modulo.reset();
        Settings::clearOverrides();
        Clock::reset();
    }

    void dispositivo(const QString &id, int usuario, int copia, const QVariant &placa, const QVariant &conductor)
    {
        db.execute(QStringLiteral("INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, CONDUCTOR, COPIA) "
                                  "VALUES (:u, :id, :id, :p, :c, :k)"),
                   {{"u", usuario}, {"id", id}, {"p", placa}, {"c", conductor}, {"k", copia}});
    }

    // A morning out and back with a 30-minute stop, on a line of the device's own.
    void jornada(const QString &id, double lon)
    {
        const struct {
            int h, m;
            double vel, lat, rec;
        } tramas[] = {{8, 0, 0, -12.050, 100.0}, {8, 10, 40, -12.060, 106.5}, {8, 20, 35, -12.070, 113.0},
                      {8, 30, 0, -12.080, 119.5}, {9, 0, 0, -12.080, 119.5},  {9, 10, 45, -12.065, 126.0},
                      {9, 20, 30, -12.050, 132.5}};
        for (const auto &t : tramas)
            db.execute(QStringLiteral("INSERT INTO historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, "
                                      "RECORRIDO) VALUES (:id, :f, :la, :lo, :v, :e, :r)"),
                       {{"id", id}, {"f", en(t.h, t.m)}, {"la", t.lat}, {"lo", lon}, {"v", t.vel},
                        {"e", kEncendido}, {"r", t.rec}});
    }

    // Every field of every row of the trip table, as text.
    QStringList tabla() const
    {
        QStringList filas;
        MemTable *t = modulo->MT_rep_recorrido;
        for (t->first(); !t->eof(); t->next()) {
            QStringList f;
            for (const Field *c : t->fields()) {
                const QVariant v = c->value();
                f << (v.isNull()                              ? QStringLiteral("<null>")
                      : v.typeId() == QMetaType::QByteArray   ? QString::fromLatin1(v.toByteArray().toHex())
                      : v.typeId() == QMetaType::QDateTime    ? v.toDateTime().toString(Qt::ISODateWithMs)
                                                              : v.toString());
            }
            filas << f.join(QLatin1Char('|'));
        }
        return filas;
    }

    // Plate and driver of every header row, in order.
    QStringList cabeceras() const
    {
        QStringList out;
        MemTable *t = modulo->MT_rep_recorrido;
        for (t->first(); !t->eof(); t->next())
            if (t->field(QStringLiteral("KMS")).isNull())
                out << t->field(QStringLiteral("INICIO")).asString() + QLatin1Char('|') +
                           t->field(QStringLiteral("PLACA")).asString() + QLatin1Char('|') +
                           t->field(QStringLiteral("CONDUCTOR")).asString();
        return out;
    }

    QTemporaryDir carpeta;
    Connection db{QStringLiteral("it_recorridos_flota")};
    std::unique_ptr<TDat_reportes_recorrido> modulo;
    MemTable lista{QStringLiteral("VT_dispositivos")};
};

using RecorridosFlotaTest = RecorridosFlotaBase;

} // namespace

TEST_F(RecorridosFlotaTest, EachDeviceKeepsItsOwnRowsPlateAndDriverInListOrder)
{
    // A shared device: its copy row was written before its master row.
    dispositivo(QStringLiteral("FLT0001"), 901, 1, QStringLiteral("COPIA-1"), QStringLiteral("OTRO"));
    dispositivo(QStringLiteral("FLT0001"), 900, 0, QStringLiteral("AAA-100"), QStringLiteral("ANA PAZ"));
    dispositivo(QStringLiteral("FLT0002"), 900, 0, QStringLiteral("BBB-200"), QVariant());
    dispositivo(QStringLiteral("FLT0004"), 900, 0, QStringLiteral("DDD-400"), QStringLiteral("DIEGO SOTO"));
    // FLT0003 has frames but no device row; FLT0004 a device row but no frames.
    jornada(QStringLiteral("FLT0001"), -77.01);
    jornada(QStringLiteral("FLT0002"), -77.02);
    jornada(QStringLiteral("FLT0003"), -77.03);
    const QStringList ids{QStringLiteral("FLT0002"), QStringLiteral("FLT0001"), QStringLiteral("FLT0003"),
                          QStringLiteral("FLT0004"), QStringLiteral("FLT0001")};
    for (int i = 0; i < ids.size(); ++i)
        lista.appendRecord({ids[i], QStringLiteral("UNIDAD %1").arg(i + 1)});

    RecorridosFlota::Parametros p;
    p.desde = en(0, 0);
    p.hasta = QDateTime(kDia, QTime(23, 59, 59));

    // Each device analysed alone, one after the other, as the trip window does.
    modulo->MT_rep_recorrido->emptyTable();
    for (int i = 0; i < ids.size(); ++i) {
        modulo->consultar_historico(ids[i], p.desde, p.hasta);
        modulo->consulta_recorrido(p.pais, QStringLiteral("UNIDAD %1").arg(i + 1), p.parada, p.tolerancia, 0, true,
                                   true);
    }
    const QStringList uno_a_uno = tabla();

    RecorridosFlota::generar(lista, *modulo, p);
    const QStringList flota = tabla();

    EXPECT_EQ(cabeceras(), (QStringList{QStringLiteral("UNIDAD 1|BBB-200|"), QStringLiteral("UNIDAD 2|AAA-100|ANA PAZ"),
                                        QStringLiteral("UNIDAD 3||"), QStringLiteral("UNIDAD 4|DDD-400|DIEGO SOTO"),
                                        QStringLiteral("UNIDAD 5|AAA-100|ANA PAZ")}));
    // Three devices with a morning each: header, trip, stop, trip; the one without frames a header.
    EXPECT_EQ(flota.size(), 4 * 4 + 1);
    ASSERT_EQ(flota.size(), uno_a_uno.size());
    for (int i = 0; i < flota.size(); ++i)
        EXPECT_EQ(flota[i], uno_a_uno[i]) << "row " << i;

    // A second run over a shorter list reads that list's devices again.
    dispositivo(QStringLiteral("FLT0003"), 900, 0, QStringLiteral("CCC-300"), QStringLiteral("CARLA RUIZ"));
    lista.emptyTable();
    lista.appendRecord({QStringLiteral("FLT0003"), QStringLiteral("UNIDAD 3")});
    RecorridosFlota::generar(lista, *modulo, p);
    EXPECT_EQ(cabeceras(), QStringList{QStringLiteral("UNIDAD 3|CCC-300|CARLA RUIZ")});
}
