// Window handlers run inside the guard: what the user sees for each kind of failure, the busy
// control, and the launcher table with windows created on first use.
#include "RecordingDesktop.h"
#include "ScriptedDialogs.h"
#include "ScriptedFileDialogs.h"
#include "base/Errors.h"
#include "ui/Guard.h"
#include "ui/Launcher.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// One row of the table of failures: what the handler throws, and the icon and text the user should
// then see.
struct Caso {
    const char *nombre;
    std::function<void()> falla;
    Dialogs::Icon icono;
    const char *texto; // empty: nothing shown
};

TEST(Guard, EachFailureReachesTheUserOnceAndTheProgramGoesOn)
{
    const Caso casos[] = {
        {"usuario", [] { throw UserError(QStringLiteral("NO HAY DATOS")); }, Dialogs::Icon::Warning, "NO HAY DATOS"},
        {"silencio", [] { throw AbortOperation{}; }, Dialogs::Icon::Warning, ""},
        {"interno", [] { throw Exception(QStringLiteral("tabla rota")); }, Dialogs::Icon::Error, "tabla rota"},
        {"estandar", [] { throw std::runtime_error("sin memoria"); }, Dialogs::Icon::Error, "sin memoria"},
        {"otro", [] { throw 42; }, Dialogs::Icon::Error, "ERROR INESPERADO"},
    };
    for (const Caso &c : casos) {
        // A new scope for each case, so the dialogs counted below belong to that case alone.
        ScriptedDialogsScope dialogos;
        QStringList registrados;
        Guard::setReporter([&](const QString &, const std::exception &e) { registrados << exceptionMessage(e); });
        QPushButton boton(QStringLiteral("CONSULTAR"));
        boton.show();
        int corridas = 0;
        Guard::connect(&boton, &QPushButton::clicked, &boton, [&] {
            ++corridas;
            c.falla();
        });
        QTest::mouseClick(&boton, Qt::LeftButton);
        // The second click proves that the handler is still connected and runs again after the
        // first failure.
        QTest::mouseClick(&boton, Qt::LeftButton);
        EXPECT_EQ(corridas, 2) << c.nombre;
        // AbortOperation ends the handler silently, so both clicks must leave no dialog at all.
        if (QString::fromUtf8(c.texto).isEmpty()) {
            EXPECT_TRUE(dialogos->shown().isEmpty()) << c.nombre;
            continue;
        }
        // Two clicks, one dialog each. It is an ASSERT because at(0) below needs an entry.
        ASSERT_EQ(dialogos->shown().size(), 2) << c.nombre;
        EXPECT_EQ(dialogos->shown().at(0).text, QString::fromUtf8(c.texto)) << c.nombre;
        EXPECT_EQ(dialogos->shown().at(0).icon, c.icono) << c.nombre;
        // Only unexpected errors go to the error log.
        EXPECT_EQ(registrados.isEmpty(), c.icono == Dialogs::Icon::Warning) << c.nombre;
        Guard::setReporter(nullptr);
    }
}

TEST(Guard, ABusyControlIsDisabledAndNotReentered)
{
    ScriptedDialogsScope dialogos;
    QPushButton boton(QStringLiteral("OBTENER DIRECCIONES"));
    boton.show();
    int corridas = 0;
    bool deshabilitadoDurante = false;
    // The last widget passed is the control to disable while the handler runs; here it is the
    // button itself.
    Guard::connectBusy(&boton, &QPushButton::clicked, &boton, &boton, [&] {
        ++corridas;
        deshabilitadoDurante = !boton.isEnabled();
        // Event processing while waiting on the network lets the same click in again.
        QTest::mouseClick(&boton, Qt::LeftButton);
        // A nested run on a control that is already busy is refused: it returns false without
        // calling the function.
        EXPECT_FALSE(Guard::runBusy(&boton, [&] { ++corridas; }));
        throw UserError(QStringLiteral("SIN CONEXION"));
    });
    QTest::mouseClick(&boton, Qt::LeftButton);
    // Neither the nested click nor runBusy() added a run.
    EXPECT_EQ(corridas, 1);
    EXPECT_TRUE(deshabilitadoDurante);
    // The handler left by an exception, so the control has to be released on that path as well.
    EXPECT_TRUE(boton.isEnabled());
    EXPECT_FALSE(Guard::busy(&boton));
    EXPECT_EQ(dialogos->texts(), QStringList{QStringLiteral("SIN CONEXION")});
}

// Writes its name to a shared log when destroyed, which makes the order of destruction visible.
// With no log set it writes nothing.
struct Ventana : QWidget {
    static inline QStringList *bitacora = nullptr;
    QString nombre;
    ~Ventana() override
    {
        if (bitacora)
            *bitacora << nombre;
    }
};
// The launcher fills these pointers on first use and sets them back to null when it frees the
// windows.
Ventana *For_a = nullptr;
Ventana *For_b = nullptr;

TEST(Launcher, WindowsAreCreatedOnceAndFreedNewestFirst)
{
    QStringList liberadas;
    Ventana::bitacora = &liberadas;
    Ventana *primera = Launcher::window(For_a);
    primera->nombre = QStringLiteral("a");
    EXPECT_EQ(Launcher::window(For_a), primera);
    Launcher::window(For_b)->nombre = QStringLiteral("b");
    Launcher::freeWindows();
    // b was created after a, so it must go first.
    EXPECT_EQ(liberadas, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(For_a, nullptr);
    EXPECT_EQ(For_b, nullptr);
    // Freed windows are made again on the next use.
    EXPECT_NE(Launcher::window(For_a), nullptr);
    // Frees the second window while the log still points to a live list; only then is the log
    // detached.
    Launcher::freeWindows();
    Ventana::bitacora = nullptr;
}

TEST(Launcher, RunsRegisteredHandlersInsideTheGuard)
{
    ScriptedDialogsScope dialogos;
    // The handler table is shared by the whole program, so it is emptied before and after. The
    // second clear also drops the lambda that refers to the local counter.
    Launcher::clear();
    int abiertas = 0;
    Launcher::add(QStringLiteral("B_x"), [&] { ++abiertas; });
    Launcher::add(QStringLiteral("B_y"), [] { throw UserError(QStringLiteral("SELECCIONE UN DISPOSITIVO")); });
    EXPECT_TRUE(Launcher::run(QStringLiteral("B_x")));
    // False covers both a handler that failed, whose message is shown, and a name that was not
    // registered, which shows nothing.
    EXPECT_FALSE(Launcher::run(QStringLiteral("B_y")));
    EXPECT_FALSE(Launcher::run(QStringLiteral("B_z")));
    EXPECT_EQ(abiertas, 1);
    EXPECT_EQ(Launcher::controls(), (QStringList{QStringLiteral("B_x"), QStringLiteral("B_y")}));
    EXPECT_EQ(dialogos->texts(), QStringList{QStringLiteral("SELECCIONE UN DISPOSITIVO")});
    Launcher::clear();
}

TEST(Seams, TestsAnswerOpenDialogsAndRecordTheDesktop)
{
    ScriptedFileDialogsScope archivos;
    archivos->answerOpen(QStringLiteral("/tmp/logo.png"));
    EXPECT_EQ(FileDialogs::openPicture(), QStringLiteral("/tmp/logo.png"));
    // Only one answer was queued; the next request gets an empty path, as if cancelled, but is
    // recorded too.
    EXPECT_EQ(FileDialogs::openPicture(), QString());
    ASSERT_EQ(archivos->openRequests().size(), 2);
    EXPECT_TRUE(archivos->openRequests().at(0).filter.contains(QStringLiteral("*.jpg")));

    RecordingDesktopScope escritorio;
    escritorio->colors.push_back(QColor(Qt::red));
    EXPECT_EQ(Desktop::pickColor(Qt::white), QColor(Qt::red));
    // The single queued colour is used up, so the second call returns no colour.
    EXPECT_FALSE(Desktop::pickColor(Qt::white).has_value());
    Desktop::setClipboardText(QStringLiteral("https://x/y"));
    EXPECT_EQ(Desktop::clipboardText(), QStringLiteral("https://x/y"));
    EXPECT_TRUE(Desktop::openUrl(QUrl(QStringLiteral("https://x/y"))));
    EXPECT_EQ(escritorio->urls.size(), 1);
}

} // namespace
