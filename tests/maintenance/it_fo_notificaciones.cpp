// The notification window as the user sees it, against the sandbox: the caption and the SMS
// numbers of the user row read again by its key, the rules following the current subscription
// (also right after a save), the WhatsApp column and rule, a new rule's values, a device without
// subscriptions, and the checks of subscriptions and contacts.
#include "EntornoMantenimiento.h"
#include "PruebaVentanas.h"
#include "Fo_notificaciones_sms.h"
#include "Lanzadores_vehiculo.h"
#include "dataset/MemTable.h"
#include "ui/Launcher.h"
#include "ui/Navigator.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace entorno;
using namespace prueba;

namespace {

// Each test gets three alert kinds and two devices of a fresh account. Subscriptions refer to a
// kind by its code and rules by its name, which is why both are kept for each kind.
class Notificaciones : public ::testing::Test {
protected:
    EntornoMantenimiento e;
    QList<qint64> tipos;  // alertas_sms rows written
    QString sos, geocerca, apertura;
    qint64 kSos = 0, kGeocerca = 0, kApertura = 0;
    QString id, segundo;

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        ASSERT_TRUE(e.iniciar());
        registrar_lanzadores_vehiculo();
        // The marker keeps the names apart from other rows in the table. It goes last, so the
        // names still sort as APERTURA, GEOCERCA, SOS, an order the tests rely on.
        const QString marca = unico("K");
        apertura = "IT APERTURA " + marca;
        geocerca = "IT GEOCERCA " + marca;
        sos = "IT SOS " + marca;
        kApertura = tipo(apertura, true);
        // The only kind without the WhatsApp flag, used to provoke the refusal.
        kGeocerca = tipo(geocerca, false);
        kSos = tipo(sos, true);
        id = e.dispositivo("CAMION UNO");
        segundo = e.dispositivo("CAMION DOS");
        // Three different numbers, so a box bound to the wrong column shows up.
        e.m.admin->execute("UPDATE usuarios SET NRO_SMS = 21, NRO_SMS_CERCA = 32, NRO_SMS_RESP = 43 WHERE CODIGO = :c",
                           {{"c", e.cuenta.codigo}});
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a SetUp that was skipped or failed, so without a
        // sandbox there is nothing to undo.
        if (!TestEnv::available())
            return;
        // The windows go first, before the rows they show and the connection are removed.
        Launcher::freeWindows();
        Launcher::clear();
        // These tables are not among those the shared clean-up empties, and the statements need
        // its admin connection, so they run before e.terminar.
        for (const char *sql : {"DELETE FROM dispositivo_sms WHERE USUARIO = :u", "DELETE FROM reglas_notificaciones WHERE USUARIO = :u",
                                "DELETE FROM usuarios_celulares WHERE USUARIO = :u", "DELETE FROM usuarios_mail WHERE USUARIO = :u"})
            e.m.admin->execute(QString::fromLatin1(sql), {{"u", e.cuenta.codigo}});
        for (qint64 t : tipos)
            e.m.admin->execute("DELETE FROM alertas_sms WHERE CODIGO = :c", {{"c", t}});
        e.terminar();
    }

    qint64 tipo(const QString &nombre, bool whatsapp)
    {
        const qint64 c = e.m.insertar("INSERT INTO alertas_sms (ALERTA, WHATSAPP) VALUES (:a, :w)", {{"a", nombre}, {"w", whatsapp}});
        tipos << c;
        return c;
    }
    void suscripcion(const QString &dispositivo, qint64 alerta)
    {
        // Starts with only mail active, so a later 1 in ACT or ACT_WHATSAPP must come from the
        // window.
        e.m.insertar("INSERT INTO dispositivo_sms (USUARIO, ID, ALERTA, ACT, ACT_MAIL, ACT_WHATSAPP) VALUES (:u, :i, :a, 0, 1, 0)",
                     {{"u", e.cuenta.codigo}, {"i", dispositivo}, {"a", alerta}});
    }
    void regla(const QString &dispositivo, const QString &alerta, const QString &dia)
    {
        // The hours differ from the 08:00 to 20:00 of a rule made in the window, so the two cannot
        // be confused.
        e.m.insertar("INSERT INTO reglas_notificaciones (USUARIO, ID, ALERTA, DIA, HORA_INICIO, HORA_FIN, ACT) "
                     "VALUES (:u, :i, :a, :d, '07:00:00', '19:00:00', 1)",
                     {{"u", e.cuenta.codigo}, {"i", dispositivo}, {"a", alerta}, {"d", dia}});
    }
    // Leaves a single record in the incoming table and posts it, which makes the device the
    // current one for the window. The "UNIDAD" text set here is what the caption checks expect.
    void enfocar(const QString &dispositivo)
    {
        MemTable &r = *Dat_base->VT_registro;
        r.emptyTable();
        r.append();
        r.field("ID").setValue(dispositivo);
        r.field("DISPOSITIVO").setValue("UNIDAD " + dispositivo);
        r.field("U_ESTADO").setValue("000000000000");
        Dat_base->postear_registro(false);
        Dat_base->VT_dispositivos->first();
    }
    void abrir(const QString &dispositivo, std::function<void(TFor_notificaciones_sms &)> paso)
    {
        enfocar(dispositivo);
        bool visto = false;
        // The step is registered before the launch because a modal window holds the caller until
        // it closes. `visto` turns a window that never appeared into a failure instead of a
        // silently skipped step.
        enVentanaModal([&](QDialog *) {
            visto = true;
            paso(*For_notificaciones_sms);
        });
        EXPECT_TRUE(Launcher::run("NotificacionesSMS1"));
        EXPECT_TRUE(visto);
    }
    // Follows the rows as displayed, so the result reflects both sorting and filtering.
    static QStringList columna(GridView *g, const char *campo)
    {
        QStringList out;
        for (int r : g->shownSourceRows())
            out << g->cellText(r, *g->column(QString::fromLatin1(campo)));
        return out;
    }
    // Returns the row in the model, not its place on screen, or -1 when no row has the text. Look
    // it up again after a save, since a new record can shift it.
    static int filaDe(GridView *g, const char *campo, const QString &texto)
    {
        for (int r = 0; r < g->model()->rowCount(); ++r)
            if (g->cellText(r, *g->column(QString::fromLatin1(campo))) == texto)
                return r;
        return -1;
    }
    // Read from the dataset, so it tells which record is current whatever the grid highlights.
    static QString actual(TFor_notificaciones_sms &w)
    {
        return w.Q_dispositivo_sms->field("NALERTA").asString();
    }
};

} // namespace

TEST_F(Notificaciones, LasReglasSiguenALaSuscripcionActualTambienAlGuardar)
{
    // Inserted in reverse alphabetical order, so the sorted list below cannot come from insertion
    // order.
    suscripcion(id, kSos);
    suscripcion(id, kGeocerca);
    // One rule against two, on different days, so rules of the wrong subscription are noticed.
    regla(id, sos, "MARTES");
    regla(id, geocerca, "VIERNES");
    regla(id, geocerca, "SABADO");
    // A password changed meanwhile: the user row is still read, by its key.
    e.m.admin->execute("UPDATE usuarios SET CLAVE = 'Otra#2026', NRO_SMS = 55 WHERE CODIGO = :c", {{"c", e.cuenta.codigo}});
    abrir(id, [&](TFor_notificaciones_sms &w) {
        EXPECT_EQ(w.windowTitle(), "Notificaciones para: UNIDAD " + id);
        EXPECT_EQ(w.size(), QSize(859, 521));
        EXPECT_EQ(w.ed_nro_sms->text(), "55");
        EXPECT_EQ(w.ed_nro_sms_cerca->text(), "32");
        EXPECT_EQ(w.ed_nro_sms_resp->text(), "43");
        EXPECT_TRUE(w.ed_nro_sms->isReadOnly());
        // Sorted by the kind's name; the first one's rules are shown.
        EXPECT_EQ(columna(w.tv_alertas, "ALERTA"), (QStringList{geocerca, sos}));
        EXPECT_EQ(actual(w), geocerca);
        QStringList dias = columna(w.tv_reglas, "DIA");
        // The order of the days is not under test, so they are sorted before comparing.
        dias.sort();
        EXPECT_EQ(dias, (QStringList{"SABADO", "VIERNES"}));
        clicCelda(w.tv_alertas, filaDe(w.tv_alertas, "ALERTA", sos), "ALERTA");
        EXPECT_EQ(actual(w), sos);
        EXPECT_EQ(columna(w.tv_reglas, "DIA"), QStringList{"MARTES"});

        // A subscription saved stays the current one, with its own rules.
        const int fila = filaDe(w.tv_alertas, "ALERTA", sos);
        // The click on the mark changes ACT from 0 to 1 and puts the dataset in edit; the query
        // after the window closes confirms that the 1 was stored.
        clicCelda(w.tv_alertas, fila, "ACT");
        EXPECT_EQ(w.Q_dispositivo_sms->state(), DataSetState::Edit);
        clic(w.nav_alertas->button(Navigator::Post));
        EXPECT_EQ(w.Q_dispositivo_sms->state(), DataSetState::Browse);
        EXPECT_EQ(actual(w), sos);
        EXPECT_EQ(columna(w.tv_reglas, "DIA"), QStringList{"MARTES"});

        // A new one sorts first once saved; the cursor follows it and its schedule is empty.
        clic(w.nav_alertas->button(Navigator::Append));
        // The unsaved record has no sorted place yet, so its row comes from the dataset and not
        // from a search by name.
        const int nueva = w.Q_dispositivo_sms->insertPosition();
        ASSERT_TRUE(elegir(w.tv_alertas, nueva, "ALERTA", apertura));
        clic(w.nav_alertas->button(Navigator::Post));
        // The dialog list has not been cleared in this test, so being empty means that neither
        // save raised a message.
        EXPECT_TRUE(e.dialogos->texts().isEmpty()) << e.dialogos->lastText().toStdString();
        EXPECT_EQ(columna(w.tv_alertas, "ALERTA"), (QStringList{apertura, geocerca, sos}));
        EXPECT_EQ(actual(w), apertura);
        EXPECT_EQ(w.tv_reglas->rowCount(), 0);

        // A new rule belongs to it: LUNES, 08:00:00 to 20:00:00, active.
        clic(w.nav_reglas->button(Navigator::Append));
        // Saved without typing anything, so every value checked in the database below is a default
        // of the window.
        clic(w.nav_reglas->button(Navigator::Post));
        EXPECT_EQ(columna(w.tv_reglas, "DIA"), QStringList{"LUNES"});
    });
    EXPECT_EQ(e.valor("SELECT ACT FROM dispositivo_sms WHERE ID = :i AND ALERTA = :a", {{"i", id}, {"a", kSos}}).toInt(), 1);
    // Read through the admin connection, independent of the window's datasets. Rules are looked up
    // by the kind's name, while the subscription query further down uses its code.
    QSqlQuery q = e.m.admin->run("SELECT DIA, HORA_INICIO, HORA_FIN, ACT, USUARIO FROM reglas_notificaciones "
                                 "WHERE ID = ? AND ALERTA = ?",
                                 {id, apertura}, true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "LUNES");
    EXPECT_EQ(q.value(1).toTime(), QTime(8, 0));
    EXPECT_EQ(q.value(2).toTime(), QTime(20, 0));
    EXPECT_TRUE(q.value(3).toBool());
    EXPECT_EQ(q.value(4).toLongLong(), e.cuenta.codigo);
    // Exactly one rule was written for the new subscription.
    EXPECT_FALSE(q.next());
    QSqlQuery s = e.m.admin->run("SELECT ACT, ACT_MAIL, ACT_WHATSAPP, USUARIO FROM dispositivo_sms WHERE ID = ? AND ALERTA = ?",
                                 {id, kApertura}, true);
    ASSERT_TRUE(s.next());
    // A new subscription starts with mail on and the other two channels off.
    EXPECT_FALSE(s.value(0).toBool());
    EXPECT_TRUE(s.value(1).toBool());
    EXPECT_FALSE(s.value(2).toBool());
    EXPECT_EQ(s.value(3).toLongLong(), e.cuenta.codigo);

    // A second device without subscriptions: no schedule, and no rule can be started.
    abrir(segundo, [&](TFor_notificaciones_sms &w) {
        EXPECT_EQ(w.windowTitle(), "Notificaciones para: UNIDAD " + segundo);
        EXPECT_EQ(w.tv_alertas->rowCount(), 0);
        EXPECT_EQ(w.tv_reglas->rowCount(), 0);
        EXPECT_FALSE(w.nav_reglas->button(Navigator::Append)->isEnabled());
        // The click is sent to the disabled button on purpose; the count of zero after the window
        // closes shows that it did nothing.
        QTest::mouseClick(w.nav_reglas->button(Navigator::Append), Qt::LeftButton);
    });
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM reglas_notificaciones WHERE ID = :i", {{"i", segundo}}).toInt(), 0);
}

// The same device is opened twice with the user's permission changed in between, so the column's
// state must come from the user row read on opening.
TEST_F(Notificaciones, WhatsappSoloConElPermisoYSoloEnAlertas)
{
    suscripcion(id, kGeocerca);
    suscripcion(id, kSos);
    abrir(id, [&](TFor_notificaciones_sms &w) {
        GridView *g = w.tv_alertas;
        EXPECT_TRUE(g->cellReadOnly(0, g->sourceColumn("ACT_WHATSAPP")));
        // The mail column stays editable, so the lock is on the WhatsApp column and not on the
        // whole grid.
        EXPECT_FALSE(g->cellReadOnly(0, g->sourceColumn("ACT_MAIL")));
    });
    e.m.admin->execute("UPDATE usuarios SET ACTIVAR_WHATSAPP = 1 WHERE CODIGO = :c", {{"c", e.cuenta.codigo}});
    abrir(id, [&](TFor_notificaciones_sms &w) {
        GridView *g = w.tv_alertas;
        EXPECT_FALSE(g->cellReadOnly(0, g->sourceColumn("ACT_WHATSAPP")));
        const int fg = filaDe(g, "ALERTA", geocerca);
        // The first click makes the row current and the second changes the mark on it.
        clicCelda(g, fg, "ALERTA");
        clicCelda(g, fg, "ACT_WHATSAPP");
        clic(w.nav_alertas->button(Navigator::Post));
        EXPECT_EQ(e.dialogos->texts(), QStringList{"LA OPCION DE ENVIO MEDIANTE WHATSAPP SOLO SE PUEDE AGREGAR A ALERTAS"});
        // A refused save leaves the record in edit, so it is cancelled before going on to the
        // other row.
        EXPECT_EQ(w.Q_dispositivo_sms->state(), DataSetState::Edit);
        clic(w.nav_alertas->button(Navigator::Cancel));
        const int fs = filaDe(g, "ALERTA", sos);
        clicCelda(g, fs, "ALERTA");
        clicCelda(g, fs, "ACT_WHATSAPP");
        clic(w.nav_alertas->button(Navigator::Post));
        // Messages accumulate, so a count still at 1 means that this save raised none.
        EXPECT_EQ(e.dialogos->texts().size(), 1);
        // A subscription without an event.
        clic(w.nav_alertas->button(Navigator::Append));
        clic(w.nav_alertas->button(Navigator::Post));
        // The earlier refusal is still in the list, so only the last text is compared.
        EXPECT_EQ(e.dialogos->lastText(), "SELECCIONE UN EVENTO");
        EXPECT_EQ(w.Q_dispositivo_sms->state(), DataSetState::Insert);
        clic(w.nav_alertas->button(Navigator::Cancel));
    });
    EXPECT_EQ(e.valor("SELECT ACT_WHATSAPP FROM dispositivo_sms WHERE ID = :i AND ALERTA = :a", {{"i", id}, {"a", kSos}}).toInt(), 1);
    EXPECT_EQ(e.valor("SELECT ACT_WHATSAPP FROM dispositivo_sms WHERE ID = :i AND ALERTA = :a", {{"i", id}, {"a", kGeocerca}})
                  .toInt(),
              0);
    // Still the two original rows: the subscription without an event was never stored.
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM dispositivo_sms WHERE ID = :i", {{"i", id}}).toInt(), 2);
}

TEST_F(Notificaciones, ChequeosDeLosContactos)
{
    abrir(id, [&](TFor_notificaciones_sms &w) {
        // Each case has one wrong field, so the message shows which check refused it: nine digits
        // with a valid name, then ten digits with a name of spaces only.
        const struct {
            const char *caso;
            QString contacto, celular, mensaje;
        } telefonos[] = {
            {"9 digitos", "ANA", "987654321", "NUMERO DE CELULAR INVALIDO"},
            {"nombre en blanco", "   ", "9876543210", "INGRESE UN NOMBRE DE CONTACTO"},
        };
        for (const auto &c : telefonos) {
            // Cleared for each case, so the list compared below holds that case's message alone.
            e.dialogos->clear();
            clic(w.nav_sms->button(Navigator::Append));
            // Row 0 is the new record, as no contact has been saved yet. A failed ASSERT leaves
            // only this lambda, and the test goes on after the window.
            ASSERT_TRUE(escribir(w.tv_sms, 0, "CONTACTO", c.contacto)) << c.caso;
            ASSERT_TRUE(escribir(w.tv_sms, 0, "CELULAR", c.celular)) << c.caso;
            clic(w.nav_sms->button(Navigator::Post));
            EXPECT_EQ(e.dialogos->texts(), QStringList{c.mensaje}) << c.caso;
            EXPECT_EQ(w.Q_contactos_sms->state(), DataSetState::Insert) << c.caso;
            // Drops the refused record, so the next case starts again from an empty list.
            clic(w.nav_sms->button(Navigator::Cancel));
        }
        e.dialogos->clear();
        clic(w.nav_sms->button(Navigator::Append));
        ASSERT_TRUE(escribir(w.tv_sms, 0, "CONTACTO", "ANA"));
        // Digits only: the letters are dropped.
        ASSERT_TRUE(escribir(w.tv_sms, 0, "CELULAR", "51a98765x4321"));
        clic(w.nav_sms->button(Navigator::Post));
        EXPECT_TRUE(e.dialogos->texts().isEmpty());
        // "51a98765x4321" loses its two letters and is stored as the eleven digits 51987654321.
        EXPECT_EQ(columna(w.tv_sms, "CELULAR"), QStringList{"51987654321"});
        // A second phone contact cannot be started.
        clic(w.nav_sms->button(Navigator::Append));
        // The limit acts on Append, not on saving, so no new record is started and the dataset
        // stays in browse.
        EXPECT_EQ(e.dialogos->texts(), QStringList{"SOLO PUEDE AGREGAR UN NUMERO DE TELEFONO"});
        EXPECT_EQ(w.Q_contactos_sms->state(), DataSetState::Browse);

        e.dialogos->clear();
        clic(w.nav_mail->button(Navigator::Append));
        ASSERT_TRUE(escribir(w.tv_mail, 0, "CONTACTO", "LUIS"));
        ASSERT_TRUE(escribir(w.tv_mail, 0, "EMAIL", "luis.flota.com"));
        clic(w.nav_mail->button(Navigator::Post));
        EXPECT_EQ(e.dialogos->texts(), QStringList{"DIRECCION NO VALIDA"});
        // The refused record is still being inserted with its name kept, so only the address is
        // typed again before the second save.
        ASSERT_TRUE(escribir(w.tv_mail, 0, "EMAIL", "luis@flota.com"));
        clic(w.nav_mail->button(Navigator::Post));
        clic(w.nav_mail->button(Navigator::Append));
        // A saved contact already exists, so row 0 may not be the new record and its position is
        // asked for.
        const int nueva = w.Q_contactos_mail->insertPosition();
        ASSERT_TRUE(escribir(w.tv_mail, nueva, "CONTACTO", "BETO"));
        ASSERT_TRUE(escribir(w.tv_mail, nueva, "EMAIL", "beto@flota.com"));
        clic(w.nav_mail->button(Navigator::Post));
        // Only the refusal of the bad address is there: unlike phones, a second mail contact is
        // accepted.
        EXPECT_EQ(e.dialogos->texts().size(), 1);
        // The contact added last is shown first, so the list is sorted by name and not by order of
        // entry.
        EXPECT_EQ(columna(w.tv_mail, "CONTACTO"), (QStringList{"BETO", "LUIS"}));
    });
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM usuarios_celulares WHERE USUARIO = :u", {{"u", e.cuenta.codigo}}).toInt(), 1);
    // The test never touches ACT, so both mail contacts must have been saved as active by default.
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM usuarios_mail WHERE USUARIO = :u AND ACT = 1", {{"u", e.cuenta.codigo}}).toInt(), 2);
}
