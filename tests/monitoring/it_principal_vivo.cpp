// The real main window against the sandbox: signed in as the demo user, it loads the day's
// alerts and events, follows frames that a test client publishes to the sandbox broker (rows,
// markers, lists, speech and sounds), ignores malformed frames, and sends the device commands
// and reboot SMS to the application-server stand-in with their exact arguments and daily limit.
// The demo data is loaded into the sandbox database when it is not there yet.
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "FakeHttpServer.h"
#include "Fo_principal.h"
#include "ListasAlertas.h"
#include "LiveFrame.h"
#include "RecordingSound.h"
#include "RecordingSpeech.h"
#include "SesionPrincipal.h"
#include "base/Clock.h"
#include "base/Convert.h"
#include "base/Numbers.h"
#include "dataset/MemTable.h"
#include "map/MapShapes.h"
#include "map/MapView.h"
#include "net/MqttClient.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <gtest/gtest.h>

#include <mosquitto.h>

using namespace sesion;

namespace {

// kA is the device that Trama's frames report by default. kB is the bystander: the test's own
// alerts and events are inserted under it, and its row must stay the same while kA's moves.
const QString kA = QStringLiteral("864507031245871");  // CAMION HINO 300 - REPARTO 01
const QString kB = QStringLiteral("864507031245889");  // CAMION HINO 300 - REPARTO 02
const QString kTopico = QStringLiteral("127.0.0.1/usr/4558");

// The lists' date text (the time is left out at midnight).
QString texto(const QDateTime &t) { return Convert::dateTimeToStr(t); }

// One position frame with each value held as text, so a test can put in something that is no
// number, date or known ID. The defaults form a valid frame except for fecha, which is empty and
// must be set by the caller before sending.
struct Trama {
    QString evento = QStringLiteral("POSICION");
    QString id = kA;
    QString codigo = QStringLiteral("35");
    QString lat = QStringLiteral("-12.05");
    QString lon = QStringLiteral("-76.95");
    QString velocidad = QStringLiteral("45");
    QString rumbo = QStringLiteral("120");
    QString fecha;
    QString bandera = QStringLiteral("0");
    // The fifth character is what the tests vary: with a 1 there the marker's label reads
    // ENCENDIDO, and with twelve zeros it reads APAGADO.
    QString estado = QStringLiteral("000010000000");

    // Lists the 16 values in the order the window reads them, counted from 0: latitude is value 3,
    // date value 7, flag value 8, state value 12. The window's log uses the same numbering. The
    // fixed texts come back in the registry: 12.6 in U_VD, 4.1 in U_VB and 2.5 in U_SENSOR2.
    QStringList valores() const
    {
        return {evento, id,   codigo,       lat,    lon,   velocidad, rumbo,                 fecha,
                bandera, QStringLiteral("12.6"), QStringLiteral("4.1"), QStringLiteral("x"), estado,
                QStringLiteral("1.5"), QStringLiteral("2.5"), QStringLiteral("0")};
    }
    // Nothing is quoted or escaped, so a comma inside a field would shift the values after it.
    QByteArray carga() const { return valores().join(QLatin1Char(',')).toUtf8(); }
};

// Every row of VT_registro as text, to see that nothing changed.
QStringList filas()
{
    // Walks the shared dataset itself, not a copy, so its cursor moves during the call. Two
    // results can be compared directly as long as rows and fields keep their order.
    QStringList out;
    DataSet &r = *Dat_base->VT_registro;
    const Bookmark b = r.bookmark();
    for (r.first(); !r.eof(); r.next()) {
        QStringList v;
        for (Field *f : r.fields())
            v << f->asString();
        out << v.join(QLatin1Char('|'));
    }
    // Puts the cursor back where the caller had it. Otherwise the snapshot would leave the dataset
    // at its end, and code holding a reference from registro() would read the wrong row.
    r.gotoBookmark(b);
    return out;
}

// Returns the first row holding the ID as a whole column, or an empty string when there is none.
// The bars around the ID keep it from matching inside a longer number; the second test covers the
// ID in the first column, which has no bar before it.
QString filaDe(const QString &id)
{
    for (const QString &f : filas())
        if (f.contains(QLatin1Char('|') + id + QLatin1Char('|')) || f.startsWith(id + QLatin1Char('|')))
            return f;
    return {};
}

// Fixture for both tests: the signed-in window with recorded speech and sound, a local HTTP server
// for the street crossing and public IP lookups, and a temporary sound folder. Each test must call
// ingresar() itself, because the first one needs its database rows in place before sign-in reads
// them.
class Principal : public SesionPrincipal {
protected:
    Programa &m = *this;
    std::shared_ptr<RecordingSpeech> voz;
    std::shared_ptr<RecordingSound> sonido;
    QTemporaryDir sonidos;
    std::unique_ptr<FakeHttpServer> http;
    TFor_principal *w = nullptr;
    // Stored in each alert row the test inserts, and in one SMS row. The process ID makes it
    // differ between test processes running at once, so the clean-up deletes only this run's rows.
    const QString marca = QStringLiteral("it_principal_vivo %1").arg(QCoreApplication::applicationPid());

    // The flags are set in the constructor because GoogleTest calls SetUp only after construction,
    // so the base class finds them ready.
    Principal()
    {
        demo = true;
        conBroker = true;
    }

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        // The window takes the sounds' folder when it is made.
        voz = RecordingSpeech::install();
        // Both recorders are installed before the base set-up makes the window, so nothing the
        // window says or plays from its start can reach a real device.
        sonido = RecordingSound::install();
        ListasAlertas::setCarpetaSonidos(sonidos.path());
        SesionPrincipal::SetUp();
    }

    void configurar() override
    {
        http = std::make_unique<FakeHttpServer>();
        // The distance is in kilometres: 0.05 becomes the "50m de" that follow mode is expected to
        // speak. The two street names follow it, joined by "Y".
        http->route(QStringLiteral("/findNearestIntersectionOSM"), [](const FakeHttpCall &) {
            return FakeHttpServer::reply(
                200, "<geonames><intersection><street1>Avenida Javier Prado</street1><street2>Avenida La Molina"
                     "</street2><distance>0.05</distance></intersection></geonames>");
        });
        http->route(QStringLiteral("/ip"), [](const FakeHttpCall &) {
            return FakeHttpServer::reply(200, "203.0.113.9", 0, "text/plain");
        });
        Settings::setOverride(QStringLiteral("geocodificacion/cruce_url"), http->baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/usuario_cruce"), QStringLiteral("cuenta_prueba"));
        // The three geocoders get closedUrl() instead of the local server's address, so the spoken
        // street can come only from the crossing lookup above.
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder1_url"), FakeHttpServer::closedUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), FakeHttpServer::closedUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), FakeHttpServer::closedUrl());
        Settings::setOverride(QStringLiteral("servicios/ip_publica"), http->baseUrl() + QStringLiteral("/ip"));
        // These values show up again in the reboot commands: the type 26 key inside the AT+GTRTO
        // text, the type 18 key after "suppress", and the model as TIPO_DISPOSITIVO in the message
        // history.
        Settings::setOverride(QStringLiteral("comandos/clave_tipo26"), QStringLiteral("ab123"));
        Settings::setOverride(QStringLiteral("comandos/modelo_tipo26"), QStringLiteral("GV300"));
        Settings::setOverride(QStringLiteral("comandos/clave_tipo18"), QStringLiteral("123456"));

        // Must happen before ingresar(), since sign-in is what loads this file.
        escribirSonidosUsuario();
        w = For_principal;
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp ended early, so without a sandbox there is
        // nothing here to undo.
        if (!TestEnv::available())
            return;
        // Runs before the base TearDown because it still needs the admin connection, which can be
        // null if the set-up did not get that far.
        if (m.admin)
            m.admin->execute(QStringLiteral("DELETE FROM alertas WHERE OBSERVACION = :m"), {{QStringLiteral("m"), marca}});
        SesionPrincipal::TearDown();
        // The folder and both sinks are set through static calls and would outlive this fixture.
        // The folder is deleted with the sonidos member and the recorders belong to this test, so
        // the next test must not inherit them.
        ListasAlertas::setCarpetaSonidos({});
        Sound::setSink(nullptr);
        Speech::setSink(nullptr);
    }

    // The demo user's alert sounds and colours, in the file sign-in loads.
    void escribirSonidosUsuario()
    {
        // Each row sets up one case of the sound tests: a usable sound, a name without a file, a
        // file the player will refuse, a path in place of a name, an event with its own colour,
        // and an event with neither sound nor colour.
        MemTable t;
        t.addField(QStringLiteral("ALERTA"), FieldType::String, 100);
        t.addField(QStringLiteral("RUTA_SONIDO"), FieldType::String, 400);
        t.addField(QStringLiteral("COLOR_ALERTA"), FieldType::Integer);
        t.open();
        t.appendRecord({QStringLiteral("EXCESO DE VELOCIDAD"), QStringLiteral("alarm_1"), 0});
        t.appendRecord({QStringLiteral("SIN ARCHIVO"), QStringLiteral("basic_9"), 0});
        t.appendRecord({QStringLiteral("FALLA"), QStringLiteral("basic_2"), 0});
        t.appendRecord({QStringLiteral("RUTA AJENA"), QStringLiteral("../../etc/alarm_1"), 0});
        // Colours keep red in the lowest byte, so 0x00FF00 is green, 0x0000FF red and 0x00FFFF
        // yellow. The 0 in the other rows stands for no colour: the event stored that way is
        // expected in white, 0xFFFFFF.
        t.appendRecord({QStringLiteral("PRUEBA EVENTO"), QStringLiteral("medio_1"), 0x00FF00});
        t.appendRecord({QStringLiteral("EVENTO SIN COLOR"), QStringLiteral(""), 0});
        QDir().mkpath(Dat_zaruruzeza->ruta_sonidos);
        // The number in the file name is the demo user's, the same one that ends the topic and
        // filters the alert count.
        t.saveToFile(QDir(Dat_zaruruzeza->ruta_sonidos).filePath(QStringLiteral("4558_sonidos.qerv")));
    }

    // A failed ASSERT in this helper or in the next ones ends only the helper, not the test that
    // called it.
    void ingresar()
    {
        ASSERT_TRUE(ingresarComo(kLoginDemo, kClaveDemo, true)) << dialogos->texts().join(" | ").toStdString();
    }

    // Call this before the first frame is sent. A frame published before the window has subscribed
    // may never reach it, and Emisor would then wait for a count that is not reached.
    void esperarSuscripcion() { ASSERT_TRUE(esperar([&] { return suscripciones > 0; }, 10000)); }

    QString sonidoDe(const QString &archivo) const { return QDir(sonidos.path()).filePath(archivo); }

    // Finds the page by its object name and asks the tab widget for its index, so the order of the
    // tabs does not matter.
    QString tituloAlertas() const
    {
        return w->pc_lateral->tabText(w->pc_lateral->indexOf(w->pc_lateral->findChild<QWidget *>("tab_alertas")));
    }

    // Focuses a device in the grid's dataset and lets the side panel gate the buttons.
    void enfocar(const QString &id)
    {
        // The grid follows the cursor and the side panel follows the grid.
        ASSERT_TRUE(Dat_base->VT_dispositivos->locate(QStringLiteral("ID"), id)) << id.toStdString();
    }

    // Moves the registry's shared cursor to the device and returns the dataset itself, not a copy
    // of the row. A later call for another device changes what an earlier reference reads. It uses
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    DataSet &registro(const QString &id)
    {
        DataSet &r = *Dat_base->VT_registro;
        EXPECT_TRUE(r.locate(QStringLiteral("ID"), id)) << id.toStdString();
        return r;
    }
};

// Publishes frames and waits until the window has taken all of them.
class Emisor {
public:
    explicit Emisor(TFor_principal *w) : m_w(w) {}
    bool ok() const { return m_pub.ok(); }
    bool enviar(const QList<QByteArray> &cargas)
    {
        // The counter is read before publishing, so a frame handled at once is still counted. With
        // 40 frames taken and 3 sent, the wait ends at 43. Dropped frames must count too, or the
        // sections that send bad frames would run into the ten-second limit.
        const int antes = m_w->tramas_atendidas;
        for (const QByteArray &c : cargas)
            if (!m_pub.publicar(kTopico, c))
                return false;
        return esperar([&] { return m_w->tramas_atendidas >= antes + int(cargas.size()); }, 10000);
    }
    bool enviar(const Trama &t) { return enviar(QList<QByteArray>{t.carga()}); }
    // An exact match for a braced list of payloads, so such calls choose this overload instead of
    // converting the braces to a QList or a Trama.
    bool enviar(std::initializer_list<QByteArray> cargas) { return enviar(QList<QByteArray>(cargas)); }

private:
    TFor_principal *m_w;
    Publicador m_pub;
};

// Returns the text of all log files with this label joined together, or an empty string when there
// are none. That suits a check that a message is present, but tells nothing about when it was
// written.
QString ultimoLog(const QString &etiqueta)
{
    // Writes out the pending log lines first; otherwise a message from a moment ago might not be
    // in the file yet.
    TesviCore->vaciar_log();
    QString todo;
    const QDir dir(TesviCore->carpeta_logs());
    for (const QString &n : dir.entryList({etiqueta + QStringLiteral("_*.log")}, QDir::Files)) {
        QFile f(dir.filePath(n));
        if (f.open(QIODevice::ReadOnly))
            todo += QString::fromUtf8(f.readAll());
    }
    return todo;
}

} // namespace

TEST_F(Principal, ListasDelDiaYTramasEnVivo)
{
    // --- today's alerts and events, as sign-in lists them ---------------------------------------
    const QTime reloj = QTime::currentTime();
    // Seconds are left at zero, so the times stored in the database and the texts expected in the
    // lists are whole minutes. The date comes from the application's own clock.
    const QDateTime ahora(Clock::today(), QTime(reloj.hour(), reloj.minute()));
    // Later than anything the demo data holds for today, so they lead the lists.
    QList<QDateTime> horasAlertas;
    // At 10:20 the three alerts get 11:21, 11:22 and 11:23, so number 3 is the newest and must
    // head the list.
    for (int i = 1; i <= 3; ++i) {
        const QDateTime t = ahora.addSecs(3600 + i * 60);
        horasAlertas << t;
        m.insertar(QStringLiteral("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, LAT, LON, VEL, TIPO, OBSERVACION) "
                                  "VALUES (:id, :a, :f, -12.1, -77.0, 0, 1, :m)"),
                   {{QStringLiteral("id"), kB}, {QStringLiteral("a"), QStringLiteral("PRUEBA ALERTA %1").arg(i)},
                    {QStringLiteral("f"), t}, {QStringLiteral("m"), marca}});
    }
    // Two more events than the list holds. Odd numbers get the event with a colour and even ones
    // the event without, so the ten rows that remain are numbers 12 down to 3, alternating.
    for (int i = 1; i <= 12; ++i)
        m.insertar(QStringLiteral("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, LAT, LON, VEL, TIPO, OBSERVACION) "
                                  "VALUES (:id, :a, :f, -12.1, -77.0, 0, 2, :m)"),
                   {{QStringLiteral("id"), kB},
                    {QStringLiteral("a"), i % 2 ? QStringLiteral("PRUEBA EVENTO") : QStringLiteral("EVENTO SIN COLOR")},
                    {QStringLiteral("f"), ahora.addSecs(3600 + i * 60)}, {QStringLiteral("m"), marca}});
    // Counted before sign-in with the same limits as the list: today, this user, type 1. It
    // already includes the three alerts just inserted and serves as a lower bound.
    const int alertasHoy =
        m.admin
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM alertas a JOIN dispositivos d ON a.ID_DISPOSITIVO = d.ID "
                                    "WHERE a.FECHA >= :f AND d.USUARIO = 4558 AND a.TIPO = 1"),
                     {{QStringLiteral("f"), QDateTime(Clock::today(), QTime(0, 0))}})
            .toInt();

    // Sign-in has to come after the inserts, because that is when the two lists are filled.
    ingresar();
    const QString nombreB = registro(kB).field(QStringLiteral("DISPOSITIVO")).asString();
    const QString descripcionB = QStringLiteral("CAMION HINO 300 - REPARTO 02");
    {
        SCOPED_TRACE("initial lists");
        MemTable &al = *w->CD_alertas;
        // Other tests may add alerts of the demo fleet meanwhile: at least the day's count, and
        // the caption counts the list.
        EXPECT_GE(al.recordCount(), alertasHoy);
        EXPECT_EQ(tituloAlertas(), QStringLiteral("ALERTAS(%1)").arg(al.recordCount()));
        // Newest first, every one red.
        al.first();
        // The loop runs from alert 3 to alert 1 while the cursor goes down the list. horasAlertas
        // counts from 0, hence the i - 1.
        for (int i = 3; i >= 1; --i, al.next()) {
            EXPECT_EQ(al.field("ALERTA").asString(), QStringLiteral("PRUEBA ALERTA %1\n%2\nFECHA:%3")
                                                         .arg(i)
                                                         .arg(descripcionB, texto(horasAlertas[i - 1])));
            EXPECT_EQ(al.field("COLOR").asInteger(), 0x0000FF);
            EXPECT_EQ(al.field("ID").asString(), kB);
        }
        // Carries on from the row where the loop above stopped, so the remaining alerts of the day
        // are checked for colour only.
        for (; !al.eof(); al.next())
            EXPECT_EQ(al.field("COLOR").asInteger(), 0x0000FF);
        // The latest ten events of the day, newest first, in the user's colours.
        MemTable &ev = *w->VT_eventos;
        ASSERT_EQ(ev.recordCount(), 10);
        ev.first();
        for (int i = 12; i >= 3; --i, ev.next()) {
            const QString nombre = i % 2 ? QStringLiteral("PRUEBA EVENTO") : QStringLiteral("EVENTO SIN COLOR");
            // Events are laid out differently from alerts: date first, then the event, then the
            // device. Rows loaded at sign-in put the plate after a blank, while rows made from
            // live frames show the device's DISPOSITIVO text.
            EXPECT_EQ(ev.field("ALERTA").asString(),
                      QStringLiteral("%1\n%2\n%3 BXT-517").arg(texto(ahora.addSecs(3600 + i * 60)), nombre, descripcionB));
            EXPECT_EQ(ev.field("COLOR").asInteger(), i % 2 ? 0x00FF00 : 0xFFFFFF);
        }
    }

    esperarSuscripcion();
    Emisor emisor(w);
    ASSERT_TRUE(emisor.ok());
    const int alertas0 = w->CD_alertas->recordCount();
    const QString nombreA = registro(kA).field(QStringLiteral("DISPOSITIVO")).asString();
    // recNo() counts from 1 and the map's markers from 0, so the device in row 1 owns marker 0.
    // The ID check below confirms that the pair really belongs together.
    const int filaA = registro(kA).recNo();
    MapMarker *marcadorA = w->map->shapes()->marker(filaA - 1);
    ASSERT_NE(marcadorA, nullptr);
    ASSERT_EQ(marcadorA->propertyText(QStringLiteral("id")), kA);
    QDateTime t = QDateTime(Clock::today(), QTime::currentTime()).addSecs(60);
    // Frames carry their date as text without milliseconds. Left in, they would make the
    // comparison of U_FECHA with t fail.
    t = t.addMSecs(-t.time().msec());
    // Moves t on by one minute and returns it as text, so each new frame is later than the one
    // before and is not dropped as old. After a call, t holds the date just handed out, and the
    // checks rely on that. With the clock at 10:00:00, the first frame is dated 10:02:00.
    auto siguiente = [&] {
        t = t.addSecs(60);
        return texto(t);
    };

    {
        SCOPED_TRACE("a position moves the device's row and marker, and no other");
        // Taken before the frame is sent and compared afterwards, to show that a frame for kA
        // leaves kB's row alone.
        const QString filaB = filaDe(kB);
        Trama p;
        p.fecha = siguiente();
        ASSERT_TRUE(emisor.enviar(p));
        DataSet &r = registro(kA);
        EXPECT_DOUBLE_EQ(r.field("U_LAT").asFloat(), -12.05);
        EXPECT_DOUBLE_EQ(r.field("U_LON").asFloat(), -76.95);
        EXPECT_DOUBLE_EQ(r.field("U_VELOCIDAD").asFloat(), 45);
        EXPECT_EQ(r.field("U_DIR").asInteger(), 120);
        EXPECT_EQ(r.field("U_FECHA").asDateTime(), t);
        EXPECT_EQ(r.field("U_ESTADO").asString(), "000010000000");
        EXPECT_DOUBLE_EQ(r.field("U_VD").asFloat(), 12.6);
        EXPECT_DOUBLE_EQ(r.field("U_VB").asFloat(), 4.1);
        EXPECT_DOUBLE_EQ(r.field("U_SENSOR2").asFloat(), 2.5);
        // False for a frame that brings a position. The frame with latitude 0 further down turns
        // it true.
        EXPECT_FALSE(r.field("GPS").asBoolean());
        EXPECT_FALSE(r.field("ICONO").asBytes().isEmpty());
        EXPECT_DOUBLE_EQ(marcadorA->position().lat, -12.05);
        EXPECT_DOUBLE_EQ(marcadorA->position().lon, -76.95);
        EXPECT_DOUBLE_EQ(marcadorA->angle(), 120);
        EXPECT_TRUE(marcadorA->propertyText("etiqueta").contains("ESTADO MOTOR: ENCENDIDO$$VELOCIDAD: 45 Kms/H"));
        EXPECT_TRUE(marcadorA->propertyText("etiqueta").startsWith(nombreA + "$$REPORTE: "));
        EXPECT_EQ(w->me_ultimo_evento->toPlainText(), t.toString("HH:mm:ss") + " " + nombreA);
        EXPECT_EQ(filaDe(kB), filaB);
        // The flag decides what a frame adds: 1 an alert, 2 an event, 0 neither. This frame has
        // flag 0, so the lists, the player and the voice stay as they were.
        EXPECT_EQ(w->CD_alertas->recordCount(), alertas0);
        EXPECT_TRUE(sonido->played().isEmpty());
        EXPECT_TRUE(voz->said().isEmpty());
    }
    {
        SCOPED_TRACE("alerts: fixed colours, the user's sound, the SOS fallback");
        struct Caso {
            const char *alerta;
            int color;
            const char *suena;
        };
        // The alert's name fixes its colour here: red for the SOS button, yellow for speeding,
        // white for the others. The user's table holds colour 0 for the last four, and that value
        // never shows.
        const Caso casos[] = {
            {"BOTON SOS", 0x0000FF, "SOS.wav"},                // no sound configured
            {"EXCESO DE VELOCIDAD", 0x00FFFF, "alarm_1.WAV"},  // the user's sound
            {"SIN ARCHIVO", 0xFFFFFF, "SOS.wav"},              // configured, but its file is missing
            {"RUTA AJENA", 0xFFFFFF, "SOS.wav"},               // a path, not a sound name
            {"FALLA", 0xFFFFFF, "SOS.wav"},                    // the player refuses the file
        };
        // The refusal outlives sonido->clear(), which runs at the start of each case: the last one
        // still expects the file to be refused. The refused file is not in played(), so only
        // SOS.wav is listed there.
        sonido->refuse(sonidoDe("basic_2.WAV"));
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.alerta);
            sonido->clear();
            Trama a;
            a.evento = QString::fromLatin1(c.alerta);
            a.bandera = "1";
            a.fecha = siguiente();
            const int antes = w->CD_alertas->recordCount();
            ASSERT_TRUE(emisor.enviar(a));
            MemTable &al = *w->CD_alertas;
            EXPECT_EQ(al.recordCount(), antes + 1);
            EXPECT_EQ(tituloAlertas(), QStringLiteral("ALERTAS(%1)").arg(antes + 1));
            // New alerts go in at the top, so the first row is the one just received.
            al.first();
            EXPECT_EQ(al.field("ALERTA").asString(), a.evento + "\n" + nombreA + "\nFECHA:" + texto(t));
            EXPECT_EQ(al.field("COLOR").asInteger(), c.color);
            EXPECT_EQ(al.field("ID").asString(), kA);
            EXPECT_DOUBLE_EQ(al.field("LATITUD").asFloat(), -12.05);
            EXPECT_EQ(sonido->played(), QStringList{sonidoDe(QString::fromLatin1(c.suena))});
        }
        EXPECT_TRUE(ultimoLog("log").contains(sonidoDe("basic_2.WAV") + " reproducción rechazada"));
        EXPECT_TRUE(voz->said().isEmpty());
        // The temporary folder started empty, and no row of the user's table names basic_1 or
        // medio_3. Finding them shows that the files written there are more than the ones this
        // user needs.
        for (const char *n : {"SOS.wav", "alarm_1.WAV", "basic_1.WAV", "medio_3.WAV"})
            EXPECT_TRUE(Sound::isWav(sonidoDe(QString::fromLatin1(n)))) << n;
    }
    {
        SCOPED_TRACE("events: the user's colour and sound, ten rows at most, flag 0 adds nothing");
        sonido->clear();
        const int eventos = w->VT_eventos->recordCount();
        const int alertas = w->CD_alertas->recordCount();
        Trama e;
        e.evento = "PRUEBA EVENTO";
        e.bandera = "2";
        e.fecha = siguiente();
        Trama sinColor = e;
        sinColor.evento = "EVENTO SIN COLOR";
        sinColor.fecha = siguiente();
        // Kept because the next call to siguiente() moves t on again for the frame with flag 0.
        const QDateTime tSinColor = t;
        Trama nada = e;
        nada.bandera = "0";
        nada.fecha = siguiente();
        ASSERT_TRUE(emisor.enviar({e.carga(), sinColor.carga(), nada.carga()}));
        MemTable &ev = *w->VT_eventos;
        // With ten rows already listed, two more leave ten: min(10 + 2, 10). The oldest ones make
        // room for them.
        EXPECT_EQ(ev.recordCount(), std::min(eventos + 2, 10));
        ev.first();
        EXPECT_EQ(ev.field("ALERTA").asString(), texto(tSinColor) + "\nEVENTO SIN COLOR\n" + nombreA);
        EXPECT_EQ(ev.field("COLOR").asInteger(), 0xFFFFFF);
        ev.next();
        EXPECT_EQ(ev.field("ALERTA").asString(), texto(tSinColor.addSecs(-60)) + "\nPRUEBA EVENTO\n" + nombreA);
        EXPECT_EQ(ev.field("COLOR").asInteger(), 0x00FF00);
        EXPECT_EQ(w->CD_alertas->recordCount(), alertas);
        // Events have no fallback sound.
        EXPECT_EQ(sonido->played(), QStringList{sonidoDe("medio_1.WAV")});
    }
    {
        SCOPED_TRACE("voice: alerts are spoken instead of sounded");
        sonido->clear();
        w->CB_voz->setChecked(true);
        Trama a;
        a.evento = "EXCESO DE VELOCIDAD";
        a.bandera = "1";
        a.fecha = siguiente();
        ASSERT_TRUE(emisor.enviar(a));
        // Switching the voice on speaks a phrase of its own, so it comes before the alert. Nothing
        // was spoken earlier in the test, which is why the whole list can be compared.
        EXPECT_EQ(voz->said(), (QStringList{"VOZ ACTIVADA", "EXCESO DE VELOCIDAD, " + nombreA}));
        EXPECT_TRUE(sonido->played().isEmpty());
    }
    {
        SCOPED_TRACE("geofence events");
        const int antes = w->VT_geocercas->recordCount();
        const int dichos = int(voz->said().size());
        Trama g;
        g.velocidad = "33";
        g.fecha = siguiente();
        QStringList v = g.valores();
        // The marker goes in front of the usual values, making 17 in all and moving each value one
        // place to the right.
        v.prepend("EVENTO GEOCERCA");
        ASSERT_TRUE(emisor.enviar({v.join(',').toUtf8()}));
        MemTable &gc = *w->VT_geocercas;
        EXPECT_EQ(gc.recordCount(), antes + 1);
        // The row stores the values one per line, with a line break after the last, cut at 150
        // characters. The marker itself is not part of the text.
        const QString esperado = (g.valores().join('\n') + '\n').left(150);
        bool hallado = false;
        // Looks through the whole table, because the check does not depend on where the new row is
        // placed.
        for (gc.first(); !gc.eof(); gc.next())
            hallado = hallado || gc.field("EVENTO").asString() == esperado;
        EXPECT_TRUE(hallado);
        // Stops here if nothing new was said, since at(dichos) below would then be out of range.
        ASSERT_GT(voz->said().size(), dichos);
        EXPECT_EQ(voz->said().at(dichos), LiveFrame::geofenceSpeech(Clock::today(), "35", kA));
        // With 16 values after the marker the frame is also handled as a position, so the registry
        // takes the speed of 33.
        EXPECT_DOUBLE_EQ(registro(kA).field("U_VELOCIDAD").asFloat(), 33);

        // With 15 values after the marker only the geofence row is added.
        const QString fila = filaDe(kA);
        Trama corta;
        corta.velocidad = "50";
        // Newer than the last frame, so its age cannot be why the row stays unchanged. It is dated
        // without siguiente(), which leaves t at the last date the registry accepted; the next
        // section builds on that.
        corta.fecha = texto(t.addSecs(30));
        QStringList c = corta.valores().mid(0, 15);
        c.prepend("EVENTO GEOCERCA");
        ASSERT_TRUE(emisor.enviar({c.join(',').toUtf8()}));
        EXPECT_EQ(gc.recordCount(), antes + 2);
        EXPECT_EQ(filaDe(kA), fila);
        w->CB_voz->setChecked(false);
    }
    {
        SCOPED_TRACE("older frames are dropped, equal times handled; no fix keeps the position");
        const QDateTime ultima = t;
        Trama vieja;
        vieja.velocidad = "77";
        // One second older than the last accepted frame is enough to be dropped. The copy dated
        // exactly the same is accepted and sets the speed to 77.
        vieja.fecha = texto(ultima.addSecs(-1));
        const QString fila = filaDe(kA);
        ASSERT_TRUE(emisor.enviar(vieja));
        EXPECT_EQ(filaDe(kA), fila);
        Trama igual = vieja;
        igual.fecha = texto(ultima);
        ASSERT_TRUE(emisor.enviar(igual));
        EXPECT_DOUBLE_EQ(registro(kA).field("U_VELOCIDAD").asFloat(), 77);

        Trama sinFix;
        // A latitude of 0 alone marks the frame as having no fix, although the longitude is not 0.
        // Position and speed keep their old values, so the speed stays 77 and not 5, while date,
        // state and GPS are still updated.
        sinFix.lat = "0";
        sinFix.lon = "-70.1";
        sinFix.velocidad = "5";
        sinFix.estado = "000000000000";
        sinFix.fecha = siguiente();
        ASSERT_TRUE(emisor.enviar(sinFix));
        DataSet &r = registro(kA);
        EXPECT_DOUBLE_EQ(r.field("U_LAT").asFloat(), -12.05);
        EXPECT_DOUBLE_EQ(r.field("U_LON").asFloat(), -76.95);
        EXPECT_DOUBLE_EQ(r.field("U_VELOCIDAD").asFloat(), 77);
        EXPECT_TRUE(r.field("GPS").asBoolean());
        EXPECT_EQ(r.field("U_ESTADO").asString(), "000000000000");
        EXPECT_EQ(r.field("U_FECHA").asDateTime(), t);
        EXPECT_DOUBLE_EQ(marcadorA->position().lat, -12.05);
        EXPECT_TRUE(marcadorA->propertyText("etiqueta").contains("ESTADO MOTOR: APAGADO"));
    }
    {
        SCOPED_TRACE("follow mode centres the map and speaks the street crossing");
        w->CB_voz->setChecked(true);
        enfocar(kA);
        // Set before the mode changes. The check after the change makes sure that this device is
        // the one being followed, since the rest of the section depends on it.
        w->id_celda = kA;
        w->cxCBmodo->setCurrentIndex(1);
        ASSERT_EQ(w->id_seguimiento, kA);
        const int dichos = int(voz->said().size());
        // Speed picks the phrase: 30 is spoken as moving, with the speed, and 0 as parked, without
        // it. Both frames share one position, so the crossing is the same in both.
        Trama mov;
        mov.lat = "-12.0861";
        mov.lon = "-76.9712";
        mov.velocidad = "30";
        mov.fecha = siguiente();
        const QDateTime tMov = t;
        Trama parado = mov;
        parado.velocidad = "0";
        parado.fecha = siguiente();
        ASSERT_TRUE(emisor.enviar({mov.carga(), parado.carga()}));
        EXPECT_DOUBLE_EQ(w->map->center().lat, -12.0861);
        EXPECT_DOUBLE_EQ(w->map->center().lon, -76.9712);
        const QString cruce = "50m de Avenida Javier Prado Y Avenida La Molina";
        EXPECT_EQ(voz->said().mid(dichos),
                  (QStringList{"En movimiento " + LiveFrame::spokenTime(tMov) + " a 30 kilómetros por hora en" + cruce,
                               "ESTACIONADO " + LiveFrame::spokenTime(t) + " en " + cruce}));
        const auto llamadas = http->calls("/findNearestIntersectionOSM");
        // One lookup for each frame: the second is asked again even though the position has not
        // changed.
        ASSERT_EQ(llamadas.size(), 2);
        EXPECT_EQ(llamadas[0].query.queryItemValue("lat"), "-12.0861");
        EXPECT_EQ(llamadas[0].query.queryItemValue("lng"), "-76.9712");
        EXPECT_EQ(llamadas[0].query.queryItemValue("username"), "cuenta_prueba");
        // The focused device's memo follows its frames.
        EXPECT_EQ(w->me_info_dispositivo->toPlainText(),
                  TFor_principal::texto_info(nombreA, t, 0, 4.1, 12.6));
        // Follow mode and voice are switched off again, because the next sections count sounds and
        // must not be changed by them.
        w->cxCBmodo->setCurrentIndex(0);
        w->CB_voz->setChecked(false);
    }
    {
        SCOPED_TRACE("position beep");
        sonido->clear();
        w->accion("Beepdeposicin1")->setChecked(true);
        Trama p;
        p.velocidad = "12";
        p.fecha = siguiente();
        // A copy of the first frame, so its flag is 0 too. While the beep option is on, an event
        // name with a sound of its own plays that sound in place of the beep: two frames give one
        // beep and one alarm_1.
        Trama conSonido = p;
        conSonido.evento = "EXCESO DE VELOCIDAD";
        conSonido.fecha = siguiente();
        ASSERT_TRUE(emisor.enviar({p.carga(), conSonido.carga()}));
        EXPECT_EQ(sonido->beeps(), 1);
        EXPECT_EQ(sonido->played(), QStringList{sonidoDe("alarm_1.WAV")});
        w->accion("Beepdeposicin1")->setChecked(false);
    }
    {
        SCOPED_TRACE("malformed frames change nothing");
        w->CB_voz->setChecked(true);
        // Read after the voice is switched on, since that speaks a phrase itself. With the voice
        // on, a bad frame taken for an alert would show up in said() as well as in the lists.
        const int dichos = int(voz->said().size());
        sonido->clear();
        const QStringList antes = filas();
        const int alertas = w->CD_alertas->recordCount();
        const int eventos = w->VT_eventos->recordCount();
        const int geocercas = w->VT_geocercas->recordCount();
        QList<QByteArray> malas;
        Trama ok;
        ok.bandera = "1";
        ok.evento = "BOTON SOS";
        // An hour ahead of the last frame, so none of the variants can be dropped merely for being
        // old.
        ok.fecha = texto(t.addSecs(3600));
        malas << ok.valores().mid(0, 15).join(',').toUtf8();  // 15 values
        // Adds a copy of the good frame with the given change made to it, so the value changed is
        // the only reason to refuse it.
        auto con = [&](auto cambio) {
            Trama x = ok;
            cambio(x);
            malas << x.carga();
        };
        con([](Trama &x) { x.lat = "abc"; });
        con([](Trama &x) { x.lon = ""; });
        con([](Trama &x) { x.velocidad = "1.5.3"; });
        con([](Trama &x) { x.rumbo = "1e300"; });
        con([](Trama &x) { x.lat = "1e308"; });
        con([](Trama &x) { x.velocidad = "1e999"; });
        con([](Trama &x) { x.fecha = "32/13/2024 25:61:00"; });
        con([](Trama &x) { x.fecha = "esto no es fecha!"; });
        con([](Trama &x) { x.id = "999999999999999"; });
        // The ID has to match exactly; a trailing blank makes it an unknown device.
        con([](Trama &x) { x.id = QString(kA).append(' '); });
        con([](Trama &x) { x.evento = QString(200000, 'X'); x.velocidad = QString(5000, '9'); });
        QByteArray noUtf8 = ok.carga();
        // The bytes FF and FE never occur in valid UTF-8, so this frame fails as text before its
        // values matter.
        noUtf8.replace("BOTON", "B\xff\xfeN");
        malas << noUtf8 << QByteArray() << QByteArray(",,,,,,,,,,,,,,,,,,,,");
        ASSERT_TRUE(emisor.enviar(malas));
        // While the device filter is open every frame is dropped.
        w->filtrando = true;
        // This frame is well formed, so only the open filter can be the reason it is dropped. It
        // still counts as taken, or enviar() would time out.
        ASSERT_TRUE(emisor.enviar(ok));
        w->filtrando = false;
        // One comparison after the whole batch: rows, lists, speech and sound must all match the
        // values saved before it.
        EXPECT_EQ(filas(), antes);
        EXPECT_EQ(w->CD_alertas->recordCount(), alertas);
        EXPECT_EQ(w->VT_eventos->recordCount(), eventos);
        EXPECT_EQ(w->VT_geocercas->recordCount(), geocercas);
        EXPECT_EQ(voz->said().size(), dichos);
        EXPECT_TRUE(sonido->played().isEmpty());
        EXPECT_TRUE(ultimoLog("tramas").contains("value 3 (latitude) is not a latitude: 'abc'"));
        // A good frame afterwards is handled as usual.
        ASSERT_TRUE(emisor.enviar(ok));
        // The same frame that was dropped during filtering is now accepted, so the refused ones
        // left no later date behind that would make it look old.
        EXPECT_EQ(w->CD_alertas->recordCount(), alertas + 1);
        w->CB_voz->setChecked(false);
    }
}

TEST_F(Principal, ComandosDelDispositivo)
{
    ingresar();
    // The server receives the user's name and this version as one argument, joined by a colon.
    const QString version = Dat_base->version_software;
    ASSERT_EQ(Dat_base->usuario, "demo");
    struct Caso {
        const char *id;
        const char *boton;
        const char *celular;
        const char *comando;
    };
    const Caso casos[] = {
        {"864507031246010", "B_bloqueo", "951002193", "HFYD,000000#"},
        {"864507031246010", "B_desbloqueo", "951002193", "DYD,000000#"},
        {"864507031246101", "B_seguros", "951008772", "DOOR,1#"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.boton);
        // The buttons follow the focused device, so it has to be chosen before their state is
        // checked.
        enfocar(QString::fromLatin1(c.id));
        auto *boton = w->findChild<QPushButton *>(QString::fromLatin1(c.boton));
        ASSERT_TRUE(boton->isEnabled());
        // No: nothing is sent.
        m.servidor.limpiar();
        dialogos->clear();
        // The answer is prepared first, because the question is asked and answered within click().
        dialogos->answerNo();
        boton->click();
        EXPECT_TRUE(m.servidor.llamadas().isEmpty());
        EXPECT_EQ(dialogos->texts(), QStringList{"¿ESTA SEGURO DE ENVIAR ESTE COMANDO?"});
        // Yes: the server gets exactly the command's arguments and its reply is shown.
        dialogos->clear();
        dialogos->answerYes();
        boton->click();
        const auto llamadas = m.servidor.llamadas();
        ASSERT_EQ(llamadas.size(), 1);
        EXPECT_EQ(llamadas[0].metodo, "enviar_comando");
        // Seven arguments: the last four are device ID, user with version, SIM number and command
        // text. The SMS call further down has six, without the device ID.
        EXPECT_EQ(llamadas[0].argumentos, (QStringList{"127.0.0.1", "7", "4455", QString::fromLatin1(c.id),
                                                       "demo:" + version, QString::fromLatin1(c.celular),
                                                       QString::fromLatin1(c.comando)}));
        EXPECT_EQ(dialogos->texts(), (QStringList{"¿ESTA SEGURO DE ENVIAR ESTE COMANDO?", "COMANDO ENVIADO CORRECTAMENTE"}));
        ASSERT_EQ(dialogos->shown().size(), 2);
        EXPECT_EQ(dialogos->shown()[0].title, "ADVERTENCIA");
    }
    {
        SCOPED_TRACE("a device without engine block: the button is off");
        enfocar("864507031246127");
        m.servidor.limpiar();
        dialogos->clear();
        EXPECT_FALSE(w->B_bloqueo->isEnabled());
        QTest::mouseClick(w->B_bloqueo, Qt::LeftButton);
        EXPECT_TRUE(dialogos->texts().isEmpty());
        EXPECT_TRUE(m.servidor.llamadas().isEmpty());
    }
    {
        SCOPED_TRACE("commands off for the device: no question");
        enfocar("864507031246010");
        DataSet &d = *Dat_base->VT_dispositivos;
        // Changes the device's row in the dataset while the window is open. The button stays
        // enabled, so the refusal comes from a check made when it is pressed.
        d.edit();
        d.field("SMSCONTROL").setValue(false);
        d.post();
        m.servidor.limpiar();
        dialogos->clear();
        ASSERT_TRUE(w->B_bloqueo->isEnabled());
        QTest::mouseClick(w->B_bloqueo, Qt::LeftButton);
        EXPECT_EQ(dialogos->texts(), QStringList{"COMANDOS DESHABILITADOS"});
        EXPECT_TRUE(m.servidor.llamadas().isEmpty());
        // The next section sends a command to this same device, so the switch has to be on again.
        d.edit();
        d.field("SMSCONTROL").setValue(true);
        d.post();
    }
    {
        SCOPED_TRACE("a server failure is shown");
        enfocar("864507031246010");
        m.servidor.mode = AppServerStandIn::Mode::ErrorReply;
        m.servidor.errorText = "COLA DE COMANDOS LLENA";
        dialogos->clear();
        dialogos->answerYes();
        w->findChild<QPushButton *>("B_bloqueo")->click();
        // Guards the access to the second text below: the first is the question, the second the
        // server's error.
        ASSERT_EQ(dialogos->texts().size(), 2);
        EXPECT_TRUE(dialogos->texts()[1].contains("COLA DE COMANDOS LLENA"));
        // The mode stays as set until changed, so it is put back for the reboot messages that
        // follow.
        m.servidor.mode = AppServerStandIn::Mode::Normal;
    }

    // --- reboot SMS --------------------------------------------------------------------------------
    // Today's rows of the SIM numbers used here, and the rows this test wrote.
    const QStringList sims = {"951013889", "951003655", "951001462"};
    // Removes today's rows for these SIM numbers, and also the row this test dates yesterday,
    // which only its mark identifies. It runs before the checks as well, because messages counted
    // earlier the same day would use up the limit.
    auto limpiar = [&] {
        for (const QString &s : sims)
            m.admin->execute("DELETE FROM historial_mensajes WHERE NUMERO = :n AND (FECHA >= CURDATE() OR MENSAJE = :m)",
                             {{"n", s}, {"m", marca}});
    };
    limpiar();
    auto filasSms = [&](const QString &sim) {
        return m.admin->scalar("SELECT COUNT(*) FROM historial_mensajes WHERE NUMERO = :n", {{"n", sim}}).toInt();
    };
    // Adds up the day's counts instead of counting rows. With no row today the sum is NULL, which
    // toInt() turns into 0.
    auto enviadosHoy = [&](const QString &sim) {
        return m.admin
            ->scalar("SELECT SUM(CANTIDAD_MENSAJES) FROM historial_mensajes WHERE NUMERO = :n AND FECHA >= CURDATE()",
                     {{"n", sim}})
            .toInt();
    };
    QAction *reiniciar = w->accion("ReiniciarDispositivo1");
    ASSERT_TRUE(reiniciar->isEnabled());
    {
        SCOPED_TRACE("three reboots per SIM number and day");
        enfocar("864507031246176");
        for (int i = 1; i <= 3; ++i) {
            m.servidor.limpiar();
            dialogos->clear();
            dialogos->answerYes();
            reiniciar->trigger();
            EXPECT_EQ(dialogos->texts(), (QStringList{"¿ESTA SEGURO QUE DESEA REINICIAR EL DISPOSITIVO", "MENSAJE ENVIADO"}));
            const auto llamadas = m.servidor.llamadas();
            ASSERT_EQ(llamadas.size(), 1);
            EXPECT_EQ(llamadas[0].metodo, "enviar_comando_sms");
            EXPECT_EQ(llamadas[0].argumentos, (QStringList{"127.0.0.1", "7", "4455", "demo:" + version, "951013889",
                                                           "AT+GTRTO=ab123,3,,,,,,FFFF$"}));
            EXPECT_EQ(enviadosHoy("951013889"), i);
        }
        // Three messages but one row: the day's row has its count raised, while filasSms() counts
        // rows whatever their date.
        EXPECT_EQ(filasSms("951013889"), 1);
        QSqlQuery q = m.admin->run("SELECT TIPO_DISPOSITIVO, MENSAJE, TIPO_MENSAJE, ID_DISPOSITIVO, "
                                   "TIMESTAMPDIFF(SECOND, FECHA, NOW()) FROM historial_mensajes WHERE NUMERO = ?",
                                   {"951013889"}, true);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "GV300");
        // The key is sent in clear to the server but stored masked, one asterisk for each
        // character: five here, and six for the type 18 key below.
        EXPECT_EQ(q.value(1).toString(), "AT+GTRTO=*****,3,,,,,,FFFF$");
        EXPECT_EQ(q.value(2).toString(), "REINICIO");
        EXPECT_EQ(q.value(3).toString(), "864507031246176");
        // Compares the stored date with the database's own clock and allows a minute either way.
        EXPECT_LE(std::abs(q.value(4).toInt()), 60);

        m.servidor.limpiar();
        dialogos->clear();
        dialogos->answerYes();
        reiniciar->trigger();
        // At the limit the question is not asked. The notice is the only dialog, nothing is sent
        // and the count stays at 3.
        EXPECT_EQ(dialogos->texts(), QStringList{"Solo puede enviar hasta 3 mensajes por dia al celuar : 951013889"});
        EXPECT_TRUE(m.servidor.llamadas().isEmpty());
        EXPECT_EQ(enviadosHoy("951013889"), 3);
    }
    {
        SCOPED_TRACE("No sends nothing; type 18; a failed send records nothing");
        enfocar("864507031246036");
        m.servidor.limpiar();
        dialogos->clear();
        dialogos->answerNo();
        reiniciar->trigger();
        EXPECT_TRUE(m.servidor.llamadas().isEmpty());
        EXPECT_EQ(filasSms("951003655"), 0);
        dialogos->answerYes();
        reiniciar->trigger();
        // The server's list was not cleared after the No, so exactly one call also confirms that
        // the refusal sent nothing.
        ASSERT_EQ(m.servidor.llamadas().size(), 1);
        EXPECT_EQ(m.servidor.llamadas()[0].argumentos.last(), "suppress123456");
        EXPECT_EQ(m.admin->scalar("SELECT CONCAT(TIPO_DISPOSITIVO, ' ', MENSAJE) FROM historial_mensajes WHERE NUMERO = "
                                  ":n",
                                  {{"n", "951003655"}})
                      .toString(),
                  "COBAN suppress******");
        m.servidor.mode = AppServerStandIn::Mode::HttpError;
        dialogos->clear();
        dialogos->answerYes();
        reiniciar->trigger();
        m.servidor.mode = AppServerStandIn::Mode::Normal;
        EXPECT_EQ(dialogos->texts().last(), "Problemas al enviar el mensaje intente nuevamente");
        // Still 1 from the successful send: the failed one neither added a row nor raised the
        // count.
        EXPECT_EQ(enviadosHoy("951003655"), 1);
    }
    {
        SCOPED_TRACE("a type without a reboot command");
        enfocar("864507031246051");
        m.servidor.limpiar();
        dialogos->clear();
        reiniciar->trigger();
        // The type is checked before anything is asked, so no answer needs to be prepared.
        EXPECT_EQ(dialogos->texts(), QStringList{"COMANDO NO DISPONIBLE PAR ESTE TIPO DE DISPOSITIVO"});
        EXPECT_TRUE(m.servidor.llamadas().isEmpty());
    }
    {
        SCOPED_TRACE("yesterday's count does not hold today; devices sharing a SIM share the count");
        enfocar(kB);
        const int antes = filasSms("951001462");
        // Dated 23:59:59 yesterday, the last second outside today's count, with the limit already
        // reached. The send must still go through and start a new row: one inserted here and one
        // written by the window make antes + 2.
        m.admin->execute("INSERT INTO historial_mensajes (FECHA, TIPO_DISPOSITIVO, MENSAJE, TIPO_MENSAJE, "
                         "CANTIDAD_MENSAJES, NUMERO, ID_DISPOSITIVO) VALUES (CURDATE() - INTERVAL 1 SECOND, 'GV300', "
                         ":m, 'REINICIO', 3, '951001462', :id)",
                         {{"m", marca}, {"id", kB}});
        m.servidor.limpiar();
        dialogos->answerYes();
        reiniciar->trigger();
        EXPECT_EQ(m.servidor.llamadas().size(), 1);
        EXPECT_EQ(enviadosHoy("951001462"), 1);
        EXPECT_EQ(filasSms("951001462"), antes + 2);

        // Today's row now has the full count under another device's ID. The refusal that follows
        // shows that the limit looks at the SIM number and not at the device.
        m.admin->execute("UPDATE historial_mensajes SET CANTIDAD_MENSAJES = 3, ID_DISPOSITIVO = 'OTRO' "
                         "WHERE NUMERO = '951001462' AND FECHA >= CURDATE()");
        m.servidor.limpiar();
        dialogos->clear();
        dialogos->answerYes();
        reiniciar->trigger();
        EXPECT_TRUE(m.servidor.llamadas().isEmpty());
        EXPECT_EQ(dialogos->texts(), QStringList{"Solo puede enviar hasta 3 mensajes por dia al celuar : 951001462"});
    }
    limpiar();
}
