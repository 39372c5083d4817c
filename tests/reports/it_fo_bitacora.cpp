// The connection and activity logs against the sandbox, opened from the main window's entries:
// the user's rows, then each direct sub-user's (a grand-child's absent), the periods each window
// sets, an activity on another user's vehicle left out, and the connection export read back.
#include "SesionPrincipal.h"
#include "Fo_bitacora.h"
#include "Fo_bitacoraActividades.h"
#include "Lanzadores_kpi.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "base/Clock.h"
#include "ddevexpress.h"
#include "grid/GridView.h"
#include "ui/Launcher.h"

#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QTimer>

using namespace sesion;


namespace {

// The fixed time behind both default periods: one month back gives 20 February 12:00 for the
// connections, and seven days back at midnight gives 13 March 00:00 for the activities.
const QDateTime kAhora(QDate(2025, 3, 20), QTime(12, 0));

// The year is the one of kAhora, so en(3, 10, 8) is 10 March 2025 at 08:00.
QDateTime en(int mes, int dia, int h) { return QDateTime(QDate(2025, mes, dia), QTime(h, 0)); }

// The texts of one column as the grid shows them, top to bottom.
QStringList columna(GridView *g, const QString &campo)
{
    // Walks the view's model, because its rows are in the order shown on screen. Each cell is
    // mapped back to its source column, so the field is found wherever its column stands in the
    // view.
    QAbstractItemModel *m = g->tableView()->model();
    const int fuente = g->sourceColumn(campo);
    QStringList textos;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            if (g->sourceIndex(i).column() == fuente)
                textos << i.data().toString();
        }
    return textos;
}

// Prints the first sheet as a JSON list of rows. Every cell goes through str(), and xlrd gives
// numbers as floats, so a numeric cell holding 3 arrives as "3.0".
const char *kLeerXls = R"PY(
import json, sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([[str(s.cell(r, c).value) for c in range(s.ncols)] for r in range(s.nrows)]))
)PY";

// Reads the workbook with a separate program, so the export is checked by something other than the
// code that wrote it. If that fails, the list comes back empty and the caller's size check stops
// the test.
QList<QStringList> leer_xls(const QString &archivo)
{
    QProcess p;
    const QString python =
        QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(kLeerXls), archivo});
    p.waitForFinished(60000);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QList<QStringList> filas;
    for (const QJsonValue &f : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList textos;
        for (const QJsonValue &v : f.toArray())
            textos << v.toString();
        filas << textos;
    }
    return filas;
}

// Builds a three-level family for each test: the account, hijo1 and hijo2 directly below it, and
// nieto below hijo1. The windows should reach the second level and stop there.
class VentanasBitacora : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZRZ_REQUIRE_SANDBOX();
        m.iniciar(true);
        if (!Devexpress)
            Devexpress = new TDevexpress;
        // Leaves only the entries registered on the next line, whatever an earlier test had
        // registered.
        Launcher::clear();
        registrar_lanzadores_kpi();
        cuenta.crear(m);
        ASSERT_TRUE(Dat_base->buscar_usuario_servidor(cuenta.usuario, cuenta.clave));
        // Fixed before any window opens, since the windows take their default periods from this
        // time.
        Clock::setFixed(kAhora);
        hijo1 = usuario(cuenta.codigo, "HIJO UNO");
        hijo2 = usuario(cuenta.codigo, "HIJO DOS");
        // Needs the code of hijo1, so it is created after it.
        nieto = usuario(hijo1, "NIETO");
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown() even when SetUp() skipped or failed, so the sandbox is
        // checked again before m.admin is used.
        if (!TestEnv::available())
            return;
        Clock::reset();
        Launcher::freeWindows();
        Launcher::clear();
        // From the grandchild up to the account, so that no user is deleted while another created
        // here still names it as superior. The account's own row is left to cuenta.borrar().
        for (qint64 u : {nieto, hijo2, hijo1, cuenta.codigo}) {
            const SqlParams p = {{QStringLiteral("u"), u}};
            m.admin->execute(QStringLiteral("DELETE FROM bitacora_usuarios WHERE USUARIO = :u"), p);
            m.admin->execute(QStringLiteral("DELETE FROM conexiones WHERE C_USUARIO = :u"), p);
            m.admin->execute(QStringLiteral("DELETE FROM dispositivos WHERE USUARIO = :u"), p);
            if (u != cuenta.codigo)
                m.admin->execute(QStringLiteral("DELETE FROM usuarios WHERE CODIGO = :u"), p);
        }
        cuenta.borrar(m);
        // Last, because the deletes above still need the connection of m.
        m.terminar();
    }

    // Inserts a user below `super` through cod_superusuario and returns its code, which the other
    // helpers take as their user. The login comes from unico(), so repeated runs do not have to
    // share one.
    qint64 usuario(qint64 super, const char *nombre)
    {
        return m.insertar(QStringLiteral("INSERT INTO usuarios (DESCRIPCION, USUARIO, CLAVE, DISTRIBUIDOR, ACTIVO, "
                                         "cod_superusuario) VALUES (:d, :u, 'Clave1', :dist, 1, :s)"),
                          {{QStringLiteral("d"), QString::fromUtf8(nombre)}, {QStringLiteral("u"), unico("itbh")},
                           {QStringLiteral("dist"), cuenta.distribuidor}, {QStringLiteral("s"), super}});
    }

    // The text login is the same in all these rows; only C_USUARIO ties a connection to its user.
    void conexion(qint64 u, const QDateTime &f, const char *maquina)
    {
        m.admin->execute(QStringLiteral("INSERT INTO conexiones (FECHA, USUARIO, IP_INTERNET, IP_LOCAL, MAQUINA, VERSION, "
                                        "C_USUARIO) VALUES (:f, 'login', '200.1.1.1', '10.0.0.2', :m, '3.1', :u)"),
                         {{QStringLiteral("f"), f}, {QStringLiteral("m"), QString::fromLatin1(maquina)},
                          {QStringLiteral("u"), u}});
    }

    QString vehiculo(qint64 u, const char *sufijo, const char *descripcion)
    {
        // The user's code is part of the ID: for code 120 and suffix "A" it is "B120A", so
        // vehicles of different users do not collide.
        const QString id = QStringLiteral("B%1%2").arg(u).arg(QLatin1String(sufijo));
        m.admin->execute(QStringLiteral("INSERT INTO dispositivos (USUARIO, ID, DESCRIPCION, ID_MAIL) VALUES (:u, :id, :d, 'P-1')"),
                         {{QStringLiteral("u"), u}, {QStringLiteral("id"), id},
                          {QStringLiteral("d"), QString::fromLatin1(descripcion)}});
        return id;
    }

    // `u` is who wrote the entry and `id` the vehicle it is about. They are independent, which
    // lets a test record an activity on a vehicle of somebody else.
    void actividad(qint64 u, const QString &id, const QDateTime &f, const char *texto)
    {
        m.admin->execute(QStringLiteral("INSERT INTO bitacora_usuarios (USUARIO, FECHA, ID, DESCRIPCION, APP, VERSION) "
                                        "VALUES (:u, :f, :id, :t, 'ESCRITORIO', '3.1')"),
                         {{QStringLiteral("u"), u}, {QStringLiteral("f"), f}, {QStringLiteral("id"), id},
                          {QStringLiteral("t"), QString::fromLatin1(texto)}});
    }

    // Opens a window from its entry and runs `escenario` inside its modal loop.
    template <class T> void abrir(const char *entrada, T *&ventana, const std::function<void(T *)> &escenario)
    {
        bool corrio = false;
        // `ventana` is a reference to the global pointer and is read only when the timer fires,
        // once the launcher has opened the window. Taken by value, it would keep what it held
        // before the launch.
        QTimer::singleShot(0, [&] {
            corrio = true;
            escenario(ventana);
            // Lets Launcher::run() return; a scenario therefore need not close its window.
            ventana->close();
        });
        ASSERT_TRUE(Launcher::run(QString::fromLatin1(entrada)));
        // Tells a window that opened from one whose scenario never ran, which would otherwise pass
        // without checking anything.
        EXPECT_TRUE(corrio);
    }

    Programa m;
    Cuenta cuenta;
    qint64 hijo1 = 0, hijo2 = 0, nieto = 0;
    ScriptedDialogsScope dialogos;
    ScriptedFileDialogsScope archivos;
    // Holds the exported workbook and is removed together with the fixture.
    QTemporaryDir carpeta;
};

TEST_F(VentanasBitacora, ConexionesDelUsuarioYDeSusHijosDirectosConSuExportacion)
{
    conexion(cuenta.codigo, en(3, 10, 8), "PC-PROPIA");
    conexion(cuenta.codigo, en(2, 10, 8), "PC-ANTIGUA"); // before the last month
    conexion(hijo1, en(3, 15, 9), "PC-HIJO1");
    conexion(hijo2, en(3, 1, 7), "PC-HIJO2");
    // Inside the period, so only its level in the family can keep it out of the grid.
    conexion(nieto, en(3, 12, 7), "PC-NIETO");
    const QString archivo = carpeta.filePath(QStringLiteral("bitacora.xls"));

    abrir<TFor_bitacora>("Registrodeactividad1", For_bitacora, [&](TFor_bitacora *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Bitacora"));
        // One calendar month before the fixed time, with the hour kept.
        EXPECT_EQ(w->dt_inicio->dateTime(), QDateTime(QDate(2025, 2, 20), QTime(12, 0)));
        EXPECT_EQ(w->dt_fin->dateTime(), kAhora);
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        // The order is by user, not by date: the rows are of 10, 15 and 1 March.
        EXPECT_EQ(columna(w->cxGrid1, QStringLiteral("MAQUINA")),
                  (QStringList{QStringLiteral("PC-PROPIA"), QStringLiteral("PC-HIJO1"), QStringLiteral("PC-HIJO2")}));
        EXPECT_EQ(columna(w->cxGrid1, QStringLiteral("DESCRIPCION")),
                  (QStringList{cuenta.descripcion, QStringLiteral("HIJO UNO"), QStringLiteral("HIJO DOS")}));
        // The answer has to be ready before the click, because the export asks for the file name
        // during it.
        archivos->answer(archivo);
        QTest::mouseClick(w->bt_exportar, Qt::LeftButton);
        // A period chosen now is forgotten when the window opens again.
        w->dt_inicio->setDateTime(en(1, 1, 0));
    });
    const QList<QStringList> filas = leer_xls(archivo);
    // The heading row and three connections. Fatal, since the lines below index up to filas[3].
    ASSERT_EQ(filas.size(), 4);
    // value() gives an empty text when a row is too short, so a missing column fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(filas[0].value(3), QStringLiteral("MAQUINA"));
    EXPECT_EQ(filas[1].value(3), QStringLiteral("PC-PROPIA"));
    EXPECT_EQ(filas[2].value(3), QStringLiteral("PC-HIJO1"));
    EXPECT_EQ(filas[3].value(3), QStringLiteral("PC-HIJO2"));
    EXPECT_EQ(filas[1].value(1), QStringLiteral("200.1.1.1"));

    abrir<TFor_bitacora>("Registrodeactividad1", For_bitacora, [&](TFor_bitacora *w) {
        EXPECT_EQ(w->dt_inicio->dateTime(), QDateTime(QDate(2025, 2, 20), QTime(12, 0)));
    });
}

TEST_F(VentanasBitacora, ActividadesSoloSobreVehiculosPropiosYPeriodoConservado)
{
    const QString propio = vehiculo(cuenta.codigo, "A", "CAMION PROPIO");
    const QString ajeno = vehiculo(hijo1, "B", "CAMION HIJO");
    const QString delNieto = vehiculo(nieto, "C", "CAMION NIETO");
    actividad(cuenta.codigo, propio, en(3, 14, 8), "CAMBIO DE ACEITE");
    // Inside the period and written by the account, but on a vehicle of hijo1, so it is left out.
    actividad(cuenta.codigo, ajeno, en(3, 14, 9), "EN VEHICULO AJENO");
    // One day before the default start of 13 March; it appears only after the start is moved to 1
    // March.
    actividad(cuenta.codigo, propio, en(3, 12, 9), "ANTES DEL PERIODO");
    // The same vehicle as in the rejected entry, now with its own user writing, so it is listed.
    actividad(hijo1, ajeno, en(3, 15, 9), "REVISION DEL HIJO");
    actividad(nieto, delNieto, en(3, 16, 9), "DEL NIETO");

    abrir<TFor_bitacoraActividades>("Bitacora1", For_bitacoraActividades, [&](TFor_bitacoraActividades *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("BITACORA DE ACTIVIDADES"));
        EXPECT_EQ(w->dt_inicio->dateTime(), QDateTime(QDate(2025, 3, 13), QTime(0, 0)));
        EXPECT_EQ(w->dt_fin->dateTime(), kAhora);
        QTest::mouseClick(w->bt_reporte, Qt::LeftButton);
        EXPECT_EQ(columna(w->cxGrid1, QStringLiteral("ACTIVIDAD")),
                  (QStringList{QStringLiteral("CAMBIO DE ACEITE"), QStringLiteral("REVISION DEL HIJO")}));
        EXPECT_EQ(columna(w->cxGrid1, QStringLiteral("VEHICULO")),
                  (QStringList{QStringLiteral("CAMION PROPIO"), QStringLiteral("CAMION HIJO")}));
        EXPECT_EQ(columna(w->cxGrid1, QStringLiteral("USUARIO")),
                  (QStringList{cuenta.descripcion, QStringLiteral("HIJO UNO")}));
        // Unlike the connection window, this one keeps the period: the second opening must show
        // this date.
        w->dt_inicio->setDateTime(en(3, 1, 0));
    });
    abrir<TFor_bitacoraActividades>("Bitacora1", For_bitacoraActividades, [&](TFor_bitacoraActividades *w) {
        EXPECT_EQ(w->dt_inicio->dateTime(), en(3, 1, 0));
        QTest::mouseClick(w->bt_reporte, Qt::LeftButton);
        // The user's own rows (in the server's order) first, then the child's.
        QStringList filas = columna(w->cxGrid1, QStringLiteral("ACTIVIDAD"));
        // Two rows of the account, now that 12 March is inside the period, and one of hijo1. Fatal
        // because takeLast() needs a row to take.
        ASSERT_EQ(filas.size(), 3);
        EXPECT_EQ(filas.takeLast(), QStringLiteral("REVISION DEL HIJO"));
        // Sorted because the order of the account's own two rows is not part of what is tested.
        filas.sort();
        EXPECT_EQ(filas, (QStringList{QStringLiteral("ANTES DEL PERIODO"), QStringLiteral("CAMBIO DE ACEITE")}));
    });
}

} // namespace
