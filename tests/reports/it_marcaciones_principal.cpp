// "MARCACIONES" from the signed-in main window over the demo fleet: offered only for the phones
// of the clock-in app (device type 22), and the interval saved in the window reaches the main
// window's check-in watch for that phone.
#include "../monitoring/EntornoRecorrido.h"
#include "Da_vyq_tracker.h"
#include "Fo_vyq_tracker.h"
#include "Lanzadores_marcaciones.h"
#include "dataset/SqlQuery.h"
#include "ui/Navigator.h"

#include <QAction>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace recorrido_it;

namespace {

const QString kCelular = QStringLiteral("352093081234567"); // CELULAR VENDEDOR, device type 22

// Adds to the main-window environment what the check-in window needs: the settings of a second
// database, its data module and its launcher.
class MarcacionesPrincipal : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        // A skip or a failed assertion in the base leaves just the base's SetUp. Without this test
        // the code below would run with no session behind it.
        if (!TestEnv::available() || HasFatalFailure())
            return;
        // The same server and account as the test database; the run's prefix picks the database.
        const Connection::Settings s = TestDatabase::settings(prefijo);
        Settings::setOverride(QStringLiteral("dazeziziza/host"), s.host);
        Settings::setOverride(QStringLiteral("dazeziziza/port"), s.port);
        Settings::setOverride(QStringLiteral("dazeziziza/user"), s.user);
        Settings::setOverride(QStringLiteral("dazeziziza/password"), s.password);
        Settings::setOverride(QStringLiteral("dazeziziza/ca"), s.caFile);
        Settings::setOverride(QStringLiteral("dazeziziza/name"), prefijo + QStringLiteral("_dazeziziza"));
        Dat_vyq_tracker = new TDat_vyq_tracker;
        registrar_lanzadores_marcaciones();
    }

    void TearDown() override
    {
        Entorno::TearDown();
        delete Dat_vyq_tracker;
    }

    // Reads the watch list the main window holds in memory, not the database. A phone that is not
    // watched gives -1, which also fails the check for at least 30.
    int segundos(const QString &id) const
    {
        for (const Tmarcador &m : For_principal->marcadores)
            if (m.id == id)
                return m.segundos;
        return -1;
    }
};

TEST_F(MarcacionesPrincipal, SoloTipo22YElIntervaloLlegaAlVigilante)
{
    QAction *a = For_principal->accion(QStringLiteral("Marcaciones1"));
    enfocar(kCamion1);
    EXPECT_FALSE(a->isEnabled());
    enfocar(kCelular);
    ASSERT_TRUE(a->isEnabled());
    const int antes = segundos(kCelular);
    ASSERT_GE(antes, 30) << "the device layer watches every type-22 phone";

    // Prepared before the action is triggered, because the modal window blocks the trigger until
    // it is closed.
    const auto visto = cuandoModal(QStringLiteral("For_vyq_tracker"), [&](QWidget *) {
        TFor_vyq_tracker *w = For_vyq_tracker;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Marcaciones remotas de: ") + nombre(kCelular));
        QTabBar *barra = w->pc_marcaciones->tabBar();
        QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(2).center());
        EXPECT_EQ(w->se_intervalo->value(), antes);
        // The record must be in edit mode before the value changes.
        QTest::mouseClick(w->nav_intervalo->button(Navigator::Edit), Qt::LeftButton);
        w->se_intervalo->setFocus();
        // With the old value selected, typing replaces it; otherwise "45" would be mixed with the
        // digits already there.
        w->se_intervalo->selectAll();
        QTest::keyClicks(w->se_intervalo, QStringLiteral("45"));
        QTest::mouseClick(w->nav_intervalo->button(Navigator::Post), Qt::LeftButton);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(QStringLiteral(" | ")).toStdString();
    });
    a->trigger();
    EXPECT_TRUE(*visto);
    // The list in memory and the stored row are checked separately, since saving has to reach
    // both.
    EXPECT_EQ(segundos(kCelular), 45);
    EXPECT_EQ(contar(QStringLiteral("SELECT INTERVALO FROM dispositivos WHERE ID = :i"), {{"i", kCelular}}), 45);
}

} // namespace
