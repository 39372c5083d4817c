// The main window's device grid and the device the commands act on, against the sandbox with
// the demo data: whatever moves VT_dispositivos' cursor (the set-up's focus step, a locate from
// another window, a report's walk under disabled controls) moves the highlighted row, and the
// block command sent to the application-server stand-in names the highlighted device.
#include "Da_iconos.h"
#include "Da_iconosPersonalizados.h"
#include "FakeHttpServer.h"
#include "Fo_principal.h"
#include "SesionPrincipal.h"
#include "dataset/DataSet.h"
#include "grid/GridView.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace sesion;

namespace {

class GrillaDispositivos : public SesionPrincipal {
protected:
    Programa &m = *this;
    TFor_principal *w = nullptr;

    GrillaDispositivos()
    {
        demo = true;
        ingresoDemo = true;
        conBroker = true;
        sinServicios = true;
    }

    void configurar() override { w = For_principal; }

    // The DISPOSITIVO text of the row the grid highlights ("" when none).
    QString resaltado() const
    {
        GridView *g = w->gr_dispositivos;
        const QModelIndex s = g->sourceIndex(g->tableView()->currentIndex());
        if (!s.isValid())
            return {};
        if (g->selectedSourceRows() != QList<int>{s.row()})
            return QStringLiteral("<otra fila seleccionada>");
        return g->cellText(s.row(), *g->column(QStringLiteral("DISPOSITIVO")));
    }

    // The first line of the side panel's info memo.
    QString panel() const { return w->me_info_dispositivo->toPlainText().section(QLatin1Char('\n'), 0, 0); }

    // Presses "Bloquear Motor", answers Yes, and returns the device ID and SIM number the server got.
    QStringList bloquear()
    {
        m.servidor.limpiar();
        dialogos->clear();
        dialogos->answerYes();
        EXPECT_TRUE(w->B_bloqueo->isEnabled());
        w->B_bloqueo->click();
        const auto llamadas = m.servidor.llamadas();
        EXPECT_EQ(dialogos->texts(), (QStringList{"¿ESTA SEGURO DE ENVIAR ESTE COMANDO?", "COMANDO ENVIADO CORRECTAMENTE"}));
        if (llamadas.size() != 1 || llamadas[0].argumentos.size() != 7)
            return {QStringLiteral("<%1 llamadas>").arg(llamadas.size())};
        EXPECT_EQ(llamadas[0].metodo, "enviar_comando");
        return {llamadas[0].argumentos[3], llamadas[0].argumentos[5], llamadas[0].argumentos[6]};
    }
};

} // namespace

TEST_F(GrillaDispositivos, ALocateMovesTheHighlightAndTheBlockCommandNamesIt)
{
    // The set-up's focus step: the first device in the list's order is highlighted and shown.
    EXPECT_EQ(resaltado(), "CAMION HINO 300 - REPARTO 01 - BXT-482");
    EXPECT_EQ(panel(), "CAMION HINO 300 - REPARTO 01 - BXT-482");

    struct Caso {
        const char *id;
        const char *dispositivo;
        const char *celular;
    };
    const Caso casos[] = {
        {"864507031246028", "FURGON HYUNDAI H100 - REPARTO 04 - C4K-911", "951002924"},
        {"864507031246010", "FURGON HYUNDAI H100 - REPARTO 03 - C4K-903", "951002193"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.id);
        // As another window focuses a device in the main window.
        ASSERT_TRUE(Dat_base->VT_dispositivos->locate(QStringLiteral("ID"), QString::fromLatin1(c.id)));
        EXPECT_EQ(resaltado(), QString::fromUtf8(c.dispositivo));
        EXPECT_EQ(panel(), QString::fromUtf8(c.dispositivo));
        EXPECT_EQ(bloquear(), (QStringList{QString::fromLatin1(c.id), QString::fromLatin1(c.celular), "HFYD,000000#"}));
    }
}

TEST_F(GrillaDispositivos, AfterAWalkWithControlsOffTheHighlightIsWhereTheWalkEnded)
{
    ASSERT_TRUE(Dat_base->VT_dispositivos->locate(QStringLiteral("ID"), QStringLiteral("864507031246028")));
    // A report walks every device with the grid's repaints suspended, as the fleet reports do.
    DataSet &d = *Dat_base->VT_dispositivos;
    d.disableControls();
    QStringList recorridos;
    for (d.first(); !d.eof(); d.next())
        recorridos << d.field(QStringLiteral("ID")).asString();
    EXPECT_EQ(resaltado(), "FURGON HYUNDAI H100 - REPARTO 04 - C4K-911"); // nothing moves meanwhile
    d.enableControls();
    ASSERT_FALSE(recorridos.isEmpty());
    EXPECT_EQ(recorridos.last(), "864507031246093");
    EXPECT_EQ(resaltado(), "TOYOTA CAMRY - GERENCIA GENERAL - AFD-101");
    EXPECT_EQ(panel(), "TOYOTA CAMRY - GERENCIA GENERAL - AFD-101");
    EXPECT_EQ(bloquear(), (QStringList{"864507031246093", "951008041", "RELAY,1#"}));
}

TEST_F(GrillaDispositivos, ARowPickedInTheGridIsTheCommandTarget)
{
    GridView *g = w->gr_dispositivos;
    w->resize(1200, 800);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTreeView *v = g->tableView();
    // The row of REPARTO 03, found through the view as the user sees it.
    QModelIndex fila;
    std::function<void(const QModelIndex &)> buscar = [&](const QModelIndex &p) {
        for (int i = 0; i < v->model()->rowCount(p) && !fila.isValid(); ++i) {
            const QModelIndex ix = v->model()->index(i, 0, p);
            const QModelIndex s = g->sourceIndex(ix);
            if (s.isValid() && g->cellText(s.row(), *g->column(QStringLiteral("DISPOSITIVO"))).contains("REPARTO 03"))
                fila = ix;
            else
                buscar(ix);
        }
    };
    buscar({});
    ASSERT_TRUE(fila.isValid());
    v->scrollTo(fila);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(fila).center());
    EXPECT_EQ(Dat_base->VT_dispositivos->field(QStringLiteral("ID")).asString(), "864507031246010");
    EXPECT_EQ(resaltado(), "FURGON HYUNDAI H100 - REPARTO 03 - C4K-903");
    EXPECT_EQ(panel(), "FURGON HYUNDAI H100 - REPARTO 03 - C4K-903");
    // Pressed with the mouse, the block command goes to that device.
    m.servidor.limpiar();
    dialogos->answerYes();
    ASSERT_TRUE(w->B_bloqueo->isEnabled());
    QTest::mouseClick(w->B_bloqueo, Qt::LeftButton);
    const auto llamadas = m.servidor.llamadas();
    ASSERT_EQ(llamadas.size(), 1);
    EXPECT_EQ(llamadas[0].argumentos.value(3), "864507031246010");
    // The row above in its group, by key.
    QTest::keyClick(v, Qt::Key_Up);
    EXPECT_EQ(resaltado(), "FURGON FOTON - CAMARA - C8T-455");
    EXPECT_EQ(Dat_base->VT_dispositivos->field(QStringLiteral("ID")).asString(), "864507031246168");
    EXPECT_EQ(panel(), "FURGON FOTON - CAMARA - C8T-455");
    w->hide();
}
