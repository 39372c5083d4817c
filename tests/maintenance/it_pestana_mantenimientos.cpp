// The main window's maintenance tab against the sandbox: the caption counts the due orders and
// expiring documents from sign-in on, every minute and on the button; double-clicks open the
// maintenance window for the device; an order of a device the user no longer has asks before it
// is deleted, and an order of a lapsed device of the user is kept.
#include "EntornoMantenimiento.h"
#include "Fo_mantenimientos.h"
#include "Fo_principal.h"
#include "Lanzadores_mantenimiento.h"
#include "dataset/MemTable.h"
#include "grid/GridView.h"
#include "ui/Launcher.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace entorno;

namespace {

// Drives the real main window through sign-in, mouse clicks and timer signals, then compares the
// tab caption, the two alert lists and the database rows. A test first creates its kinds, devices,
// orders and documents, and then calls ingresar, because the count made at sign-in must already
// find them. Answers to questions and watchers for modal windows are set up before the click that
// needs them, since that click does not return until the dialog is closed. The database is read
// through the environment's own connection, so a caption is checked against what was really
// stored.
class Pestana : public ::testing::Test {
protected:
    EntornoMantenimiento e;

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        e.modulos |= Iconos | Ventana;
        ASSERT_TRUE(e.iniciar(false));
        registrar_lanzadores_mantenimiento();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp has skipped the test, so the sandbox is checked
        // again here before closing an environment that was not started.
        if (!TestEnv::available())
            return;
        e.terminar();
    }

    // Signs in the way a user does. An ASSERT in this helper leaves the helper and not the calling
    // test, and on failure it prints the dialogs seen, which usually tell why the sign-in was
    // refused.
    void ingresar()
    {
        For_principal->TE_user->setText(e.cuenta.usuario);
        For_principal->TE_pass->setText(e.cuenta.clave);
        For_principal->B_ingresar->click();
        ASSERT_EQ(For_principal->PC_principal->currentWidget(), For_principal->Tab_principal)
            << e.dialogos->texts().join(" | ").toStdString();
        For_principal->show();
        For_principal->pc_lateral->setCurrentWidget(pagina());
        // The page has to be laid out before dobleClick can work with row rectangles.
        QApplication::processEvents();
    }

    QWidget *pagina() const { return For_principal->findChild<QWidget *>("tab_mantenimientos"); }
    // The caption is looked up through the page widget, so the position of the tab among its
    // neighbours does not matter.
    QString titulo() const { return For_principal->pc_lateral->tabText(For_principal->pc_lateral->indexOf(pagina())); }
    GridView *lista(const char *nombre) const { return For_principal->findChild<GridView *>(nombre); }

    // The texts the list shows, in order.
    static QStringList textos(GridView *g)
    {
        QStringList out;
        // cellText takes source rows, while shownSourceRows gives them in display order, so the
        // result follows what the user sees.
        for (int r : g->shownSourceRows())
            out << g->cellText(r, g->columns().first());
        return out;
    }

    // Double-clicks the row of the list whose text contains `parte`.
    static bool dobleClick(GridView *g, const QString &parte)
    {
        QTreeView *v = g->tableView();
        QAbstractItemModel *m = v->model();
        for (int i = 0; i < m->rowCount(); ++i) {
            const QModelIndex idx = m->index(i, 0);
            // The view's row number may differ from the data row, so the index is mapped back
            // before its text is read. Indexes that map to no data row are skipped.
            const QModelIndex src = g->sourceIndex(idx);
            if (!src.isValid() || !g->cellText(src.row(), g->columns().first()).contains(parte))
                continue;
            // visualRect is in viewport coordinates. A row scrolled out of sight would give a
            // point outside the viewport and the click would miss it.
            v->scrollTo(idx);
            const QPoint p = v->visualRect(idx).center();
            // Qt's item views accept a double click only on the item that was pressed before it,
            // so a plain click on the same point comes first.
            QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
            QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
            return true;
        }
        return false;
    }

    // Closes the next modal window once it shows, after `mirar` has seen it.
    void alAbrirModal(std::function<void(QWidget *)> mirar)
    {
        // A modal window runs its own event loop inside the click, so the test's next line cannot
        // run while it is open. A timer still fires in that loop, which is why this is called
        // before the click. It polls every 20 ms and captures mirar by value, as the parameter is
        // gone by then.
        auto *t = new QTimer(For_principal);
        t->setInterval(20);
        QObject::connect(t, &QTimer::timeout, t, [t, mirar] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                // Stopped before mirar runs, so a callback that processes events cannot be entered
                // a second time.
                t->stop();
                mirar(w);
                w->close();
                // The timer is inside its own signal here, so its deletion is left to the event
                // loop.
                t->deleteLater();
            }
        });
        t->start();
    }

    qint64 ordenVencida(const QString &id, qint64 ev, const QString &obs)
    {
        // A deadline one day in the past makes the order due without any kilometre or hour rule.
        return e.orden(id, ev, {{"fecha_fin", QDateTime::currentDateTime().addDays(-1)}, {"observacion", obs}});
    }
};

} // namespace

// Follows one caption through three ways of refreshing it: 2 after sign-in, 3 after the timer and
// 4 after the button. A new overdue order is added before each of the last two, so a refresh that
// did nothing would leave the old number.
TEST_F(Pestana, ElTituloCuentaDesdeElIngresoCadaMinutoYConElBoton)
{
    const qint64 ev = e.evento("CAMBIO DE ACEITE");
    const QString id = e.dispositivo("CAMION NORTE", {{"ID_MAIL", "ABC-101"}});
    ordenVencida(id, ev, "una");
    e.orden(id, ev, {{"fecha_fin", QDateTime::currentDateTime().addDays(40)}});  // not due
    e.m.admin->execute("INSERT INTO documentos_dispositivo (ID_DISPOSITIVO, TITULO_DOCUMENTO, FECHA_EXPIRACION, usuario) "
                       "VALUES (:i, 'SOAT', NOW() + INTERVAL 3 DAY, :u)",
                       {{"i", id}, {"u", e.cuenta.codigo}});
    EXPECT_EQ(titulo(), "   MANTENIMIENTOS");
    ingresar();
    // One overdue order plus the SOAT document that expires in 3 days. The order with 40 days left
    // is not counted.
    EXPECT_EQ(titulo(), "MANTENIMIENTOS PENDIENTES (2)");
    ASSERT_NE(For_mantenimientos, nullptr);  // made at sign-in, hidden
    EXPECT_FALSE(For_mantenimientos->isVisible());
    const QStringList ordenes = textos(lista("tv_mantenimientos"));
    ASSERT_EQ(ordenes.size(), 1);
    EXPECT_TRUE(ordenes[0].startsWith("CAMBIO DE ACEITE\r\nCAMION NORTE ABC-101\r\nFECHA LIMITE: "));
    const QStringList docs = textos(lista("tv_alertas_docs"));
    ASSERT_EQ(docs.size(), 1);
    EXPECT_TRUE(docs[0].startsWith("DOCUMENTO POR VENCER: \r\nCAMION NORTE ABC-101\r\nSOAT\r\nVENCE EN "));
    EXPECT_EQ(lista("tv_mantenimientos")->toolTip(), "Doble click para ver detalle de alerta de mantenimiento");
    // Each line of the text is a line of the list's row.
    QTreeView *v = lista("tv_mantenimientos")->tableView();
    EXPECT_GE(v->visualRect(v->model()->index(0, 0)).height(), 3 * v->fontMetrics().lineSpacing());

    // Every minute.
    EXPECT_TRUE(For_principal->T_alertas_mantenimiento->isActive());
    EXPECT_EQ(For_principal->T_alertas_mantenimiento->interval(), 60000);
    ordenVencida(id, ev, "dos");
    // Fires the timer's signal by name instead of waiting a minute. The connected slot runs before
    // the call returns, so the caption can be read at once.
    QMetaObject::invokeMethod(For_principal->T_alertas_mantenimiento, "timeout");
    EXPECT_EQ(titulo(), "MANTENIMIENTOS PENDIENTES (3)");
    // And on the button.
    ordenVencida(id, ev, "tres");
    auto *boton = For_principal->findChild<QPushButton *>("bt_actualizar_mtto");
    ASSERT_NE(boton, nullptr);
    EXPECT_EQ(boton->text(), "ACTUALIZAR MANTENIMIENTOS");
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(titulo(), "MANTENIMIENTOS PENDIENTES (4)");
    // Three orders against a caption of 4: the fourth is the document, which sits in the other
    // list.
    EXPECT_EQ(textos(lista("tv_mantenimientos")).size(), 3);
}

TEST_F(Pestana, UnaOrdenDeUnDispositivoAjenoPreguntaYSeConservaConNo)
{
    const qint64 ev = e.evento("REVISION");
    e.dispositivo("PROPIO");
    // An identifier with no device row behind it, which is how an order looks once its device has
    // left the account.
    const QString ajeno = unico("AJ");
    const qint64 codigo = e.orden(ajeno, ev, {{"fecha_fin", QDateTime::currentDateTime().addDays(-2)}});
    ingresar();
    EXPECT_EQ(titulo(), "MANTENIMIENTOS PENDIENTES (1)");
    // Empties the dialog log, so the count of one below belongs to this double click and not to
    // the sign-in.
    e.dialogos->clear();
    e.dialogos->answerNo();
    ASSERT_TRUE(dobleClick(lista("tv_mantenimientos"), "REVISION"));
    ASSERT_EQ(e.dialogos->shown().size(), 1);
    EXPECT_EQ(e.dialogos->shown()[0].title, "ADVERTENCIA");
    EXPECT_EQ(e.dialogos->shown()[0].text,
              "EL DISPOSITIVO DE ESTE MANTENIMIENTO YA NO ESTA EN SU CUENTA. ¿DESEA ELIMINAR EL MANTENIMIENTO?");
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM mantenimientos WHERE codigo = :c", {{"c", codigo}}).toInt(), 1);
    EXPECT_EQ(titulo(), "MANTENIMIENTOS PENDIENTES (1)");
    // Yes deletes it and the count drops.
    e.dialogos->answerYes();
    ASSERT_TRUE(dobleClick(lista("tv_mantenimientos"), "REVISION"));
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM mantenimientos WHERE codigo = :c", {{"c", codigo}}).toInt(), 0);
    EXPECT_EQ(titulo(), "MANTENIMIENTOS PENDIENTES (0)");
}

TEST_F(Pestana, UnaOrdenDeUnDispositivoSinRenovarSeConservaYAbreLaVentana)
{
    const qint64 ev = e.evento("FRENOS");
    e.dispositivo("ACTIVO");
    // The lapsed device still has its row in the account. That separates it from the missing
    // device of the previous test and is why no question is expected.
    const QString vencido = e.dispositivo("SIN RENOVAR", {{"ACTIVO_RENOVACION", 0}});
    const qint64 codigo = e.orden(vencido, ev, {{"fecha_fin", QDateTime::currentDateTime().addDays(-2)}});
    ingresar();
    EXPECT_EQ(titulo(), "MANTENIMIENTOS PENDIENTES (1)");
    e.dialogos->clear();
    QString abierta;
    alAbrirModal([&](QWidget *w) { abierta = w->windowTitle() + "|" + For_mantenimientos->registro->id_dispositivo; });
    ASSERT_TRUE(dobleClick(lista("tv_mantenimientos"), "FRENOS"));
    // The text is filled inside the modal callback, so it would still be empty if no window had
    // opened.
    EXPECT_EQ(abierta, "REGISTRO DE MANTENIMIENTOS DE LA FLOTA VEHICULAR|" + vencido);
    EXPECT_TRUE(e.dialogos->shown().isEmpty());
    EXPECT_EQ(e.valor("SELECT COUNT(*) FROM mantenimientos WHERE codigo = :c", {{"c", codigo}}).toInt(), 1);
    EXPECT_EQ(titulo(), "MANTENIMIENTOS PENDIENTES (1)");
}

TEST_F(Pestana, DobleClickEnfocaElDispositivoYAbreLaVentana)
{
    const qint64 ev = e.evento("LLANTAS");
    const QString a = e.dispositivo("AAA PRIMERO");
    const QString b = e.dispositivo("BBB SEGUNDO");
    ordenVencida(b, ev, "de b");
    e.m.admin->execute("INSERT INTO documentos_dispositivo (ID_DISPOSITIVO, TITULO_DOCUMENTO, FECHA_EXPIRACION, usuario) "
                       "VALUES (:i, 'REVISION TECNICA', NOW() - INTERVAL 1 DAY, :u)",
                       {{"i", a}, {"u", e.cuenta.codigo}});
    ingresar();
    // Focus starts on the device without the order, so the double click has to move it to b. The
    // document then has to bring it back to a.
    For_principal->gr_dispositivos->setCurrentSourceRow(0);
    ASSERT_EQ(Dat_base->VT_dispositivos->field("ID").asString(), a);

    QString abierta;
    alAbrirModal([&](QWidget *) {
        abierta = Dat_base->VT_dispositivos->field("ID").asString() + "|" + For_mantenimientos->registro->id_dispositivo;
    });
    ASSERT_TRUE(dobleClick(lista("tv_mantenimientos"), "LLANTAS"));
    EXPECT_EQ(abierta, b + "|" + b);
    // The focus stays on the order's device after the window has closed.
    EXPECT_EQ(Dat_base->VT_dispositivos->field("ID").asString(), b);

    alAbrirModal([&](QWidget *) {
        abierta = Dat_base->VT_dispositivos->field("ID").asString() + "|" + For_mantenimientos->registro->id_dispositivo;
    });
    ASSERT_TRUE(dobleClick(lista("tv_alertas_docs"), "REVISION TECNICA"));
    EXPECT_EQ(abierta, a + "|" + a);
}

TEST_F(Pestana, ElBotonMantenimientosAbreLaVentanaDelDispositivoEnfocado)
{
    // Type 14 (OBD trackers) must be a known type for the device list; it is left for others.
    e.m.admin->execute("INSERT IGNORE INTO tipos_dispositivos (CODIGO, DESCRIPCION) VALUES (14, 'OBD')");
    const QString a = e.dispositivo("AAA OBD", {{"TIPO_DISPOSITIVO", 14}});
    ingresar();
    auto *boton = For_principal->findChild<QPushButton *>("bt_mantenimientos");
    ASSERT_NE(boton, nullptr);
    ASSERT_TRUE(boton->isEnabled());
    For_principal->gr_dispositivos->setCurrentSourceRow(0);
    QString visto;
    alAbrirModal([&](QWidget *w) {
        auto *v = qobject_cast<TFor_mantenimientos *>(w);
        // If another window came up, the cast gives null and the last two parts stay empty, so the
        // comparison fails with a readable text instead of a crash.
        visto = w->windowTitle() + "|" + (v ? v->pc_mantenimientos->tabText(v->pc_mantenimientos->currentIndex()) : "") +
                "|" + (v ? v->registro->id_dispositivo : "");
    });
    QTest::mouseClick(boton, Qt::LeftButton);
    // An OBD tracker without its OBD row opens it too.
    EXPECT_EQ(visto, "REGISTRO DE MANTENIMIENTOS DE LA FLOTA VEHICULAR|REGISTRO|" + a);
    EXPECT_EQ(titulo(), "MANTENIMIENTOS PENDIENTES (0)");
}
