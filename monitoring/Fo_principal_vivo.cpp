// Live feed of the main window: the MQTT connection to the user's topic and the frame handler
// that moves a device's live row and marker.
//
// Frames never nest: a message that arrives while one is being handled (the handler lets
// pending window messages run) waits in a queue and is handled after it, in arrival order.
// Within such a burst every frame's row and marker move as it comes; what only shows the latest
// state (marker labels, the focused device's panel, the last-event line) is done once, when the
// burst ends.
#include "Fo_principal.h"

#include "EstadoConexionVivo.h"

#include "Da_base.h"
#include "Da_iconosPersonalizados.h"
#include "Fo_multimapa.h"
#include "LiveFrame.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/Settings.h"
#include "dRastreo.h"
#include "dTesviCore.h"
#include "dataset/FieldCache.h"
#include "dataset/MemTable.h"
#include "dataset/SqlQuery.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "net/MqttClient.h"
#include "ui/Sound.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTimer>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace {
// Messages waiting while one is handled; beyond this the oldest are dropped.
constexpr size_t kColaMax = 100000;
// Encoded icon bitmaps kept.
constexpr int kPngMax = 256;
// The last-event line is written at most this often: a line that comes sooner is written when
// the time is up (the latest one).
constexpr int kUltimoEventoMs = 50;
// Within a burst each group's icon file is looked at on disk at most this often.
constexpr int kLoteIconosMs = 100;
// The frame handler reads and sets its fields by name for every frame: found once.
FieldCache campos_vivo;
} // namespace

struct TFor_principal::EstadoVivo : public QObject {
    using QObject::QObject;
    std::deque<std::pair<QString, QByteArray>> cola;
    bool atendiendo = false;
    // The caller of the handler lets pending window messages run right after it.
    bool pausaDelLlamador = false;
    qint64 descartadas = 0;
    // Row number of each device ID in VT_registro; a hint checked at every use.
    QHash<QString, int> filas;
    bool filasValidas = false;
    // PNG bytes of the icon bitmaps (by image cache key).
    QHash<qint64, QByteArray> pngs;
    // The last-event line not yet written to its memo: its frame's time and device.
    QDateTime ultimoFecha;
    QString ultimoDispositivo;
    bool ultimoPendiente = false;
    QElapsedTimer ultimaEscritura;
    QTimer *temporizadorUltimo = nullptr;
    // Left for the end of the burst: the markers to label again (device IDs, first-come order)
    // and the focused device's panel.
    std::vector<std::pair<int, QString>> etiquetas;  // row number and device ID
    std::vector<char> conEtiqueta;                    // by row number
    bool panel = false;
    std::optional<TDat_iconosPersonalizados::Lote> lote;
    QElapsedTimer loteDesde;
};

void TFor_principal::construir_vivo()
{
    estado_vivo = new EstadoVivo(this);
    estado_vivo->temporizadorUltimo = new QTimer(estado_vivo);
    estado_vivo->temporizadorUltimo->setSingleShot(true);
    connect(estado_vivo->temporizadorUltimo, &QTimer::timeout, this, &TFor_principal::escribir_ultimo_evento);
    mqtt = new MqttClient(this);
    mqtt->setObjectName(QStringLiteral("mqtt"));
    mqtt->setKeepAlive(30);
    mqtt->setReconnectInterval(1000);
    mqtt->setClientIdProvider(&TFor_principal::MqttMQTTBeforeConnect);
    // The client subscribes to the topic again after every connect, watchdog reconnects included.
    connect(mqtt, &MqttClient::messageReceived, this, &TFor_principal::MqttMQTTPublish);
    connect(mqtt, &MqttClient::errorOccurred, this, &TFor_principal::Wsc_mqttException);
    (new EstadoConexionVivo(mqtt, statusBar(), this))->setObjectName(QStringLiteral("estado_conexion_vivo"));
    connect(this, &TFor_principal::conectarMqtt, this, &TFor_principal::conectar_mqtt);
    connect(this, &TFor_principal::cerrando, this, [this] {
        if (mqtt->isRunning())
            mqtt->disconnectFromBroker(10000);
    });
    connect(this, &TFor_principal::cargarListas, this, &TFor_principal::cargar_alertas_iniciales);

    DataSet *registro = Dat_base->VT_registro;
    auto invalidar = [this] {
        estado_vivo->filasValidas = false;
        // Row numbers left for the burst's end are checked by their ID then.
        estado_vivo->conEtiqueta.clear();
    };
    connect(registro, &DataSet::dataReset, estado_vivo, invalidar);
    connect(registro, &DataSet::rowsInserted, estado_vivo, invalidar);
    connect(registro, &DataSet::rowsRemoved, estado_vivo, invalidar);

    construir_listas();
    construir_comandos();
}

QString TFor_principal::MqttMQTTBeforeConnect()
{
    // Runs on the client's network thread: a generator of its own, freshly seeded.
    return QStringLiteral("zaruruzeza_vyq") + QString::number(QRandomGenerator::securelySeeded().bounded(10000));
}

void TFor_principal::conectar_mqtt()
{
    const QString host = Settings::text(QStringLiteral("mqtt/host"));
    const int puerto = Settings::integer(QStringLiteral("mqtt/port"), 1883);
    mqtt->setBroker(host, puerto);
    if (auto *estado = findChild<EstadoConexionVivo *>(QStringLiteral("estado_conexion_vivo")))
        estado->setServidor(host + QLatin1Char(':') + QString::number(puerto));
    mqtt->setCredentials(Settings::text(QStringLiteral("mqtt/user")), Settings::text(QStringLiteral("mqtt/password")));
    mqtt->setTopic(servercanal + QStringLiteral("/usr/")
                   + QString::number(Dat_base->Q_usuario->field(QStringLiteral("CODIGO")).asInteger()));
    mqtt->connectToBroker();
}

void TFor_principal::Wsc_mqttException(const QString &text)
{
    TesviCore->registrar_error(QStringLiteral("mqtt: "), Exception(text, QStringLiteral("EMqttError")));
}

void TFor_principal::MqttMQTTPublish(const QString &topic, const QByteArray &payload)
{
    EstadoVivo &e = *estado_vivo;
    if (e.cola.size() >= kColaMax) {
        e.cola.pop_front();
        ++tramas_atendidas;
        if (e.descartadas++ == 0)
            TesviCore->registrar_log(QStringLiteral("Fo_principal: cola de tramas llena, se descartan las más antiguas"),
                                     QStringLiteral("tramas"));
    }
    e.cola.emplace_back(topic, payload);
    if (e.atendiendo)
        return;
    e.atendiendo = true;
    e.lote.emplace(Dat_iconosPersonalizados);
    e.loteDesde.start();
    while (!e.cola.empty()) {
        if (e.loteDesde.elapsed() >= kLoteIconosMs) {
            e.lote.reset();
            e.lote.emplace(Dat_iconosPersonalizados);
            e.loteDesde.start();
        }
        const auto [t, p] = std::move(e.cola.front());
        e.cola.pop_front();
        atender_trama(t, p);
        ++tramas_atendidas;
    }
    e.lote.reset();
    e.descartadas = 0;
    e.atendiendo = false;
    fin_de_rafaga();
}

void TFor_principal::fin_de_rafaga()
{
    EstadoVivo &e = *estado_vivo;
    try {
        if (!e.etiquetas.empty()) {
            const std::vector<std::pair<int, QString>> pendientes = std::move(e.etiquetas);
            e.etiquetas.clear();
            for (const auto &pendiente : pendientes)
                if (size_t(pendiente.first) < e.conEtiqueta.size())
                    e.conEtiqueta[size_t(pendiente.first)] = 0;
            MemTable &r = *Dat_base->VT_registro;
            const int fila = r.recNo();
            Field &campoId = campos_vivo.field(r, "ID");
            map->beginUpdate();
            try {
                for (const auto &[n, id] : pendientes) {
                    const bool aqui = n >= 1 && n <= r.recordCount() && (r.setRecNo(n), campoId.asString() == id);
                    if (aqui || ubicar_registro(id))
                        if (MapMarker *m = map->shapes()->marker(r.recNo() - 1))
                            m->setPropertyText(QStringLiteral("etiqueta"), etiqueta_dispositivo());
                }
            } catch (...) {
                map->endUpdate();
                throw;
            }
            map->endUpdate();
            if (fila >= 1 && fila <= r.recordCount())
                r.setRecNo(fila);
        }
    } catch (const std::exception &ex) {
        TesviCore->registrar_error_debug(QStringLiteral("Fo_principal.gprs"), ex);
    }
    if (e.panel) {
        e.panel = false;
        actualizar_panel_dispositivo();
    }
    pedir_ultimo_evento();
}

void TFor_principal::pedir_ultimo_evento()
{
    EstadoVivo &e = *estado_vivo;
    if (!e.ultimoPendiente)
        return;
    if (!e.ultimaEscritura.isValid() || e.ultimaEscritura.elapsed() >= kUltimoEventoMs)
        escribir_ultimo_evento();
    else if (!e.temporizadorUltimo->isActive())
        e.temporizadorUltimo->start(int(kUltimoEventoMs - e.ultimaEscritura.elapsed()));
}

void TFor_principal::escribir_ultimo_evento()
{
    EstadoVivo &e = *estado_vivo;
    e.temporizadorUltimo->stop();
    if (!e.ultimoPendiente)
        return;
    e.ultimoPendiente = false;
    e.ultimaEscritura.start();
    me_ultimo_evento->setPlainText(LiveFrame::lastEventLine(e.ultimoFecha, e.ultimoDispositivo));
}

void TFor_principal::atender_trama(const QString &topic, const QByteArray &payload)
{
    try {
        if (topic.trimmed().isEmpty() || filtrando)
            return;
        QStringList valores;
        QString motivo;
        if (!LiveFrame::splitPayload(payload, valores, &motivo)) {
            TesviCore->registrar_log(QStringLiteral("Fo_principal.gprs: ") + motivo, QStringLiteral("tramas"));
            return;
        }
        estado_vivo->pausaDelLlamador = true;
        gprs(valores);
        QCoreApplication::processEvents();
    } catch (const std::exception &ex) {
        TesviCore->registrar_error_debug(QStringLiteral("Mqtt_MqttMQTTPublish:"), ex);
    }
}

bool TFor_principal::ubicar_registro(const QString &id)
{
    MemTable &r = *Dat_base->VT_registro;
    if (!r.active() || r.isEmpty())
        return false;
    EstadoVivo &e = *estado_vivo;
    Field &campoId = r.field(QStringLiteral("ID"));
    auto en = [&](int n) {
        if (n < 1 || n > r.recordCount())
            return false;
        r.setRecNo(n);
        return campoId.asString() == id;
    };
    if (e.filasValidas) {
        const auto it = e.filas.constFind(id);
        if (it != e.filas.constEnd() && en(*it))
            return true;
    }
    e.filas.clear();
    for (r.first(); !r.eof(); r.next()) {
        const QString clave = campoId.asString();
        if (!e.filas.contains(clave))
            e.filas.insert(clave, r.recNo());
    }
    e.filasValidas = true;
    const auto it = e.filas.constFind(id);
    return it != e.filas.constEnd() && en(*it);
}

QByteArray TFor_principal::icono_png(const QImage &bitmap)
{
    if (bitmap.isNull())
        return {};
    QHash<qint64, QByteArray> &cache = estado_vivo->pngs;
    const auto it = cache.constFind(bitmap.cacheKey());
    if (it != cache.constEnd())
        return *it;
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    bitmap.save(&buf, "PNG");
    if (cache.size() >= kPngMax)
        cache.clear();
    cache.insert(bitmap.cacheKey(), png);
    return png;
}

void TFor_principal::mover_multimapa(const QString &id, double lat, double lon, int rumbo)
{
    // Runs inside the live row's edit: its own errors never keep the row from being posted.
    try {
        if (!For_mutimapa || !For_mutimapa->multicapa)
            return;
        MemTable &mm = *Dat_base->MT_multimapa;
        if (mm.active() && mm.locate(QStringLiteral("ID"), id))
            For_mutimapa->posicion(lat, lon, id, 0, rumbo);
    } catch (const std::exception &e) {
        TesviCore->registrar_error_debug(QStringLiteral("Fo_principal.gprs multimapa"), e);
    }
}

void TFor_principal::gprs(const QStringList &list)
{
    const bool pausar = !std::exchange(estado_vivo->pausaDelLlamador, false);
    try {
        const LiveFrame::Parsed p = LiveFrame::parse(list);
        if (p.geofence) {
            VT_geocercas->insert();
            VT_geocercas->field(QStringLiteral("EVENTO")).setValue(p.geofence->text);
            VT_geocercas->post();
            if (CB_voz->isChecked())
                TesviCore->decir(p.geofence->speech);
        }
        if (p.outcome == LiveFrame::Outcome::Invalid)
            TesviCore->registrar_log(QStringLiteral("Fo_principal.gprs: ") + p.reason, QStringLiteral("tramas"));
        if (!p.hasFrame())
            return;
        const LiveFrame::Frame &f = p.frame;

        // Position beep.
        if (f.speed > 0 && accion(QStringLiteral("Beepdeposicin1"))->isChecked() && !reproducirSonidoAlerta(f.eventName))
            Sound::sink().beep();

        // The device grid follows VT_registro through its clone: one post signals it once, so
        // its repaints are not suspended here (that would reset the whole grid for every frame).
        if (!ubicar_registro(f.id))
            return;
        MemTable &r = *Dat_base->VT_registro;
        const int fila = r.recNo();
        const QDateTime guardada = campos_vivo.field(r, "U_FECHA").asDateTime();
        const double velocidadAnterior = campos_vivo.field(r, "U_VELOCIDAD").asFloat();
        const QVariant alarmaGeocerca = campos_vivo.field(r, "ALARMA_GEOCERCA").value();
        const QString dispositivo = campos_vivo.field(r, "DISPOSITIVO").asString();
        if (LiveFrame::isOlder(guardada, f.time))
            return;

        LiveFrame::Position pos;
        QString icono;
        double angulo = 0;
        r.edit();
        try {
            pos = LiveFrame::position(f, campos_vivo.field(r, "U_LAT").asFloat(),
                                      campos_vivo.field(r, "U_LON").asFloat(), velocidadAnterior);
            if (!pos.noFix) {
                campos_vivo.field(r, "U_LAT").setValue(pos.lat);
                campos_vivo.field(r, "U_LON").setValue(pos.lon);
                campos_vivo.field(r, "U_VELOCIDAD").setValue(pos.speed);
            }
            campos_vivo.field(r, "GPS").setValue(pos.noFix);
            campos_vivo.field(r, "U_ESTADO").setValue(f.status);
            campos_vivo.field(r, "U_SENSOR1").setValue(f.sensor1);
            campos_vivo.field(r, "U_SENSOR2").setValue(f.sensor2);
            campos_vivo.field(r, "U_VB").setValue(f.batteryVoltage);
            campos_vivo.field(r, "U_VD").setValue(f.supplyVoltage);
            campos_vivo.field(r, "U_FECHA").setValue(f.time);
            campos_vivo.field(r, "DORMIDO").setValue(f.sleeping);
            campos_vivo.field(r, "U_DIR").setValue(f.course);

            QImage bitmap;
            icono = icono_fila(angulo, &bitmap);
            if (!bitmap.isNull())
                campos_vivo.field(r, "ICONO").setValue(icono_png(bitmap));
            campos_vivo.field(r, "ALARMA_GEOCERCA").setValue(alarmaGeocerca);

            const LiveFrame::Waiting espera =
                LiveFrame::waiting(campos_vivo.field(r, "TESPERA").asInteger(),
                                   campos_vivo.field(r, "INTERVALO").asInteger(), pos.speed, guardada, f.time);
            campos_vivo.field(r, "TESPERA").setValue(espera.minutes);
            mover_multimapa(f.id, pos.lat, pos.lon, f.course);
            Dat_base->postear_registro(espera.exhausted);
        } catch (...) {
            if (r.state() == DataSetState::Edit)
                r.cancel();
            throw;
        }

        agregar_alerta_evento(f.alertFlag, f.eventName);
        // Writing the memo costs more than the rest of the frame: only the latest line is
        // written, at most every kUltimoEventoMs.
        EstadoVivo &e = *estado_vivo;
        e.ultimoFecha = f.time;
        e.ultimoDispositivo = dispositivo;
        e.ultimoPendiente = true;
        pedir_ultimo_evento();
        registrar_marcacion(f.id, f.time);
        if (f.id == id_celda)
            me_info_dispositivo->setPlainText(texto_info(dispositivo, f.time, pos.speed, f.batteryVoltage,
                                                         f.supplyVoltage));
        if (e.atendiendo)
            e.panel = true;
        else
            actualizar_panel_dispositivo();

        // Marker: the row's number gives it. The lists and panels above may have moved the
        // cursor, so the row is taken again by its number.
        r.setRecNo(fila);
        map->beginUpdate();
        try {
            if (MapMarker *m = map->shapes()->marker(fila - 1)) {
                m->moveWithHeading({pos.lat, pos.lon});
                m->setWaitAnimation(true);
                m->setIconFile(icono);
                m->setAngle(grupos ? 0 : campos_vivo.field(r, "U_DIR").asInteger());
                // The label shows the row as it stands: within a burst, once at its end.
                if (!e.atendiendo)
                    m->setPropertyText(QStringLiteral("etiqueta"), etiqueta_dispositivo());
                else {
                    if (e.conEtiqueta.size() <= size_t(fila))
                        e.conEtiqueta.resize(size_t(r.recordCount()) + 1, 0);
                    if (!e.conEtiqueta[size_t(fila)]) {
                        e.conEtiqueta[size_t(fila)] = 1;
                        e.etiquetas.emplace_back(fila, f.id);
                    }
                }
                m->bringToFront();
            }
        } catch (...) {
            map->endUpdate();
            throw;
        }
        map->endUpdate();

        if (!campos_vivo.field(r, "VISUALIZAR").asBoolean())
            return;

        // Follow mode.
        if (f.id == id_seguimiento && cxCBmodo->currentIndex() == 1) {
            map->setCenter(pos.lat, pos.lon);
            if (CB_voz->isChecked()) {
                try {
                    const LiveFrame::FollowNotice aviso = LiveFrame::followNotice(f.eventName, pos.speed, velocidadAnterior);
                    QString cruce;
                    if (aviso == LiveFrame::FollowNotice::Moving || aviso == LiveFrame::FollowNotice::Parked)
                        cruce = Rastreo->buscar_cruce_osm(Numbers::general(pos.lat), Numbers::general(pos.lon),
                                                          Settings::text(QStringLiteral("geocodificacion/usuario_cruce")));
                    if (aviso != LiveFrame::FollowNotice::None)
                        TesviCore->decir(LiveFrame::followSpeech(aviso, f.eventName, dispositivo, pos.speed, f.time, cruce));
                } catch (const std::exception &) {
                    return;
                }
            }
        }
        if (pausar)
            QCoreApplication::processEvents();
    } catch (const std::exception &e) {
        TesviCore->registrar_error_debug(QStringLiteral("Fo_principal.gprs"), e);
    }
}
