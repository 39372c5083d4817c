/*
 * Sets up data for tests and benchmarks: one function starts a program object over a newly created
 * database, the other fills a device's history with rows computed by the server.
 */
#include "HistorialSintetico.h"

#include "Da_conexion.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "base/Settings.h"
#include "dataset/Connection.h"

namespace sesion {

// Returns null if the test environment is unavailable or creating the database reports an error.
// The modules and database name are set before iniciar() is called. The four geocoding addresses
// are then overridden with empty values.
std::unique_ptr<Programa> programaSobreBase(const QString &base, unsigned modulos)
{
    if (!TestEnv::available() || !TestDatabase::create(base, false).isEmpty())
        return nullptr;
    auto p = std::make_unique<Programa>();
    p->modulos = modulos;
    p->baseDatos = base + QStringLiteral("_derozezed");
    p->iniciar(true);
    Dat_conexion->DI_zavuzuzir->setServer(TestEnv::value(QStringLiteral("DB_HOST")));
    for (const char *k : {"geocodificacion/geocoder1_url", "geocodificacion/geocoder2_url",
                          "geocodificacion/nominatim_url", "geocodificacion/cruce_url"})
        Settings::setOverride(QString::fromLatin1(k), QString());
    return p;
}

// Returns false, writing nothing, when the device already has `filas` rows, even if `desde` or
// `rumbo` differ; true means it was rebuilt. Rows are 10 seconds apart in cycles of 180: 90 moving
// at speed 40, 90 stopped. Odd cycles retrace the latitude. Row 91 has stopped at latitude
// -11.991; row 181, 30 minutes after the first, starts back from there with longitude -76.9999.
bool historialDeCiclos(Connection &db, const QString &id, const QDateTime &desde, int filas, int rumbo)
{
    if (db.scalar(QStringLiteral("select count(*) from historial where ID_DISPOSITIVO = :i"), {{"i", id}}).toInt()
        == filas)
        return false;
    // Old rows go first, so a rebuild with another count neither mixes with them nor duplicates
    // the device.
    db.execute(QStringLiteral("delete from historial where ID_DISPOSITIVO = :i"), {{"i", id}});
    db.execute(QStringLiteral("delete from dispositivos where ID = :i"), {{"i", id}});
    db.execute(QStringLiteral("insert into dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL, CONDUCTOR) values "
                              "(1, :i, 'BENCH', 'BEN-001', 'CONDUCTOR')"),
               {{"i", id}});
    // The row count only names the server's sequence table (seq_1_to_N).
    db.execute(QStringLiteral("insert into historial (ID_DISPOSITIVO, FECHA, LAT, LON, VELOCIDAD, ESTADO, SENSOR1, "
                              "DIRECCION, RECORRIDO) select :i, :d + interval (seq - 1) * 10 second, "
                              "-12.0 + if(((seq - 1) div 180) % 2, 90 - least((seq - 1) % 180, 90), "
                              "least((seq - 1) % 180, 90)) * 0.0001, -77.0 + ((seq - 1) div 180) * 0.0001, "
                              "if((seq - 1) % 180 < 90, 40, 0), "
                              "if((seq - 1) % 180 < 90, '000010000000', '000000000000'), 60 - (seq - 1) % 50, :r, "
                              "(seq - 1) * 0.011 from seq_1_to_%1")
                   .arg(filas),
               {{"i", id}, {"d", desde}, {"r", rumbo}});
    return true;
}

} // namespace sesion
