/*
 * Prepares a test in which grid windows can be opened, clicked and read as a user would, with a
 * fixed time and a local web server answering address lookups. SetUp goes from settings to sign-in
 * to the frozen clock and ends with two devices in memory, the first one focused. Tests add alert
 * rows through the admin connection, open a window and compare what the grid shows. The free
 * helpers share one lookup from field name to view cell, so they work on the grid as displayed.
 * TearDown deletes by the two device ids what was stored for them.
 */
#pragma once
// The alert and camera windows against the sandbox: a signed-in account, one device row in the
// device grid, a stand-in geocoder, the recording main window and scripted dialogs; helpers to
// read a grid's column and read the file log.
#include "FakeHttpServer.h"
#include "RecordingMainWindow.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "SesionPrincipal.h"
#include "base/Clock.h"
#include "dataset/MemTable.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Launcher.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace alertas_it {

using namespace sesion;

// The moment the clock is fixed at; `hoy(9, 30)` is 09:30 of the same day, so expected dates do
// not depend on when the tests run.
const QDateTime kAhora(QDate(2025, 3, 20), QTime(12, 0));

inline QDateTime hoy(int h, int m = 0) { return QDateTime(kAhora.date(), QTime(h, m)); }

// The view index of a grid cell (row as shown, by field).
inline QModelIndex indice(GridView *g, int fila, const QString &campo)
{
    // View columns need not match the source's, so each one is mapped back and compared with the
    // field's source column. If none maps to the field, the result is an invalid index.
    QAbstractItemModel *m = g->tableView()->model();
    const int fuente = g->sourceColumn(campo);
    for (int c = 0; c < m->columnCount(); ++c) {
        const QModelIndex i = m->index(fila, c);
        if (g->sourceIndex(i).column() == fuente)
            return i;
    }
    return {};
}

// The texts of one column as the grid shows them, top to bottom.
inline QStringList columna(GridView *g, const QString &campo)
{
    QStringList textos;
    // An invalid index yields an empty text, so a field that is not shown gives a list of empty
    // strings as long as the grid, not an empty list.
    for (int r = 0; r < g->tableView()->model()->rowCount(); ++r)
        textos << indice(g, r, campo).data().toString();
    return textos;
}

// A click on a cell.
inline void clic(GridView *g, int fila, const QString &campo)
{
    QTreeView *v = g->tableView();
    const QModelIndex i = indice(g, fila, campo);
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(i.isValid());
    // The cell is scrolled into view first, because the rectangle of an off-screen cell lies
    // outside the viewport and the click would miss.
    v->scrollTo(i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(i).center());
}

// Opens a combo's list with the keyboard and clicks the entry with this text.
inline bool elegir_entrada(QComboBox *combo, const QString &texto)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_F4);
    QAbstractItemView *lista = combo->view();
    // Returns false when the list did not open or the text is not in it, so callers wrap the call
    // in ASSERT_TRUE.
    if (!lista->isVisible())
        return false;
    // The whole text must match, including case.
    const int fila = combo->findText(texto, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (fila < 0)
        return false;
    const QModelIndex i = lista->model()->index(fila, combo->modelColumn(), lista->rootIndex());
    lista->scrollTo(i);
    const QPoint en = lista->visualRect(i).center();
    // Press and release go to the popup's viewport, as with a real mouse, so the combo takes the
    // choice through its own signals rather than by a set index.
    QTest::mousePress(lista->viewport(), Qt::LeftButton, {}, en);
    QTest::mouseRelease(lista->viewport(), Qt::LeftButton, {}, en);
    QApplication::processEvents();
    return true;
}

// Everything the file log holds so far.
inline QString texto_log()
{
    TesviCore->vaciar_log();
    QString todo;
    // The iterator promises no order, so texts from different files may come in any sequence; a
    // file that cannot be opened is passed over.
    QDirIterator it(TesviCore->carpeta_logs(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            todo += QString::fromUtf8(f.readAll());
    }
    return todo;
}

class Entorno : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        // The handler reads the flag on each request, so a test can switch failures on at any
        // point. A good reply echoes the latitude: a request for -12.3 answers "AV. LAT -12.3",
        // which shows which position an address belongs to. Failed requests are counted too.
        geocoder.route(QStringLiteral("/nominatim/reverse"), [this](const FakeHttpCall &c) {
            ++consultas;
            if (geocoder_falla)
                return FakeHttpServer::reply(500, "");
            return FakeHttpServer::reply(200, "<reversegeocode><result place_id=\"1\">AV. LAT "
                                                  + c.query.queryItemValue(QStringLiteral("lat")).toUtf8()
                                                  + "</result></reversegeocode>");
        });
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder1_url"), QString());
        Settings::setOverride(QStringLiteral("geocodificacion/geocoder2_url"), geocoder.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/nominatim_url"), QString());
        Settings::setOverride(QStringLiteral("geocodificacion/cruce_url"), geocoder.baseUrl());
        Settings::setOverride(QStringLiteral("geocodificacion/timeout_ms"), 1000);
        // Without this, an address cached by an earlier test would be given with no request and
        // the counts would be off.
        Rastreo->GeoCache_Clear();
        // Made once and kept for later tests; TearDown leaves it alone.
        if (!Devexpress)
            Devexpress = new TDevexpress;
        Launcher::clear();
        cuenta.crear(m);
        ASSERT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
        Clock::setFixed(kAhora);
        // Fresh ids keep this test's rows apart from others in the shared database and are the
        // keys TearDown deletes by.
        id = unico("AL");
        otro = unico("AO");
        dispositivo(id, "CAMION 7", "NORTE", 3);
        dispositivo(otro, "CAMION 8", "SUR", 2);
        // Comes after both rows exist, so that the first device is the focused one when a window
        // opens.
        Dat_base->VT_dispositivos->locate(QStringLiteral("ID"), id);
    }

    void TearDown() override
    {
        // gtest runs TearDown even when SetUp was skipped, and then there is no connection to
        // clean up with.
        if (!TestEnv::available())
            return;
        Clock::reset();
        // Windows go first, while the data they show still exists; the deletes below also need
        // `m.admin`, so `terminar` is last.
        Launcher::freeWindows();
        Launcher::clear();
        for (const QString &i : {id, otro}) {
            const SqlParams p = {{QStringLiteral("i"), i}};
            m.admin->execute(QStringLiteral("DELETE FROM alertas WHERE ID_DISPOSITIVO = :i"), p);
            m.admin->execute(QStringLiteral("DELETE FROM comandos_gprs WHERE ID_DISPOSITIVO = :i"), p);
            m.admin->execute(QStringLiteral("DELETE FROM fotos WHERE id = :i"), p);
        }
        cuenta.borrar(m);
        m.terminar();
    }

    void dispositivo(const QString &i, const char *nombre, const char *grupo, int tipo)
    {
        // The row lives in memory alone; nothing is written to the device table of the database.
        MemTable *r = Dat_base->VT_registro;
        r->append();
        r->field(QStringLiteral("ID")).setValue(i);
        r->field(QStringLiteral("DISPOSITIVO")).setValue(QString::fromUtf8(nombre));
        r->field(QStringLiteral("GRUPO")).setValue(QString::fromUtf8(grupo));
        r->field(QStringLiteral("TIPO")).setValue(tipo);
        r->post();
    }

    // Speed 42 and the note are fixed. `tipo` picks the kind shown in the grid: 1 ALERTA, 2
    // EVENTO, 3 INFRACCION.
    void alerta(const QString &i, const QDateTime &f, const char *texto, double lat, double lon, int tipo = 1)
    {
        m.admin->execute(QStringLiteral("INSERT INTO alertas (ID_DISPOSITIVO, ALERTA, FECHA, LAT, LON, VEL, TIPO, "
                                        "OBSERVACION) VALUES (:i, :a, :f, :la, :lo, 42, :t, 'NOTA')"),
                         {{QStringLiteral("i"), i}, {QStringLiteral("a"), QString::fromUtf8(texto)},
                          {QStringLiteral("f"), f}, {QStringLiteral("la"), lat}, {QStringLiteral("lo"), lon},
                          {QStringLiteral("t"), tipo}});
    }

    Programa m;
    Cuenta cuenta;
    QString id, otro;
    FakeHttpServer geocoder;
    // Atomic because the server's handler and the test both touch them, possibly from different
    // threads.
    std::atomic<int> consultas{0};
    std::atomic<bool> geocoder_falla{false};
    RecordingMainWindowScope principal;
    ScriptedDialogsScope dialogos;
    ScriptedFileDialogsScope archivos;
    QTemporaryDir carpeta;
};

} // namespace alertas_it
