// Handlers of the main data module's datasets, and the filling of the live device rows.
#include "Da_base.h"

#include "Da_base_reglas.h"
#include "Da_base_registro.h"
#include "base/Clock.h"
#include "base/Errors.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/FieldCache.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"

#include <unordered_map>
#include <utility>

namespace {
// The live rows' events run for every frame and every painted row: fields are found by name once.
Field &campo_de(DataSet &ds, const char *campo)
{
    // Keyed by the dataset's address, with one FieldCache for each dataset. operator[] creates an
    // empty one on the first request, and entries are not removed here.
    static std::unordered_map<const DataSet *, FieldCache> cache;
    return cache[&ds].field(ds, campo);
}
QString texto(DataSet &ds, const char *campo) { return campo_de(ds, campo).asString(); }
double numero(DataSet &ds, const char *campo) { return campo_de(ds, campo).asFloat(); }
void poner(DataSet &ds, const char *campo, const QVariant &valor) { campo_de(ds, campo).setValue(valor); }
} // namespace

// Connects the module's datasets to their handlers. Each dataset pointer is dereferenced here, so
// the datasets must be created first. The lambdas capture this, so the module must live as long as
// the datasets can fire events.
void TDat_base::enlazar_eventos()
{
    VT_registro->beforePost = [this](DataSet &d) { VT_registroBeforePost(d); };
    VT_dispositivos->onCalcFields = [this](DataSet &d) { VT_dispositivosCalcFields(d); };
    Q_usuario->afterOpen = [this](DataSet &d) { Q_usuarioAfterOpen(d); };
    Q_dispositivos->onCalcFields = [this](DataSet &d) { Q_dispositivosCalcFields(d); };
    Q_alertas_dispositivo->onCalcFields = [this](DataSet &d) { Q_alertas_dispositivoCalcFields(d); };
    Q_infracciones->onCalcFields = [this](DataSet &d) { Q_infraccionesCalcFields(d); };
    Q_continf->onCalcFields = [this](DataSet &d) { Q_continfCalcFields(d); };
    Q_jornadas->onCalcFields = [this](DataSet &d) { Q_jornadasCalcFields(d); };
    Q_rep_kms_total->onCalcFields = [this](DataSet &d) { Q_rep_kms_totalCalcFields(d); };
    Q_rep_candados->onCalcFields = [this](DataSet &d) { Q_rep_candadosCalcFields(d); };
    Q_odometro->onCalcFields = [this](DataSet &d) { Q_odometroCalcFields(d); };
    Q_ruta->onCalcFields = [this](DataSet &d) { Q_rutaCalcFields(d); };
    Q_stPinteres->onCalcFields = [this](DataSet &d) { Q_stPinteresCalcFields(d); };
    Q_mantenimientosActualizados->onCalcFields = [this](DataSet &d) { Q_mantenimientosActualizadosCalcFields(d); };
    Q_grupos->onNewRecord = [this](DataSet &d) { Q_gruposNewRecord(d); };
    Q_grupos->afterPost = [this](DataSet &d) { Q_gruposAfterPost(d); };
    Q_p_interes->onNewRecord = [this](DataSet &d) { Q_p_interesNewRecord(d); };
    Q_p_interes->afterPost = [this](DataSet &d) { Q_p_interesAfterPost(d); };
    // The field that takes the user's code is passed by name, so one handler serves datasets that
    // spell it differently, such as USUARIO in Q_usuarios_kml.
    Q_geocercas->onNewRecord = [this](DataSet &d) { Q_usuarioCodigoNewRecord(d, QStringLiteral("usuario")); };
    Q_puertos->onNewRecord = [this](DataSet &d) { Q_usuarioCodigoNewRecord(d, QStringLiteral("usuario")); };
    Q_clientes->onNewRecord = [this](DataSet &d) { Q_usuarioCodigoNewRecord(d, QStringLiteral("usuario")); };
    Q_vehiculos->onNewRecord = [this](DataSet &d) { Q_usuarioCodigoNewRecord(d, QStringLiteral("usuario")); };
    Q_conductores->onNewRecord = [this](DataSet &d) { Q_usuarioCodigoNewRecord(d, QStringLiteral("usuario")); };
    Q_usuarios_kml->onNewRecord = [this](DataSet &d) { Q_usuarioCodigoNewRecord(d, QStringLiteral("USUARIO")); };
    Q_reg_veh->onNewRecord = [this](DataSet &d) { Q_reg_vehNewRecord(d); };
    // Shares the handler of Q_reg_veh because its new rows also take their registro from the
    // current row of Q_candados.
    Q_reg_con->onNewRecord = [this](DataSet &d) { Q_reg_vehNewRecord(d); };
    Q_actividadVehiculo->onNewRecord = [this](DataSet &d) { Q_actividadVehiculoNewRecord(d); };
    Q_actividadVehiculo->beforePost = [this](DataSet &d) { Q_actividadVehiculoBeforePost(d); };
    Q_documentosVehiculo->beforePost = [this](DataSet &d) { Q_documentosVehiculoBeforePost(d); };
    MT_alertaSonido->afterPost = [this](DataSet &d) { MT_alertaSonidoAfterPost(d); };
    MT_alertaSonido->afterDelete = [this](DataSet &d) { MT_alertaSonidoAfterDelete(d); };
}

// --- live device rows ---------------------------------------------------------------------------

void TDat_base::VT_registroBeforePost(DataSet &ds)
{
    // The flag belongs to the one post of the frame that set it.
    const bool espera = std::exchange(espera_agotada, false);
    // An error in the rules is caught and logged, so it does not by itself stop the frame's row
    // from being posted.
    try {
        // The GPS field goes in as the rule's sin_gps argument: true means there is no fix. With
        // espera false, a row with GPS true gets COLOR_CELESTE whatever its status text says.
        const int color = ReglasBase::color_registro(espera, campo_de(ds, "GPS").asBoolean(),
                                                     numero(ds, "U_LAT"), numero(ds, "U_LON"), texto(ds, "U_ESTADO"),
                                                     campo_de(ds, "TIPO").asInteger());
        poner(ds, "ENCENDIDO", color);
        // When the wait has run out the row keeps the FILTRO it had. Otherwise the two texts are
        // joined with nothing between them, so "CAMION 7" and "SIN AGRUPAR" give "CAMION 7SIN
        // AGRUPAR".
        if (ReglasBase::actualiza_filtro(espera))
            poner(ds, "FILTRO", texto(ds, "DISPOSITIVO") + texto(ds, "GRUPO"));
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("VT_registroBeforePost"), e);
    }
}

// Posts the live row and tells VT_registroBeforePost whether the wait ran out. The event receives
// only the dataset, so the value travels in the member espera_agotada, which the handler reads and
// resets in one step.
void TDat_base::postear_registro(bool espera)
{
    espera_agotada = espera;
    try {
        VT_registro->post();
    } catch (...) {
        // A post can fail before the handler has taken the flag. Left set, it would turn the next
        // frame's row orange and keep its FILTRO from being rewritten.
        espera_agotada = false;
        throw;
    }
    // Covers a post that returns without having run the event.
    espera_agotada = false;
}

// Derives ignition first and movement from it. With status "000010" the fifth character is '1', so
// a speed of 0 gives IDLE and 40 gives MOVIMIENTO. With "000000" the result is APAGADO at any
// speed.
void TDat_base::VT_dispositivosCalcFields(DataSet &ds)
{
    const bool acc = ReglasBase::estado_acc(texto(ds, "U_ESTADO"));
    poner(ds, "ESTADOACC", acc);
    poner(ds, "ESTADOMOV", ReglasBase::estado_mov(acc, numero(ds, "U_VELOCIDAD")));
}

// Builds the row in a batch of one with LectorRegistro, then copies it field by field into the
// current record of VT_registro. It neither starts an edit nor posts. It returns the names of the
// fields that failed, and a name can appear twice if both the fill and the copy fail for it.
QStringList TDat_base::llenar_registro_dispositivo()
{
    QStringList vacios;
    LectorRegistro lector(*this);
    RowBatch fila(*VT_registro);
    fila.addRow();
    lector.llenar(fila, vacios);
    // Read back from the batch after the fill, so the log lines below carry the trimmed ID.
    const QString id = fila.value(lector.columna("ID")).toString();
    // campos() and columnas() run in parallel: index i is the same field in the dataset and in the
    // batch.
    for (size_t i = 0; i < lector.campos().size(); ++i) {
        Field *f = lector.campos()[i];
        try {
            f->setValue(fila.value(lector.columnas()[i]));
        } catch (const std::exception &e) {
            vacios << f->name();
            if (TesviCore)
                TesviCore->registrar_error(QStringLiteral("llenar_registro_dispositivo %1 %2").arg(id, f->name()), e);
            // A value the field refuses is replaced by null. If even that fails the error is
            // dropped, because the first one is already logged and the remaining fields must still
            // be filled.
            try {
                f->clear();
            } catch (const std::exception &) {
            }
        }
    }
    return vacios;
}

// --- user -----------------------------------------------------------------------------------------

void TDat_base::Q_usuarioAfterOpen(DataSet &ds)
{
    // With no user row both values are emptied, so nothing from an earlier user stays behind.
    if (ds.isEmpty()) {
        pais.clear();
        usuario.clear();
        return;
    }
    pais = texto(ds, "PAIS");
    usuario = texto(ds, "USUARIO");
}

void TDat_base::Q_usuarioCodigoNewRecord(DataSet &ds, const QString &campo)
{
    // Copies the code from the current row of Q_usuario, so that dataset has to be on the
    // signed-in user when a row is added.
    ds.field(campo).setValue(Q_usuario->field(QStringLiteral("CODIGO")).value());
}

// --- calculated fields ----------------------------------------------------------------------------

void TDat_base::Q_dispositivosCalcFields(DataSet &ds)
{
    poner(ds, "NDISPOSITIVO", texto(ds, "DESCRIPCION") + QLatin1Char(' ') + texto(ds, "ID_MAIL"));
    poner(ds, "ASIG_ESTADO", ReglasBase::asig_estado(numero(ds, "UVEL")));
}

void TDat_base::Q_alertas_dispositivoCalcFields(DataSet &ds)
{
    poner(ds, "NTIPO", ReglasBase::nombre_tipo_alerta(ds.field(QStringLiteral("TIPO")).asInteger()));
    QString direccion;
    // Only the address cache is asked here. Without Rastreo, or when the position is not cached,
    // GEOCODE is left as empty text.
    if (Rastreo && !Rastreo->GeoCache_Get(TRastreo::GeoKey(numero(ds, "LAT"), numero(ds, "LON")), direccion))
        direccion.clear();
    poner(ds, "GEOCODE", direccion);
}

void TDat_base::Q_infraccionesCalcFields(DataSet &ds)
{
    poner(ds, "CALIFICACION", ReglasBase::calificacion_infracciones(ds.field(QStringLiteral("INFRACCIONES")).asLargeInt()));
}

void TDat_base::Q_continfCalcFields(DataSet &ds)
{
    // The weight of the alert comes from MT_calificacion. Three infractions with a PUNTAJE of 2.5
    // score 7.5, and an alert missing from the table scores 0.
    const QVariant puntaje =
        MT_calificacion->lookup(QStringLiteral("INFRACCION"), texto(ds, "ALERTA"), QStringLiteral("PUNTAJE"));
    poner(ds, "CALIFICACION", puntaje.isNull() ? 0.0 : numero(ds, "INFRACCION") * puntaje.toDouble());
}

void TDat_base::Q_jornadasCalcFields(DataSet &ds)
{
    try {
        poner(ds, "CONSUMO", ReglasBase::consumo(numero(ds, "kms"), numero(ds, "RENDIMIENTO_GALON")));
        const Field &fin = ds.field(QStringLiteral("fin_jornada"));
        const QDateTime inicio = ds.field(QStringLiteral("inicio_jornada")).asDateTime();
        // A shift without an end leaves TIEMPO untouched. QTime holds less than a day, so whole
        // days are taken off first: 26 hours are 93600 seconds, the remainder is 7200 and the
        // field shows 02:00:00.
        if (!fin.isNull())
            poner(ds, "TIEMPO", QTime(0, 0).addSecs(int(inicio.secsTo(fin.asDateTime()) % 86400)));
        // Only AVL08 devices without a driver on the row cost an extra query, which looks the
        // driver up in the RFID data.
        if (texto(ds, "CONDUCTOR").isEmpty() && texto(ds, "TIPO") == QLatin1String("AVL08")) {
            // Closed before its parameters change, so that open() runs the query again for this
            // shift instead of keeping the previous row's result.
            Q_rfid_conductor->close();
            Q_rfid_conductor->param(QStringLiteral("id")).setValue(texto(ds, "id"));
            // The search begins 300 seconds before the shift: for a start at 08:00 it covers from
            // 07:55. A shift still open is searched up to the present moment.
            Q_rfid_conductor->param(QStringLiteral("fec_ini")).setValue(inicio.addSecs(-300));
            Q_rfid_conductor->param(QStringLiteral("fec_fin")).setValue(fin.isNull() ? Clock::now() : fin.asDateTime());
            Q_rfid_conductor->open();
            poner(ds, "CONDUCTOR", Q_rfid_conductor->isEmpty() ? QStringLiteral("-") : texto(*Q_rfid_conductor, "DESC1"));
        }
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("Q_jornadasCalcField"), e);
    }
}

void TDat_base::Q_rep_kms_totalCalcFields(DataSet &ds)
{
    try {
        poner(ds, "CONSUMO", ReglasBase::consumo(numero(ds, "KMS"), numero(ds, "RENDIMIENTO_GALON")));
        // No space is put between the two texts here, unlike in Q_dispositivosCalcFields.
        poner(ds, "NDISPOSITIVO", texto(ds, "DESCRIPCION") + texto(ds, "PLACA"));
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("Q_rep_kms_totalCalcFields"), e);
    }
}

void TDat_base::Q_rep_candadosCalcFields(DataSet &ds)
{
    // Kept with the fetched row by the dataset: runs once per row, never per repaint.
    try {
        // A max_vel other than 0 marks a row that is already worked out, which saves the queries
        // below.
        if (ds.field(QStringLiteral("max_vel")).asFloat() != 0)
            return;
        const qint64 registro = ds.field(QStringLiteral("codigo")).asLargeInt();
        // Runs one of the two detail queries for this registro and joins its rows as lines of
        // name, colon and remark, each ended by a line break. No rows give an empty text.
        auto lista = [registro](SqlQuery *q, const char *nombre) {
            q->close();
            q->param(QStringLiteral("registro")).setValue(registro);
            q->open();
            QString s;
            Field &n = q->field(QString::fromLatin1(nombre));
            Field &obs = q->field(QStringLiteral("observacion"));
            for (q->first(); !q->eof(); q->next())
                s += n.asString() + QLatin1Char(':') + obs.asString() + QStringLiteral("\r\n");
            return s;
        };
        poner(ds, "vehiculos", lista(Q_vehiculo_registro, "vehiculo"));
        poner(ds, "conductores", lista(Q_conductor_registro, "conductor"));
        double kms = 0, max_vel = 0;
        int paradas = 0;
        // Distance, stops and top speed are worked out only for finished records. Any other state
        // leaves kms and paradas as they were.
        if (texto(ds, "estado") == QLatin1String("TERMINADO")) {
            detalle_rep_candados(texto(ds, "id_dispositivo"), ds.field(QStringLiteral("fecha_inicio")).asDateTime(),
                                 ds.field(QStringLiteral("fecha_fin")).asDateTime(), kms, paradas, max_vel);
            poner(ds, "kms", kms);
            poner(ds, "paradas", paradas);
        }
        // Written last, and -1 stands for a top speed of 0, so that the test at the top sees the
        // row as done. If something above throws, max_vel keeps its 0 and a later run tries again.
        poner(ds, "max_vel", max_vel == 0 ? -1.0 : max_vel);
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("Q_rep_candadosCalcFields"), e);
    }
}

void TDat_base::Q_odometroCalcFields(DataSet &ds)
{
    poner(ds, "odo", ReglasBase::odometro_ajustado(numero(ds, "odometro2"), numero(ds, "km_ajuste"), numero(ds, "porc_ajuste")));
}

void TDat_base::Q_rutaCalcFields(DataSet &ds)
{
    try {
        // The full and empty readings come from the module and not from the row, so they must
        // match the device whose history Q_ruta holds.
        poner(ds, "PORC_SENSOR1", ReglasBase::porcentaje_sensor(numero(ds, "SENSOR1"), v_sensor1, v_sensor1_min));
        poner(ds, "PORC_SENSOR2", ReglasBase::porcentaje_sensor(numero(ds, "SENSOR2"), v_sensor2, v_sensor2_min));
        // History rows need a status of exactly 12 characters, while the live rows' ignition rule
        // accepts 6 or more.
        poner(ds, "ENCENDIDO", ReglasBase::encendido_historial(texto(ds, "ESTADO")));
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("Q_rutaCalcFields"), e);
    }
}

void TDat_base::Q_stPinteresCalcFields(DataSet &ds)
{
    poner(ds, "ESTADO", ReglasBase::estado_punto(ds.field(QStringLiteral("visible")).asBoolean()));
}

void TDat_base::Q_mantenimientosActualizadosCalcFields(DataSet &ds)
{
    poner(ds, "dias_faltantes",
          ReglasBase::dias_entre(ds.field(QStringLiteral("fecha_mantenimiento")).asDateTime(), Clock::now()));
    // Turns negative once the odometer has gone at least one whole kilometre past the maintenance
    // point.
    poner(ds, "KM_faltantes", ReglasBase::km_faltantes(numero(ds, "km_evento"), numero(ds, "acumulador_km")));
}

// --- new rows, posts ------------------------------------------------------------------------------

void TDat_base::Q_gruposNewRecord(DataSet &ds) { poner(ds, "usuario", cod_usuario); }

void TDat_base::Q_gruposAfterPost(DataSet &ds)
{
    try {
        // The row is already posted at this point, so a failed reload is logged instead of being
        // reported as a failed post.
        ds.refresh();
    } catch (const std::exception &e) {
        error_debug(QStringLiteral("Q_gruposAfterPost"), e);
    }
}

void TDat_base::Q_p_interesNewRecord(DataSet &ds) { Q_usuarioCodigoNewRecord(ds, QStringLiteral("usuario")); }

void TDat_base::Q_p_interesAfterPost(DataSet &ds)
{
    // Controls already disabled mean that a caller is working on the dataset. The reload is
    // skipped, so its cursor is not disturbed after each post.
    if (ds.controlsDisabled())
        return;
    ds.disableControls();
    try {
        // Taken before the reload and used after it, so the user stays on the row just posted. The
        // controls are disabled meanwhile so that bound views do not follow the cursor.
        const Bookmark b = ds.bookmark();
        ds.refresh();
        ds.gotoBookmark(b);
    } catch (...) {
        // Without this a failed reload would leave the controls disabled, and the test at the top
        // would then skip every later refresh.
        ds.enableControls();
        throw;
    }
    ds.enableControls();
}

// Q_candados must be on the parent record when the row is added, because its codigo is what links
// them.
void TDat_base::Q_reg_vehNewRecord(DataSet &ds) { poner(ds, "registro", Q_candados->field(QStringLiteral("codigo")).value()); }

void TDat_base::Q_actividadVehiculoNewRecord(DataSet &ds) { poner(ds, "CUMPLIDO", false); }

void TDat_base::Q_actividadVehiculoBeforePost(DataSet &ds)
{
    // Written on every post, edits included, so the row ends up with the device that is current in
    // VT_dispositivos at that moment.
    poner(ds, "ID_DISPOSITIVO", VT_dispositivos->field(QStringLiteral("ID")).value());
    poner(ds, "USUARIO", Q_usuario->field(QStringLiteral("CODIGO")).value());
}

void TDat_base::Q_documentosVehiculoBeforePost(DataSet &ds)
{
    poner(ds, "ID_DISPOSITIVO", VT_dispositivos->field(QStringLiteral("ID")).value());
    // A new document belongs to the signed-in user and his distributor, so the document register
    // and its alerts list it.
    if (ds.state() == DataSetState::Insert) {
        poner(ds, "usuario", cod_usuario);
        // A distributor code of 0 is stored as -1, and other codes are stored unchanged.
        poner(ds, "distribuidor", cod_distribuidor == 0 ? -1 : cod_distribuidor);
    }
}

// Runs for each posted row, so adding ten sounds one by one calls guardar_sonidos() ten times.
void TDat_base::MT_alertaSonidoAfterPost(DataSet &) { guardar_sonidos(); }

void TDat_base::MT_alertaSonidoAfterDelete(DataSet &) { guardar_sonidos(); }
