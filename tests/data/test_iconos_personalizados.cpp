/*
 * Checks the group icons that each user has on disk: how file names are formed, how pictures read
 * for a user are written, and how they are looked up and deleted. The function leer_grupos is
 * replaced by a lambda, so the rows come from the test and not from a database.
 * cargar_iconos_personalizados writes the files, and icono then reads one into I_ACTUAL and its
 * path into L_A. The user code is part of each file name, which keeps equal group names of
 * different users apart.
 */
#include "Da_iconosPersonalizados.h"
#include "dTesviCore.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Encodes a solid square in memory, the form in which a group row carries its icon. Tests vary the
// colour and size to tell afterwards which picture was loaded.
QByteArray png(const QColor &color, int size = 16)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// The default text is no picture, so finding it later proves the file was left alone. The folder
// must already exist.
void touch(const QString &file, const QByteArray &bytes = "viejo")
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty text, so a comparison with the expected content
// fails.
QString readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(DatIconosPersonalizados, FileNamesStayInTheirFolder)
{
    QTemporaryDir base;
    TDat_iconosPersonalizados ip(nullptr, base.path());
    const QString dir = QDir(base.path()).filePath("iconos/personalizados");
    EXPECT_EQ(ip.carpeta(), dir);
    struct Case {
        const char *grupo;
        const char *nombre;
    };
    // Slash, backslash, colon, tab and the percent sign become % and two hex digits, while spaces,
    // dots and letters such as Ñ stay. Encoding the percent sign too keeps names distinct: 100%
    // gives 100%25, and a group really called 100%25 gives 100%2525.
    const Case cases[] = {
        {"NORTE", "7_NORTE.png"},
        {"Ñandú grupo 2", "7_Ñandú grupo 2.png"},
        {"../../etc/passwd", "7_..%2F..%2Fetc%2Fpasswd.png"},
        {"a\\b:c", "7_a%5Cb%3Ac.png"},
        {"100%", "7_100%25.png"},
        {"100%25", "7_100%2525.png"},
        {"..", "7_...png"},
        {"", "7_.png"},
        {"tab\there", "7_tab%09here.png"},
    };
    for (const Case &c : cases) {
        const QString grupo = QString::fromUtf8(c.grupo);
        const QString path = ip.archivo_icono(7, grupo);
        EXPECT_EQ(QFileInfo(path).fileName(), QString::fromUtf8(c.nombre)) << c.grupo;
        EXPECT_EQ(QFileInfo(path).absolutePath(), dir) << c.grupo;
        // cleanPath would shorten a path holding a .. step, so an unchanged result shows the group
        // name added none.
        EXPECT_EQ(QDir::cleanPath(path), path) << c.grupo;
    }
}

TEST(DatIconosPersonalizados, WritesGroupIconsSkippingBadPictures)
{
    QTemporaryDir base;
    // The global log writer has to exist before the icons are loaded, since the messages about bad
    // pictures are read back from its folder.
    TesviCore = new TTesviCore(nullptr, base.path());
    TDat_iconosPersonalizados ip(nullptr, base.path());
    // Starts at a value that is not the user code, so a reader that was never called is noticed.
    int asked = -1;
    ip.leer_grupos = [&](int usuario) {
        asked = usuario;
        // CORTADO begins with a valid PNG signature, so checking the first bytes would not be
        // enough to reject it. The lengths are given explicitly: 4 bytes plus 10 characters make
        // 14, and 8 plus 10 make 18.
        return QList<TGrupoIcono>{
            {1, png(Qt::red), QStringLiteral("ROJO")},
            {2, QByteArray("\xFF\xD8\xFF\xE0 not a png", 14), QStringLiteral("MALO")},
            {3, QByteArray("\x89PNG\r\n\x1a\n truncated", 18), QStringLiteral("CORTADO")},
            {4, QByteArray(), QStringLiteral("SIN ICONO")},
            {5, png(Qt::blue, 20), QStringLiteral("../AZUL")},
        };
    };
    const QString dir = ip.carpeta();
    ASSERT_TRUE(QDir().mkpath(dir));
    // Three old files with three outcomes: MALO loses its file because the new picture is bad, SIN
    // ICONO keeps it, and ROJO has it replaced.
    touch(ip.archivo_icono(42, QStringLiteral("MALO")));
    touch(ip.archivo_icono(42, QStringLiteral("SIN ICONO")));
    touch(ip.archivo_icono(42, QStringLiteral("ROJO")));

    ip.cargar_iconos_personalizados(42);
    EXPECT_EQ(asked, 42);
    const QImage rojo(ip.archivo_icono(42, QStringLiteral("ROJO")), "PNG");
    EXPECT_EQ(rojo.size(), QSize(16, 16));
    EXPECT_EQ(rojo.pixel(1, 1), QColor(Qt::red).rgba());
    // The bad pictures are skipped and logged; the groups after them still get their files.
    EXPECT_FALSE(QFile::exists(ip.archivo_icono(42, QStringLiteral("MALO"))));
    EXPECT_FALSE(QFile::exists(ip.archivo_icono(42, QStringLiteral("CORTADO"))));
    EXPECT_EQ(QImage(ip.archivo_icono(42, QStringLiteral("../AZUL")), "PNG").size(), QSize(20, 20));
    EXPECT_FALSE(QFile::exists(QDir(base.path()).filePath("iconos/AZUL.png")));
    // A group without an icon keeps its old file.
    EXPECT_EQ(readAll(ip.archivo_icono(42, QStringLiteral("SIN ICONO"))), "viejo");
    // Walks the whole base directory and not just the icon folder, so a PNG written anywhere below
    // it would appear in the list.
    QDirIterator all(base.path(), QDir::Files, QDirIterator::Subdirectories);
    QStringList written;
    while (all.hasNext()) {
        const QString f = all.next();
        if (f.endsWith(".png"))
            written << QFileInfo(f).fileName();
    }
    // The iterator promises no order, so the names are sorted before comparing.
    written.sort();
    EXPECT_EQ(written, QStringList({"42_..%2FAZUL.png", "42_ROJO.png", "42_SIN ICONO.png"}));

    // Pending log lines must be flushed first, or the file may not hold them yet.
    TesviCore->vaciar_log();
    const QDir logs(TesviCore->carpeta_logs());
    const QStringList files = logs.entryList({"Dat_iconosPersonalizados_*.00.log"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString log = readAll(logs.filePath(files.first()));
    EXPECT_TRUE(log.contains("Icono del grupo MALO (codigo 2) no es una imagen PNG")) << log.toStdString();
    EXPECT_TRUE(log.contains("Icono del grupo CORTADO (codigo 3) no es una imagen PNG"));
    // The pointer is global; setting it to null keeps later tests from using a deleted object.
    delete TesviCore;
    TesviCore = nullptr;
}

TEST(DatIconosPersonalizados, IconLookupUsersAndDeletion)
{
    QTemporaryDir base;
    TDat_iconosPersonalizados ip(nullptr, base.path());
    QList<TGrupoIcono> rows{{1, png(Qt::green), QStringLiteral("NORTE")}};
    // Captures rows by reference, so assigning rows below changes what the next load reads.
    ip.leer_grupos = [&](int) { return rows; };
    ip.cargar_iconos_personalizados(7);
    rows = {{1, png(Qt::yellow, 24), QStringLiteral("NORTE")}};
    ip.cargar_iconos_personalizados(8);

    // Without a file: False, and the last icon stays.
    ip.I_ACTUAL = QImage();
    // Marker values: a failed lookup must leave both the null image and this text in place.
    ip.L_A = QStringLiteral("antes");
    EXPECT_FALSE(ip.icono(7, QStringLiteral("SUR")));
    EXPECT_TRUE(ip.I_ACTUAL.isNull());
    EXPECT_EQ(ip.L_A, "antes");

    // Two users keep separate files.
    ASSERT_TRUE(ip.icono(7, QStringLiteral("NORTE")));
    EXPECT_EQ(ip.L_A, ip.archivo_icono(7, QStringLiteral("NORTE")));
    EXPECT_EQ(ip.I_ACTUAL.pixel(2, 2), QColor(Qt::green).rgba());
    ASSERT_TRUE(ip.icono(8, QStringLiteral("NORTE")));
    EXPECT_EQ(ip.I_ACTUAL.size(), QSize(24, 24));
    // The group name is matched with its case, so norte does not find the icon of NORTE.
    EXPECT_FALSE(ip.icono(7, QStringLiteral("norte")));

    // The decoded icon is kept, and read again when its file changes.
    ASSERT_TRUE(ip.icono(7, QStringLiteral("NORTE")));
    // The new size of 30 differs from the 16 already decoded, so a stale copy would be noticed.
    QImage changed(30, 30, QImage::Format_ARGB32);
    changed.fill(Qt::black);
    ASSERT_TRUE(changed.save(ip.archivo_icono(7, QStringLiteral("NORTE")), "PNG"));
    ASSERT_TRUE(ip.icono(7, QStringLiteral("NORTE")));
    EXPECT_EQ(ip.I_ACTUAL.size(), QSize(30, 30));

    // An icon removed in the database keeps its file until eliminarIcono.
    rows = {{1, QByteArray(), QStringLiteral("NORTE")}};
    ip.cargar_iconos_personalizados(7);
    EXPECT_TRUE(ip.icono(7, QStringLiteral("NORTE")));
    EXPECT_TRUE(ip.eliminarIcono(7, QStringLiteral("NORTE")));
    // The second deletion finds no file and returns false.
    EXPECT_FALSE(ip.eliminarIcono(7, QStringLiteral("NORTE")));
    EXPECT_FALSE(ip.icono(7, QStringLiteral("NORTE")));
    EXPECT_EQ(ip.I_ACTUAL.size(), QSize(30, 30));
    EXPECT_TRUE(ip.icono(8, QStringLiteral("NORTE")));
    // The slash is encoded, so the name becomes 7_..%2F8_NORTE.png, which does not exist, and the
    // file of user 8 stays.
    EXPECT_FALSE(ip.eliminarIcono(7, QStringLiteral("../8_NORTE")));
    EXPECT_TRUE(QFile::exists(ip.archivo_icono(8, QStringLiteral("NORTE"))));
}
