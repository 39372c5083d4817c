#pragma once
// A signed-in main window against the sandbox with the multimap, follow-link, map-tool, photo,
// waiting-time and command-log launchers registered (the launcher helpers of SesionCercas.h),
// the live feed subscribed to the sandbox broker, and a blocking publisher for live frames.
#include "Lanzadores_mapas.h"
#include "SesionCercas.h"
#include "base/Settings.h"
#include "dataset/MemTable.h"
#include "net/MqttClient.h"

#include <QAction>
#include <QElapsedTimer>
#include <QThread>
#include <QTreeView>

#include <mosquitto.h>

namespace mapas {

using namespace sesion;

// Runs the event loop until `listo` holds or `ms` pass.
inline bool esperar(const std::function<bool()> &listo, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!listo()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// A blocking publisher on the sandbox broker, as the service's own clients are.
class Publicador {
public:
    Publicador()
    {
        mosquitto_lib_init();
        m_m = mosquitto_new(nullptr, true, nullptr);
        mosquitto_int_option(m_m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        mosquitto_username_pw_set(m_m, TestEnv::value("MQTT_USER").toUtf8().constData(),
                                  TestEnv::value("MQTT_PASSWORD").toUtf8().constData());
        m_ok = mosquitto_connect(m_m, TestEnv::value("MQTT_HOST").toUtf8().constData(), TestEnv::port("MQTT_PORT"), 30)
                   == MOSQ_ERR_SUCCESS
               && mosquitto_loop_start(m_m) == MOSQ_ERR_SUCCESS;
    }
    ~Publicador()
    {
        mosquitto_disconnect(m_m);
        mosquitto_loop_stop(m_m, false);
        mosquitto_destroy(m_m);
    }
    bool ok() const { return m_ok; }
    bool publicar(const QString &topico, const QByteArray &carga)
    {
        return mosquitto_publish(m_m, nullptr, topico.toUtf8().constData(), int(carga.size()), carga.constData(), 0,
                                 false)
               == MOSQ_ERR_SUCCESS;
    }

private:
    mosquitto *m_m = nullptr;
    bool m_ok = false;
};

// A live frame of a plain position a minute from now.
inline QByteArray trama(const QString &id, double lat, double lon, int rumbo)
{
    const QString fecha = QDateTime::currentDateTime().addSecs(60).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    return QStringList{QStringLiteral("POSICION"), id, QStringLiteral("35"), QString::number(lat, 'f', 6),
                       QString::number(lon, 'f', 6), QStringLiteral("30"), QString::number(rumbo), fecha,
                       QStringLiteral("0"), QStringLiteral("12.6"), QStringLiteral("4.1"), QStringLiteral("x"),
                       QStringLiteral("000010000000"), QStringLiteral("1.5"), QStringLiteral("2.5"), QStringLiteral("0")}
        .join(QLatin1Char(','))
        .toUtf8();
}

// Ctrl-clicks the rows of a grid whose `campo` cell shows one of `textos`.
inline void seleccionar(GridView *g, const QString &campo, const QStringList &textos)
{
    QTreeView *v = g->tableView();
    QApplication::setActiveWindow(g->window());
    const GridColumn *col = g->column(campo);
    ASSERT_NE(col, nullptr);
    for (int fila : g->shownSourceRows()) {
        if (!textos.contains(g->cellText(fila, *col)))
            continue;
        const QModelIndex idx = celda(g, fila, campo);
        v->scrollTo(idx);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, v->visualRect(idx).center());
    }
    QApplication::processEvents();
}

class SesionMapas : public Sesion {
protected:
    int suscripciones = 0;

    void SetUp() override
    {
        Sesion::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        registrar_lanzadores_mapas();
        Settings::setOverride("mqtt/host", TestEnv::value("MQTT_HOST"));
        Settings::setOverride("mqtt/port", TestEnv::port("MQTT_PORT"));
        Settings::setOverride("mqtt/user", TestEnv::value("MQTT_USER"));
        Settings::setOverride("mqtt/password", TestEnv::value("MQTT_PASSWORD"));
        Settings::setOverride("seguimiento/host", "sigue.example.pe");
        Settings::setOverride("seguimiento/host_grupal", "grupo.example.pe");
        QObject::connect(For_principal->mqtt, &MqttClient::subscribed, For_principal, [this] { ++suscripciones; });
    }

    void TearDown() override
    {
        if (For_principal && For_principal->mqtt && For_principal->mqtt->isRunning())
            For_principal->mqtt->disconnectFromBroker(5000);
        Sesion::TearDown();
    }

    // The user's live-feed topic.
    static QString topico(const Usuario &u)
    {
        return For_principal->servercanal + QStringLiteral("/usr/") + QString::number(u.codigo);
    }

    QAction *accion(const char *nombre) const { return For_principal->accion(QString::fromLatin1(nombre)); }

    // Triggers a main-window entry that must be enabled.
    void abrir(const char *nombre)
    {
        QAction *a = accion(nombre);
        ASSERT_NE(a, nullptr) << nombre;
        ASSERT_TRUE(a->isEnabled()) << nombre;
        a->trigger();
        QApplication::processEvents();
    }

    void enfocar(const QString &id) { ASSERT_TRUE(Launcher::main()->enfocar_dispositivo(id)) << id.toStdString(); }
};

} // namespace mapas
