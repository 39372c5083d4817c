/*
 * Covers the folders and icons of TDat_zaruruzeza, its decision on an offered update, and the
 * Updater functions that parse and compare versions. The object reaches the outside through
 * replaceable functions for finding an update, running the wizard and closing other instances. The
 * tests swap in lambdas that supply an offer or record the call, and script the dialog answers, so
 * control_version runs without network or user.
 */
#include "Da_zaruruzeza.h"
#include "ScriptedDialogs.h"
#include "update/Updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Marks the update as available by hand, so the version alone decides how control_version treats
// it.
UpdateInfo offer(const QString &version)
{
    UpdateInfo i;
    i.available = true;
    i.version = version;
    return i;
}
} // namespace

TEST(Zaruruzeza, CreatesFoldersAndCarriesIcons)
{
    QTemporaryDir dir;
    TDat_zaruruzeza z(nullptr, dir.path());
    EXPECT_TRUE(QDir(dir.filePath("Cache")).exists());
    EXPECT_TRUE(QDir(dir.filePath("Recursos")).exists());
    EXPECT_EQ(z.ruta_cache, dir.filePath("Cache"));
    EXPECT_EQ(z.cantidad_iconos(), 34);
    const QImage trip = z.imagen_icono(28);
    EXPECT_EQ(trip.size(), QSize(64, 64));
    // An opaque or partly opaque centre shows that the icon was really drawn and is not a blank
    // 64x64 image.
    EXPECT_NE(trip.pixelColor(32, 32).alpha(), 0);
    EXPECT_NE(z.imagen_icono(28), z.imagen_icono(29));
    // Indexes run from 0 to 33, so 34 is one past the end and gives a null image.
    EXPECT_TRUE(z.imagen_icono(34).isNull());
}

TEST(ControlVersion, DecisionTable)
{
    struct Case { const char *version; bool answerYes; bool wantResult; bool wantWizard; bool wantQuestion; };
    const Case cases[] = {
        {"2.7.0.1", false, true, true, false},   // forced: message, then wizard
        {"2.7.1.0", true, false, true, true},    // offered and accepted
        {"2.7.0.10", false, false, false, true}, // offered and declined
        {"2.7.0.11", true, false, true, true},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        // A new scope for each row, so that the dialogs counted below belong to that row alone.
        ScriptedDialogsScope dialogs;
        TDat_zaruruzeza z(nullptr, dir.path());
        z.buscar_actualizacion = [&] { return offer(c.version); };
        bool wizard = false;
        z.ejecutar_asistente = [&](const UpdateInfo &) { wizard = true; };
        // Other copies of the executable are never signalled from a test.
        QStringList cerradas;
        z.cerrar_otras_instancias = [&](const QString &exe) { cerradas << exe; };
        if (c.answerYes)
            dialogs->answerYes();
        else
            dialogs->answerNo();
        // In the forced row the scripted answer is No, yet the wizard must run, because that
        // dialog asks nothing.
        EXPECT_EQ(z.control_version(), c.wantResult) << c.version;
        EXPECT_EQ(wizard, c.wantWizard) << c.version;
        EXPECT_EQ(cerradas.size(), c.wantWizard ? 1 : 0) << c.version;
        const auto shown = dialogs->shown();
        ASSERT_EQ(shown.size(), 1) << c.version;
        EXPECT_EQ(shown[0].buttons == Dialogs::Buttons::YesNo, c.wantQuestion) << c.version;
        if (!c.wantQuestion) {
            EXPECT_EQ(shown[0].text, QString("ACTUALIZACIÓN NECESARIA\nVersión: %1\nSe actualizará automáticamente.")
                                         .arg(c.version));
        }
    }
}

TEST(ControlVersion, NoUpdateShowsNothing)
{
    ScriptedDialogsScope dialogs;
    QTemporaryDir dir;
    TDat_zaruruzeza z(nullptr, dir.path());
    z.buscar_actualizacion = [] { return UpdateInfo{}; };
    EXPECT_FALSE(z.control_version());
    EXPECT_TRUE(dialogs->shown().isEmpty());
}

TEST(Updater, MetadataAndVersions)
{
    const QByteArray digest = QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex();
    const QByteArray good = "version=2.7.0.1\nfile=https://h/zaruruzeza/zaruruzeza\nsha256=" + digest + "\n";
    EXPECT_TRUE(Updater::parseMetadata(good, "2.7.0.0").available);
    // An equal version is not an update, and neither is an older one, as with 2.8 installed on the
    // next line.
    EXPECT_FALSE(Updater::parseMetadata(good, "2.7.0.1").available);
    EXPECT_FALSE(Updater::parseMetadata(good, "2.8").available);
    EXPECT_FALSE(Updater::parseMetadata("version=9.0\nfile=https://h/x\n", "1.0").available); // no digest
    EXPECT_FALSE(Updater::parseMetadata("version=abc\nfile=https://h/x\nsha256=" + digest, "1.0").available);
    // Parts compare as numbers; as text, "10" would sort before "9".
    EXPECT_TRUE(Updater::isNewer("2.7.0.10", "2.7.0.9"));
    // Missing parts count as zero, so these two are equal and neither is newer.
    EXPECT_FALSE(Updater::isNewer("2.7", "2.7.0.0"));
    EXPECT_EQ(Updater::metadataUrl("upd.example").toString(), "https://upd.example/zaruruzeza/metadata.inf");
}
