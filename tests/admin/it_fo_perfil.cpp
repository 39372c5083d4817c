// The signed-in user's windows as the user sees them, against the sandbox: the password change
// rules with the user row still read afterwards, the logo sizes and a file that is no JPEG, group
// icons of the group shown, the search window's double clicks in each mode, and the visibility
// marks of exactly the selected devices.
#include "EntornoAdmin.h"
#include "Da_base.h"
#include "Da_base_reglas.h"
#include "Fo_filtro.h"
#include "Fo_filtro_dispositivos.h"
#include "Fo_grupos.h"
#include "Fo_logo.h"
#include "Fo_usuario.h"
#include "Lanzadores_admin.h"
#include "ReglasPerfil.h"
#include "dataset/DataSetModel.h"
#include "dataset/MemTable.h"
#include "grid/GridFilterModel.h"
#include "grid/GridView.h"
#include "ui/Navigator.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace entorno;

namespace {

// Compares the displayed text, so a column that stores a code is found by the name the user reads.
// The result is the first matching row of the source model, not of the sorted or filtered view,
// and -1 when nothing matches.
int fila(GridView *g, const char *campo, const QString &texto)
{
    const int col = g->sourceColumn(QString::fromLatin1(campo));
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->index(r, col).data(Qt::DisplayRole).toString() == texto)
            return r;
    return -1;
}

// Takes a source row, as fila returns it, and maps it through the filter model to where the view
// draws it. A row of -1 or a filtered row gives an invalid index and an empty rectangle, so
// callers need a row that is on show.
QRect celda(GridView *g, int r, const char *campo)
{
    const QModelIndex src = g->model()->index(r, g->sourceColumn(QString::fromLatin1(campo)));
    return g->tableView()->visualRect(g->filterModel()->mapFromSource(src));
}

// Item views take their mouse input on the viewport, so the click goes there and not to the tree
// view. processEvents lets queued work finish before the caller checks the result.
void clic(GridView *g, int r, const char *campo, Qt::KeyboardModifiers mod = {})
{
    QTest::mouseClick(g->tableView()->viewport(), Qt::LeftButton, mod, celda(g, r, campo).center());
    QApplication::processEvents();
}

// The plain click comes first because a Qt item view reports a double click only on the index that
// was pressed before. The point is worked out once, so both events hit the same place even if the
// first one changes the layout.
void dobleClic(GridView *g, int r, const char *campo)
{
    const QPoint p = celda(g, r, campo).center();
    QTest::mouseClick(g->tableView()->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(g->tableView()->viewport(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
}

// Goes through the mouse instead of calling a slot, so a disabled button would do nothing here, as
// for a user.
void pulsar(QPushButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
}

// clear() removes what an earlier case left behind; the text then arrives key by key, so leading
// and trailing blanks reach the edit as typed.
void teclear(QLineEdit *e, const QString &texto)
{
    e->clear();
    QTest::keyClicks(e, texto);
}

// A picture file of a size, colour and format.
QString imagen(const QTemporaryDir &dir, const QString &nombre, int w, int h, const char *formato,
               QColor color = Qt::darkCyan)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    const QString ruta = dir.filePath(nombre);
    // The format comes from the argument and not from the file name, which lets a caller write PNG
    // data under a .jpg name.
    EXPECT_TRUE(img.save(ruta, formato)) << nombre.toStdString();
    return ruta;
}

// Returns the raw file content, so a comparison with a database column is byte for byte and would
// notice a picture that was encoded again.
QByteArray bytes(const QString &ruta)
{
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Holds one environment and one temporary folder per test. Modal windows are driven through abrir:
// the step is registered first, then the launcher opens the window and the step runs while it is
// shown. The helpers below it write live rows and read back what was stored.
class FoPerfil : public ::testing::Test {
protected:
    EntornoAdmin e;
    QTemporaryDir dir;

    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        ASSERT_TRUE(e.iniciar(false));
        registrar_lanzadores_admin();
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp ended early, so without a sandbox there is no
        // environment to close.
        if (TestEnv::available())
            e.terminar();
    }

    // Runs a modal launcher with `paso` while its window is shown.
    void abrir(const char *control, const std::function<void(QWidget *)> &paso)
    {
        // The checks live inside the step, so a window that did not open would skip them without a
        // failure; this flag turns that case into one.
        bool visto = false;
        enModal([&](QWidget *w) {
            visto = true;
            paso(w);
        });
        EXPECT_TRUE(Launcher::run(QString::fromLatin1(control)));
        EXPECT_TRUE(visto) << control;
    }

    // Asks the table by SQL instead of reading Q_usuario, so the answer is what is stored and not
    // what the data set still holds.
    QString claveGuardada()
    {
        return e.m.admin->scalar("SELECT CLAVE FROM usuarios WHERE CODIGO = :c", {{"c", e.cuenta.codigo}}).toString();
    }

    // A live device row: ID, position, shown or not, waiting time run out or not.
    void vivo(int codigo, const QString &id, double lat, double lon, bool visible, bool espera = false)
    {
        // Fills a row of VT_registro and hands it to postear_registro instead of posting it
        // directly. With espera true the row gets COLOR_NARANJA in ENCENDIDO, which the visibility
        // test relies on. Grids show the device as "UNIDAD " followed by the ID, the text the
        // tests search for.
        MemTable &r = *Dat_base->VT_registro;
        r.append();
        r.field("CODIGO").setValue(codigo);
        r.field("ID").setValue(id);
        r.field("DISPOSITIVO").setValue("UNIDAD " + id);
        r.field("PLACA").setValue("P-" + QString::number(codigo));
        r.field("GRUPO").setValue("SIN AGRUPAR");
        r.field("U_LAT").setValue(lat);
        r.field("U_LON").setValue(lon);
        r.field("U_ESTADO").setValue("000010000000");
        r.field("VISUALIZAR").setValue(visible);
        Dat_base->postear_registro(espera);
    }
    // Joins the IDs of the rows whose VISUALIZAR is true, in table order and with one blank
    // between them; no such row gives the empty string. Rows 2 and 3 marked give "V2 V3" when the
    // IDs are V2 and V3.
    QString visibles()
    {
        MemTable &r = *Dat_base->VT_registro;
        QStringList out;
        for (int i = 0; i < r.recordCount(); ++i)
            if (r.valueAt(i, r.field("VISUALIZAR")).toBool())
                out << r.valueAt(i, r.field("ID")).toString();
        return out.join(' ');
    }
};

} // namespace

// Runs refused entries, one accepted change and then a second change that starts from the first
// one's result. The stored password is read after each attempt, so a message without the right
// effect on the table still fails.
TEST_F(FoPerfil, CambioDeClaveYElUsuarioSigueLeyendose)
{
    abrir("PerfildeUsuario1", [&](QWidget *) {
        TFor_usuario &w = *For_usuario;
        EXPECT_EQ(w.windowTitle(), "PERFIL DE USUARIO");
        EXPECT_EQ(w.te_usuario->text(), e.cuenta.usuario);
        EXPECT_EQ(w.te_descripcion->text(), e.cuenta.descripcion);
        EXPECT_TRUE(w.te_usuario->isReadOnly());
        for (QLineEdit *c : {w.te_clave_anterior, w.te_clave_nueva, w.te_clave_repetir})
            EXPECT_EQ(c->echoMode(), QLineEdit::Password);
        // The cases show the order of the checks: old password, then the policy, then the
        // repetition. The first differs from the stored password in letter case alone. The second
        // has a trailing blank in the old password, which is accepted, and both a weak new
        // password and a wrong repetition, yet the policy message appears. In the third a trailing
        // blank in the new password breaks the policy. The last passes the first two checks and
        // fails on its final character.
        const struct {
            const char *anterior, *nueva, *repetida;
            QString mensaje;
        } rechazos[] = {
            {"clave1", "Nueva2025#", "Nueva2025#", "Clave incorrecta"},
            {"Clave1 ", "Abcd1!x", "otra", ReglasPerfil::politica_clave()},
            {"Clave1", "Nueva2025# ", "Nueva2025#", ReglasPerfil::politica_clave()},
            {"Clave1", "Nueva2025#", "Nueva2025$", "Clave no coincide, ingrese nuevamente"},
        };
        for (const auto &r : rechazos) {
            teclear(w.te_clave_anterior, r.anterior);
            teclear(w.te_clave_nueva, r.nueva);
            teclear(w.te_clave_repetir, r.repetida);
            pulsar(w.cxButton1);
            EXPECT_EQ(e.dialogos->lastText(), r.mensaje) << r.anterior << " / " << r.nueva;
            // A refusal leaves the window open for another try and the stored password untouched.
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(claveGuardada(), "Clave1");
        }
        // The old password with blanks, the repetition with blanks: stored as typed.
        teclear(w.te_clave_anterior, "  Clave1 ");
        teclear(w.te_clave_nueva, "Nueva2025#");
        teclear(w.te_clave_repetir, " Nueva2025# ");
        pulsar(w.cxButton1);
        EXPECT_EQ(e.dialogos->lastText(), "Nueva clave registrada con éxito");
        EXPECT_FALSE(w.isVisible()) << "the window closes";
    });
    EXPECT_EQ(claveGuardada(), "Nueva2025#");
    // The user row is still read after the change, with its new password.
    Dat_base->Q_usuario->refresh();
    ASSERT_EQ(Dat_base->Q_usuario->recordCount(), 1);
    EXPECT_EQ(Dat_base->Q_usuario->field("CODIGO").asLargeInt(), e.cuenta.codigo);

    // Shown again: the edits are empty and the new password is the old one now.
    abrir("PerfildeUsuario1", [&](QWidget *) {
        TFor_usuario &w = *For_usuario;
        for (QLineEdit *c : {w.te_clave_anterior, w.te_clave_nueva, w.te_clave_repetir})
            EXPECT_TRUE(c->text().isEmpty());
        // The password set a moment ago now has to pass as the old one. The next one has nine
        // characters and is accepted, while the seven of "Abcd1!x" were refused above.
        teclear(w.te_clave_anterior, "Nueva2025#");
        teclear(w.te_clave_nueva, "Otra2025!");
        teclear(w.te_clave_repetir, "Otra2025!");
        pulsar(w.cxButton1);
        EXPECT_EQ(e.dialogos->lastText(), "Nueva clave registrada con éxito");
    });
    EXPECT_EQ(claveGuardada(), "Otra2025!");
    Dat_base->Q_usuario->refresh();
    EXPECT_EQ(Dat_base->Q_usuario->recordCount(), 1);
}

// Covers a cancelled choice, a picture that is too wide, one at the limit and one of the wrong
// format. Each upload is compared with the column in the table, so the order matters: the last
// case expects the picture of the case before it to be still there.
TEST_F(FoPerfil, LogoJpegConYSinAviso)
{
    // The widths sit on both sides of the limit: 725 brings the warning, 724 does not. The third
    // file has a .jpg name but PNG content, so it is told apart by what is in it.
    const QString grande = imagen(dir, "ancho.jpg", 725, 100, "JPG");
    const QString justo = imagen(dir, "justo.jpg", 724, 500, "JPG");
    const QString png = imagen(dir, "falso.jpg", 300, 80, "PNG");
    auto logo = [&] {
        return e.m.admin->scalar("SELECT logo FROM usuarios WHERE CODIGO = :c", {{"c", e.cuenta.codigo}}).toByteArray();
    };
    abrir("Subirlogo1", [&](QWidget *) {
        TFor_logo &w = *For_logo;
        EXPECT_EQ(w.windowTitle(), "CAMBIAR LOGO");
        // Cancelled picture dialog: nothing.
        e.archivos->cancelOpen();
        pulsar(w.Button1);
        EXPECT_TRUE(e.dialogos->shown().isEmpty());
        EXPECT_TRUE(logo().isEmpty());

        e.archivos->answerOpen(grande);
        pulsar(w.Button1);
        // The list must hold this one message exactly; the cancelled dialog before it showed none,
        // so nothing had to be cleared.
        EXPECT_EQ(e.dialogos->texts(), QStringList{ReglasPerfil::aviso_tamano()});
        EXPECT_EQ(logo(), bytes(grande)) << "stored after the warning";
        EXPECT_FALSE(w.Image1->pixmap().isNull());

        // Without this the warning of the wide picture would still be listed and the check for an
        // empty list would fail.
        e.dialogos->clear();
        e.archivos->answerOpen(justo);
        pulsar(w.Button1);
        EXPECT_TRUE(e.dialogos->shown().isEmpty());
        EXPECT_EQ(logo(), bytes(justo));

        e.archivos->answerOpen(png);
        pulsar(w.Button1);
        // A fatal check, because the next line reads the first element of the list.
        ASSERT_EQ(e.dialogos->shown().size(), 1);
        EXPECT_EQ(e.dialogos->shown()[0].icon, Dialogs::Icon::Error);
        EXPECT_EQ(e.dialogos->lastText(),
                  "Asegúrese de que la imagen seleccionada es de  tipo JPEG con formato correcto. \r\r");
        EXPECT_EQ(logo(), bytes(justo)) << "the stored logo stays";
    });
}

// Follows the icon of the group clicked last in the grid: refused, stored, shown and removed. A
// second and a third group serve as controls, so an icon written to the wrong row is noticed.
TEST_F(FoPerfil, IconosDelGrupoMostrado)
{
    const qint64 g1 = e.m.insertar("INSERT INTO grupos (usuario, grupo, color) VALUES (:u, 'NORTE', 255)",
                                   {{"u", e.cuenta.codigo}});
    const qint64 g2 = e.m.insertar("INSERT INTO grupos (usuario, grupo, color) VALUES (:u, 'SUR', 0)",
                                   {{"u", e.cuenta.codigo}});
    // Comes after the two inserts so that the window's grid can show both groups.
    Dat_base->abrir_catalogos();
    const QString rojo = imagen(dir, "rojo.png", 32, 32, "PNG", Qt::red);
    const QString azul = imagen(dir, "azul.png", 32, 32, "PNG", Qt::blue);
    // One pixel higher than the 32 by 32 pictures that are accepted.
    const QString alto = imagen(dir, "alto.png", 32, 33, "PNG");
    // Returns the QVariant itself, so a NULL column, meaning no icon, can be told from stored
    // bytes.
    auto icono = [&](qint64 g) {
        return e.m.admin->scalar("SELECT icono FROM grupos WHERE codigo = :g", {{"g", g}});
    };
    // Decodes the stored picture and samples one pixel. The sources are filled with one colour and
    // PNG loses nothing, so the colour must match exactly.
    auto color = [](const QVariant &png) { return QImage::fromData(png.toByteArray()).pixelColor(5, 5); };

    abrir("Agrupaciondedispositivos1", [&](QWidget *) {
        TFor_grupos &w = *For_grupos;
        EXPECT_EQ(w.windowTitle(), "AGRUPACION DE DISPOSITIVOS");
        EXPECT_FALSE(w.nav_grupos->isButtonVisible(Navigator::Insert));
        EXPECT_TRUE(w.nav_grupos->isButtonVisible(Navigator::Append));
        // No group clicked yet: nothing is written anywhere.
        pulsar(w.cxButton1);
        EXPECT_EQ(e.dialogos->lastText(), "SELECCIONE UN GRUPO GUARDADO PARA SU ICONO");

        // The click makes NORTE the group that the icon buttons act on.
        clic(w.cxGrid1, fila(w.cxGrid1, "grupo", "NORTE"), "grupo");
        e.archivos->answerOpen(alto);
        pulsar(w.cxButton1);
        EXPECT_EQ(e.dialogos->lastText(), ReglasPerfil::aviso_tamano());
        // Here the size message is a refusal, unlike for the logo, where the picture is stored
        // after the same text.
        EXPECT_TRUE(icono(g1).isNull());

        e.archivos->answerOpen(rojo);
        pulsar(w.cxButton1);
        ASSERT_FALSE(icono(g1).isNull());
        EXPECT_EQ(QImage::fromData(icono(g1).toByteArray()).size(), QSize(32, 32));
        EXPECT_EQ(color(icono(g1)), QColor(Qt::red));
        EXPECT_TRUE(icono(g2).isNull());
        EXPECT_FALSE(w.img_icono->pixmap().isNull());

        // A group added now: its icon goes to it, the first group keeps its own.
        QTest::mouseClick(w.nav_grupos->button(Navigator::Append), Qt::LeftButton);
        QApplication::processEvents();
        clic(w.cxGrid1, Dat_base->Q_grupos->insertPosition(), "grupo");
        // With a null widget QTest sends each key to whatever has the focus at that moment, so the
        // letters follow it into the cell editor once that is open.
        QTest::keyClicks(nullptr, "ESTE");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::mouseClick(w.nav_grupos->button(Navigator::Post), Qt::LeftButton);
        QApplication::processEvents();
        // The code of the new group is not known to the test, so it is read back by name,
        // restricted to this account.
        const qint64 g3 = e.m.admin
                              ->scalar("SELECT codigo FROM grupos WHERE usuario = :u AND grupo = 'ESTE'",
                                       {{"u", e.cuenta.codigo}})
                              .toLongLong();
        ASSERT_GT(g3, 0);
        clic(w.cxGrid1, fila(w.cxGrid1, "grupo", "ESTE"), "grupo");
        // A group without an icon must clear the picture that NORTE left on show.
        EXPECT_TRUE(w.img_icono->pixmap().isNull());
        e.archivos->answerOpen(azul);
        pulsar(w.cxButton1);
        EXPECT_EQ(color(icono(g3)), QColor(Qt::blue));
        EXPECT_EQ(color(icono(g1)), QColor(Qt::red));

        // ELIMINAR ICONO on the first group: the column and the icon file.
        Dat_iconosPersonalizados->cargar_iconos_personalizados(int(e.cuenta.codigo));
        const QString archivo = Dat_iconosPersonalizados->archivo_icono(int(e.cuenta.codigo), "NORTE");
        // Makes sure the file was really written, otherwise its absence after the removal would
        // prove nothing.
        ASSERT_TRUE(QFile::exists(archivo));
        clic(w.cxGrid1, fila(w.cxGrid1, "grupo", "NORTE"), "grupo");
        pulsar(w.cxButton2);
        EXPECT_TRUE(icono(g1).isNull());
        EXPECT_FALSE(QFile::exists(archivo));
        EXPECT_EQ(color(icono(g3)), QColor(Qt::blue));
        EXPECT_TRUE(w.img_icono->pixmap().isNull());
    });
    // Afterwards the main window loads its devices again and rebuilds their layer.
    EXPECT_EQ(e.principal.recargas, 1);
    EXPECT_TRUE(e.principal.capas.contains(MapaCapa::Dispositivos));
}

// Changes a device's group through the list in its grid cell and checks that the table follows at
// the post and not before. The column stores the group's code while the cell shows its name.
TEST_F(FoPerfil, GrupoDeUnDispositivo)
{
    const qint64 g1 = e.m.insertar("INSERT INTO grupos (usuario, grupo, color) VALUES (:u, 'NORTE', 0)",
                                   {{"u", e.cuenta.codigo}});
    const qint64 g2 = e.m.insertar("INSERT INTO grupos (usuario, grupo, color) VALUES (:u, 'SUR', 0)",
                                   {{"u", e.cuenta.codigo}});
    const QString id = unico("G");
    const qint64 tipo = e.m.insertar("INSERT INTO tipos_dispositivos (DESCRIPCION) VALUES ('IT ADMIN')");
    // A shared_ptr runs its deleter when it leaves the scope even though it holds a null pointer.
    // So the type row is deleted also when a fatal check returns early, and before TearDown closes
    // the environment. It is declared after tipo because the deleter refers to it.
    const std::shared_ptr<void> borrarTipo(nullptr, [&](void *) {
        e.m.admin->execute("DELETE FROM tipos_dispositivos WHERE CODIGO = :t", {{"t", tipo}});
    });
    e.dispositivo(e.cuenta.codigo, id, 0,
                  {{"DESCRIPCION", "FURGON 7"}, {"ID_MAIL", "XYZ-1"}, {"GRUPO", g1}, {"TIPO_DISPOSITIVO", tipo}});
    Dat_base->abrir_catalogos();
    // The device list the main window opened at sign-in.
    Dat_base->Q_dispositivos->close();
    // The parameter is set between close and open, so the list is read again for this account and
    // includes the device just inserted.
    Dat_base->Q_dispositivos->param("usuario").setValue(e.cuenta.codigo);
    Dat_base->Q_dispositivos->open();
    auto grupo = [&] {
        return e.m.admin->scalar("SELECT GRUPO FROM dispositivos WHERE ID = :i", {{"i", id}}).toLongLong();
    };
    abrir("Agrupaciondedispositivos1", [&](QWidget *) {
        TFor_grupos &w = *For_grupos;
        for (Navigator::Button b : {Navigator::Insert, Navigator::Append, Navigator::Delete})
            EXPECT_FALSE(w.nav_dispositivos->isButtonVisible(b));
        GridView *g = w.cxGrid2;
        // The grid shows the description and ID_MAIL joined by a blank in this column.
        const int r = fila(g, "NDISPOSITIVO", "FURGON 7 XYZ-1");
        ASSERT_GE(r, 0);
        EXPECT_EQ(g->cellText(r, *g->column("GRUPO")), "NORTE");
        clic(g, r, "GRUPO");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QApplication::processEvents();
        auto *lista = qobject_cast<QComboBox *>(QApplication::focusWidget());
        ASSERT_NE(lista, nullptr);
        EXPECT_EQ(lista->currentText(), "NORTE");
        // One step down moves from NORTE to SUR, the next group in the list.
        QTest::keyClick(lista, Qt::Key_Down);
        QApplication::processEvents();
        EXPECT_EQ(g->cellText(r, *g->column("GRUPO")), "SUR");
        EXPECT_EQ(grupo(), g1) << "not saved before the post";
        QTest::mouseClick(w.nav_dispositivos->button(Navigator::Post), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(grupo(), g2);
    });
}

// Checks which double clicks centre the map: the device has to be marked visible and the main
// window has to have visualizar on. Both the device list and the alert list are tried, with a
// hidden device, with visualizar off and with both conditions met.
TEST_F(FoPerfil, BusquedaCentraSoloEnModoVisualizar)
{
    const QString p = unico("F");
    vivo(1, p + "A", -12.05, -77.04, true);
    vivo(2, p + "B", -12.10, -77.00, false);
    // The live rows feed the first grid; these table rows give the alerts their description in the
    // second, where the text is "UNIDAD A" without the unique prefix.
    e.dispositivo(e.cuenta.codigo, p + "A", 0, {{"DESCRIPCION", "UNIDAD A"}});
    e.dispositivo(e.cuenta.codigo, p + "B", 0, {{"DESCRIPCION", "UNIDAD B"}});
    const QDateTime ahora(QDate(2031, 4, 2), QTime(15, 20, 5));
    // The alerts lie one hour before the fixed clock, at 14:20:05, inside the window's default
    // range of 00:00:00 to 15:20:05. Their position of -1, -1 differs from the live ones, so the
    // last checks can tell which was used.
    for (const QString &id : {p + "A", p + "B"})
        e.m.insertar("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, LAT, LON) VALUES (:i, 'SOS', :f, -1, -1)",
                     {{"i", id}, {"f", ahora.addSecs(-3600)}});
    Clock::setFixed(ahora);

    // This window is not modal, so run() returns while it is open and the test goes on without
    // enModal.
    EXPECT_TRUE(Launcher::run(QStringLiteral("bt_filtro")));
    ASSERT_NE(For_filtro, nullptr);
    TFor_filtro &w = *For_filtro;
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModal());
    EXPECT_EQ(w.de_inicio->dateTime(), QDateTime(ahora.date(), QTime(0, 0)));
    EXPECT_EQ(w.de_fin->dateTime(), ahora);

    GridView *d = w.cxGrid1;
    dobleClic(d, fila(d, "DISPOSITIVO", "UNIDAD " + p + "B"), "DISPOSITIVO");
    EXPECT_TRUE(e.principal.centros.isEmpty()) << "a hidden device";
    // Device A is visible, so this switch is the sole reason left for not centring.
    e.principal.visualizar = false;
    dobleClic(d, fila(d, "DISPOSITIVO", "UNIDAD " + p + "A"), "DISPOSITIVO");
    EXPECT_TRUE(e.principal.centros.isEmpty()) << "follow mode";
    e.principal.visualizar = true;
    dobleClic(d, fila(d, "DISPOSITIVO", "UNIDAD " + p + "A"), "DISPOSITIVO");
    ASSERT_EQ(e.principal.centros.size(), 1);
    EXPECT_DOUBLE_EQ(e.principal.centros[0].lat, -12.05);
    EXPECT_DOUBLE_EQ(e.principal.centros[0].lon, -77.04);
    EXPECT_EQ(e.principal.centros[0].zoom, 17);
    EXPECT_EQ(e.principal.seguidos, QStringList{p + "A"});

    w.pc_filtro->setCurrentIndex(1);
    pulsar(w.cxButton1);
    GridView *a = w.cxGrid2;
    // Both alerts are listed, also the one of the hidden device; hiding affects the centring and
    // not the search.
    ASSERT_EQ(a->model()->rowCount(), 2);
    dobleClic(a, fila(a, "DESCRIPCION", "UNIDAD B"), "DESCRIPCION");
    EXPECT_EQ(e.principal.centros.size(), 1) << "an alert of a hidden device";
    e.principal.visualizar = false;
    dobleClic(a, fila(a, "DESCRIPCION", "UNIDAD A"), "DESCRIPCION");
    EXPECT_EQ(e.principal.centros.size(), 1) << "follow mode";
    e.principal.visualizar = true;
    // Emptied so that the next double click has to add its own entry and the earlier one cannot
    // satisfy the checks.
    e.principal.centros.clear();
    e.principal.seguidos.clear();
    dobleClic(a, fila(a, "DESCRIPCION", "UNIDAD A"), "DESCRIPCION");
    ASSERT_EQ(e.principal.centros.size(), 1);
    EXPECT_DOUBLE_EQ(e.principal.centros[0].lat, -12.05) << "the device's last position, not the alert's";
    EXPECT_EQ(e.principal.centros[0].zoom, 17);
    EXPECT_EQ(e.principal.seguidos, QStringList{p + "A"});
    w.close();
}

// Applies the visibility buttons to no rows, to some and to all, then clicks single boxes. Row 3
// carries the waiting-time mark throughout, so a change of visibility that rewrites ENCENDIDO
// would show.
TEST_F(FoPerfil, MarcaExactamenteLasFilasSeleccionadas)
{
    const QString p = unico("V");
    // Five rows: the fifth starts visible and the third has its waiting time run out.
    for (int i = 1; i <= 5; ++i)
        vivo(i, p + QString::number(i), -12, -77, i == 5, i == 3);
    MemTable &r = *Dat_base->VT_registro;
    ASSERT_TRUE(r.locate("CODIGO", 3));
    ASSERT_EQ(r.field("ENCENDIDO").asInteger(), ReglasBase::COLOR_NARANJA);

    abrir("DISPOSITIVOS1", [&](QWidget *) {
        EXPECT_EQ(e.principal.filtrando, QList<bool>{true}) << "live frames are dropped meanwhile";
        TFor_filtro_dispositivos &w = *For_filtro_dispositivos;
        EXPECT_EQ(w.windowTitle(), "FILTRO DE DISPOSITIVOS");
        GridView *g = w.cxGrid1;
        // Nothing selected: nothing changes.
        pulsar(w.Button2);
        pulsar(w.Button3);
        EXPECT_EQ(visibles(), p + "5");

        // A plain click starts the selection and Ctrl adds to it. Row 2 is left out between the
        // others, so marking a whole range instead of the selected rows would fail.
        clic(g, fila(g, "DISPOSITIVO", "UNIDAD " + p + "1"), "DISPOSITIVO");
        clic(g, fila(g, "DISPOSITIVO", "UNIDAD " + p + "3"), "DISPOSITIVO", Qt::ControlModifier);
        clic(g, fila(g, "DISPOSITIVO", "UNIDAD " + p + "4"), "DISPOSITIVO", Qt::ControlModifier);
        pulsar(w.Button3);
        // Rows 1, 3 and 4 were selected and become visible; row 5 was not selected and keeps the
        // mark it had.
        EXPECT_EQ(visibles(), QStringList({p + "1", p + "3", p + "4", p + "5"}).join(' '));
        ASSERT_TRUE(r.locate("CODIGO", 3));
        EXPECT_EQ(r.field("ENCENDIDO").asInteger(), ReglasBase::COLOR_NARANJA) << "the waiting-time mark stays";

        // Selects the five rows, so that Button4 then hides them together, row 5 included.
        pulsar(w.Button1);
        EXPECT_EQ(g->selectedSourceRows().size(), 5);
        pulsar(w.Button4);
        EXPECT_EQ(visibles(), "");
        ASSERT_TRUE(r.locate("CODIGO", 3));
        EXPECT_EQ(r.field("ENCENDIDO").asInteger(), ReglasBase::COLOR_NARANJA);

        // One box at a time.
        clic(g, fila(g, "DISPOSITIVO", "UNIDAD " + p + "2"), "VISUALIZAR");
        EXPECT_EQ(visibles(), p + "2");
        clic(g, fila(g, "DISPOSITIVO", "UNIDAD " + p + "3"), "VISUALIZAR");
        EXPECT_EQ(visibles(), p + "2 " + p + "3");
        ASSERT_TRUE(r.locate("CODIGO", 3));
        EXPECT_EQ(r.field("ENCENDIDO").asInteger(), ReglasBase::COLOR_NARANJA);
    });
    // One true on opening and one false after closing: the frames are let through again.
    EXPECT_EQ(e.principal.filtrando, QList<bool>({true, false}));
    EXPECT_TRUE(e.principal.capas.contains(MapaCapa::Dispositivos));
}
