// The complaints window against a complaints database of the test's own: nothing read before
// CONSULTAR, then the 20 newest of 25 with their photos as pictures (PNG and JPEG), read again on
// every press over a connection closed after each reading, and no complaint text in the log.
#include "EntornoMarcaciones.h"
#include "Fo_denuncias.h"
#include "dTesviCore.h"
#include "dataset/SqlQuery.h"
#include "grid/GridView.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace marcaciones_it;

namespace {

// The 40 by 30 size is the value the test expects back from the grid's decoded pictures, so it has
// to change together with the QSize checks.
QByteArray imagen(const char *formato)
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, formato);
    return bytes;
}

class Denuncias : public Entorno {
protected:
    void SetUp() override
    {
        // A return inside the base SetUp would only leave that function, so availability is
        // checked again here; without a sandbox `base` stays null.
        Entorno::SetUp();
        if (!TestEnv::available())
            return;
        base = std::make_unique<Connection>(QStringLiteral("it_denuncias_admin"));
        base->setSettings(sandbox(prefijo + QStringLiteral("_denuncias")));
        // Emptied before the test as well as after it: a leftover row newer than these would take
        // one of the 20 places.
        base->execute(QStringLiteral("DELETE FROM denuncias_Ciudadania"));
    }

    void TearDown() override
    {
        // `base` is null when SetUp returned early. The delete needs the connection, so it runs
        // before the reset.
        if (base)
            base->execute(QStringLiteral("DELETE FROM denuncias_Ciudadania"));
        base.reset();
        Entorno::TearDown();
    }

    // Complaint n, n hours before noon of 1 June 2025.
    void denuncia(int n, const QByteArray &foto = {})
    {
        // A smaller n is a newer complaint: 1 is 11:00 of 1 June, 25 is 11:00 of 31 May, and 0 is
        // noon itself. An empty photo is bound as a typed null, so FOTO holds NULL and not an
        // empty picture.
        base->execute(QStringLiteral("INSERT INTO denuncias_Ciudadania (COD_USUARIO, FECHA, APELLIDOS, NOMBRES, "
                                     "TIPO_IDENTIFICACION, IDENTIFICACON, CELULAR, DENUNCIA, FOTO) VALUES "
                                     "(1, :f, :a, 'ANA', 'DNI', :i, '999000111', :d, :foto)"),
                      {{QStringLiteral("f"), QDateTime(QDate(2025, 6, 1), QTime(12, 0)).addSecs(-3600 * n)},
                       {QStringLiteral("a"), QStringLiteral("APELLIDOQX%1").arg(n, 2, 10, QLatin1Char('0'))},
                       {QStringLiteral("i"), QStringLiteral("4100%1").arg(n, 4, 10, QLatin1Char('0'))},
                       {QStringLiteral("d"), QStringLiteral("DENUNCIA NUMERO %1").arg(n)},
                       {QStringLiteral("foto"), foto.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(foto)}});
    }

    // Reads the surnames in the order the grid shows them. The column is used without a null test,
    // so the grid must have APELLIDOS.
    QStringList apellidos(GridView *g) const
    {
        QStringList t;
        const GridColumn *c = g->column(QStringLiteral("APELLIDOS"));
        for (int r : g->shownSourceRows())
            t << g->cellText(r, *c);
        return t;
    }

    std::unique_ptr<Connection> base;
};

TEST_F(Denuncias, LasVeinteMasRecientesSoloAlConsultar)
{
    // Inserted oldest first is not the order shown: 25 down to 1 hours before noon.
    for (int n = 25; n >= 1; --n)
        denuncia(n, n == 1 ? imagen("PNG") : n == 2 ? imagen("JPG") : QByteArray());

    // Prepared before Launcher::run opens the window; `visto` is checked afterwards, so a window
    // that did not show fails the test.
    const auto visto = cuandoModal(QStringLiteral("For_denuncias"), [&](QWidget *) {
        TFor_denuncias *w = For_denuncias;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Denuncias"));
        EXPECT_EQ(w->gr_denuncias->rowCount(), 0) << "nothing before CONSULTAR";
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        EXPECT_TRUE(dialogos->texts().isEmpty()) << dialogos->texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(w->C_denuncias->isOpen());
        QStringList esperados;
        // Hours 1 to 20 are expected, newest first; 21 to 25 fall outside the limit.
        for (int n = 1; n <= 20; ++n)
            esperados << QStringLiteral("APELLIDOQX%1").arg(n, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(apellidos(w->gr_denuncias), esperados);
        EXPECT_EQ(w->gr_denuncias->column(QStringLiteral("TIPO_IDENTIFICACION"))->title(),
                  QStringLiteral("TIPO IDENTIFICACION"));
        const int foto = w->gr_denuncias->sourceColumn(QStringLiteral("FOTO"));
        EXPECT_EQ(w->gr_denuncias->cellImage(0, foto).size(), QSize(40, 30));
        EXPECT_EQ(w->gr_denuncias->cellImage(1, foto).size(), QSize(40, 30));
        EXPECT_TRUE(w->gr_denuncias->cellImage(2, foto).isNull());

        // A newer complaint shows on the next press.
        denuncia(0);
        // Hour 0 enters at the top and pushes 20 out, leaving 00 to 19.
        QTest::mouseClick(w->bt_consultar, Qt::LeftButton);
        EXPECT_EQ(apellidos(w->gr_denuncias).first(), QStringLiteral("APELLIDOQX00"));
        EXPECT_EQ(apellidos(w->gr_denuncias).last(), QStringLiteral("APELLIDOQX19"));
    });
    ASSERT_TRUE(Launcher::run(QStringLiteral("DENUNCIAS1")));
    EXPECT_TRUE(*visto);

    // The citizens' data never reaches the log.
    TesviCore->vaciar_log();
    // One search per file is enough, because the inserted surnames share this prefix.
    QDirIterator it(TesviCore->carpeta_logs(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readAll().contains("APELLIDOQX")) << f.fileName().toStdString();
    }
}

} // namespace
