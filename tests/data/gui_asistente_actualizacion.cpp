// The update wizard against a loopback update server: the texts a user sees at each step, the
// digest check before installing, the restart button and the WUPDATE.LOG lines.
#include "Da_zaruruzeza_asistente.h"
#include "FakeHttpServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString leer(const QString &ruta)
{
    // A file that cannot be opened gives an empty text, so the checks on its contents fail instead
    // of stopping the test.
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Serves a 200000-byte file and replaces the wizard's install and restart steps with functions
// that note their arguments, so nothing is really installed or started.
struct Asistente : ::testing::Test {
    QTemporaryDir dir;
    FakeHttpServer servidor;
    QByteArray binario = QByteArray(200000, 'z');
    QStringList instalados;
    QStringList reiniciados;

    // The digest is taken from digestDe while the server always sends binario. Passing binario
    // gives a matching offer, and any other bytes give a mismatch.
    UpdateInfo oferta(const QByteArray &digestDe)
    {
        servidor.route("/zaruruzeza/zaruruzeza", [this](const FakeHttpCall &) {
            HttpServerResponse r;
            r.contentType = "application/octet-stream";
            r.body = binario;
            return r;
        });
        UpdateInfo i;
        i.available = true;
        i.version = "2.7.1.0";
        i.file = QUrl(servidor.baseUrl() + "/zaruruzeza/zaruruzeza");
        i.sha256 = QCryptographicHash::hash(digestDe, QCryptographicHash::Sha256);
        return i;
    }

    std::unique_ptr<TWebUpdateWizard> asistente()
    {
        auto w = std::make_unique<TWebUpdateWizard>(dir.path(), dir.filePath("zaruruzeza"));
        // Reads the downloaded file during the call and keeps its first three characters, "zzz"
        // for the served body.
        w->instalar = [this](const QString &d, const QString &) { instalados << leer(d).left(3); };
        w->reiniciar = [this](const QString &exe) { reiniciados << exe; };
        // A child widget counts as visible only when its window is shown, and the tests check the
        // visibility of buttons.
        w->show();
        return w;
    }
};

TEST_F(Asistente, ShowsTheVersionsDownloadsAndOffersTheRestart)
{
    auto w = asistente();
    EXPECT_EQ(w->lb_texto->text(),
              QString::fromUtf8("Presione iniciar para buscar actualizaciones disponibles de la aplicación ..."));
    // The call returns after the last step, so the results can be checked without waiting.
    w->ejecutar(oferta(binario), "2.7.0.0");
    EXPECT_EQ(w->paso(), TWebUpdateWizard::Paso::Completada);
    EXPECT_EQ(w->lb_titulo->text(), QString::fromUtf8("Actualización completada ..."));
    EXPECT_EQ(w->lb_texto->text(), QString::fromUtf8("Presione reiniciar para ejecutar la aplicación actualizada."));
    EXPECT_EQ(w->lb_version_actual->text(), QString::fromUtf8("Versión actual: 2.7.0.0"));
    EXPECT_EQ(w->lb_version_nueva->text(), QString::fromUtf8("Nueva versión: 2.7.1.0"));
    EXPECT_EQ(w->pb_total->value(), 100);
    EXPECT_EQ(instalados, QStringList{"zzz"});
    ASSERT_TRUE(w->bt_reiniciar->isVisible());
    EXPECT_EQ(w->bt_reiniciar->text(), "Reiniciar");
    QTest::mouseClick(w->bt_reiniciar, Qt::LeftButton);
    // The restart gets the program path given to the constructor, not the path of the download.
    EXPECT_EQ(reiniciados, QStringList{dir.filePath("zaruruzeza")});
    const QString log = leer(dir.filePath("WUPDATE.LOG"));
    EXPECT_TRUE(log.contains(QString::fromUtf8("Versión actual 2.7.0.0, nueva versión 2.7.1.0"))) << log.toStdString();
    EXPECT_TRUE(log.contains("Firma SHA-256 verificada"));
    EXPECT_TRUE(log.contains(QString::fromUtf8("Actualización completada ...")));
}

TEST_F(Asistente, AWrongDigestInstallsNothing)
{
    auto w = asistente();
    // The offer carries the digest of another text, so the download itself succeeds and the
    // comparison fails.
    w->ejecutar(oferta("otro contenido"), "2.7.0.0");
    EXPECT_EQ(w->paso(), TWebUpdateWizard::Paso::Fallo);
    EXPECT_EQ(w->lb_titulo->text(), "Failed to download updates");
    EXPECT_TRUE(instalados.isEmpty());
    // The rejected download must not stay in the folder under its temporary name.
    EXPECT_FALSE(QFile::exists(dir.filePath("zaruruzeza.nuevo")));
    EXPECT_TRUE(w->bt_salir->isVisible());
    EXPECT_FALSE(w->bt_reiniciar->isVisible());
    EXPECT_TRUE(leer(dir.filePath("WUPDATE.LOG")).contains("Failed to download updates: "));
}

} // namespace
