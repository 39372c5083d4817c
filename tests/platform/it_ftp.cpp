// The FTP client against pyftpdlib on loopback: listings with sizes and times (MLSD and LIST),
// downloads that never replace a file, a refused login and a peer that never answers.
#include "FakeFtpServer.h"
#include "net/FtpClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Values in failure messages.
inline void PrintTo(const QDateTime &t, std::ostream *os) { *os << t.toString(Qt::ISODateWithMs).toStdString(); }

namespace {

// Files in these tests go under this one folder, so the login folder holds a single entry, which
// the first test counts on.
const QString kCarpeta = QStringLiteral("864507031245871");

// An empty clave stands for the server's own password, so a refused login needs a non-empty wrong
// one. The port comes from the running server, so tests pass REQUIERE_SERVIDOR before calling
// this.
FtpOptions opciones(const FakeFtpServer &s, const QString &clave = {})
{
    FtpOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = s.port();
    o.user = s.options().user;
    o.password = clave.isEmpty() ? s.options().password : clave;
    o.connectTimeoutMs = 5000;
    o.readTimeoutMs = 5000;
    return o;
}

// This has to be a macro: GTEST_SKIP returns from the function it is expanded in, and inside a
// helper it would leave only the helper while the test ran on. The do/while makes it one statement
// that takes a semicolon.
#define REQUIERE_SERVIDOR(s)                                                                       \
    do {                                                                                           \
        if (!(s).ok())                                                                             \
            GTEST_SKIP() << (s).error().toStdString();                                             \
    } while (0)

// Runs `fn` and returns the FtpError it throws.
template <class Fn>
std::optional<FtpError> error(Fn fn)
{
    // Only FtpError is turned into a value. Any other exception passes through and gtest reports
    // it as a failure of the test.
    try {
        fn();
    } catch (const FtpError &e) {
        return e;
    }
    // Empty means that fn finished without throwing, so tests assert has_value() before they look
    // inside.
    return std::nullopt;
}

// A file that cannot be opened gives a marker text, not an empty array; otherwise a missing file
// would pass for the empty one that the download test expects.
QByteArray leer(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no se pudo leer>");
}

// Hidden and system files are included so that a temporary left behind shows up even under a dot
// name. Sorting by name lets tests compare with a fixed list. Subfolders are not reported.
QStringList archivos(const QString &carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The pointer goes into the caller's list, so the list must be a variable that outlives it, not a
// temporary. It is null when no name matches exactly.
const FtpEntry *buscar(const QList<FtpEntry> &l, const QString &nombre)
{
    for (const FtpEntry &e : l)
        if (e.name == nombre)
            return &e;
    return nullptr;
}

} // namespace

TEST(FtpClient, ListsNamesSizesAndTimesWithAndWithoutMlsd)
{
    // A recent file shows its time of day in LIST (to the minute), an old one only its date.
    const QDateTime reciente = QDateTime(QDate::currentDate().addDays(-1), QTime(9, 41, 0));
    const QDateTime antiguo(QDate(2023, 3, 5), QTime(10, 20, 30));
    struct Caso {
        bool mlsd;
        QDateTime clip, foto;
    };
    // Only the old file's time depends on the mode: 10:20:30 with MLSD, 00:00 with LIST, which
    // gives just its date. The recent time has zero seconds, so the minute precision of LIST loses
    // nothing and both modes expect the same value.
    const Caso casos[] = {
        {true, QDateTime(QDate(2023, 3, 5), QTime(10, 20, 30)), reciente},
        {false, QDateTime(QDate(2023, 3, 5), QTime(0, 0)), reciente},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mlsd ? "MLSD" : "LIST");
        FakeFtpServer::Options so;
        so.mlsd = c.mlsd;
        // MLSD support is chosen when the server is built, so each case gets a server and a client
        // of its own.
        FakeFtpServer s(so);
        REQUIERE_SERVIDOR(s);
        ASSERT_TRUE(s.addFile(kCarpeta + "/clip.1.mp4", "12345", antiguo));
        ASSERT_TRUE(s.addFile(kCarpeta + "/foto.2.JPG", QByteArray(70000, 'x'), reciente));
        // LIST separates its columns with spaces, so a name that contains one is split wrongly
        // unless the parser takes the whole rest of the line. The file is also empty, which checks
        // a size of 0.
        ASSERT_TRUE(s.addFile(kCarpeta + "/con espacio ñ.txt", "", reciente));
        ASSERT_TRUE(s.addFolder(kCarpeta + "/anteriores"));

        FtpClient ftp(opciones(s));
        const QList<FtpEntry> l = ftp.list(kCarpeta);
        // Without this check both cases could pass through the same command and one parser would
        // go untested.
        EXPECT_EQ(ftp.usedMlsd(), c.mlsd);
        EXPECT_TRUE(ftp.connected());
        ASSERT_EQ(l.size(), 4);
        const FtpEntry *clip = buscar(l, "clip.1.mp4");
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->size, 5);
        EXPECT_FALSE(clip->isDir);
        EXPECT_EQ(clip->modified, c.clip);
        const FtpEntry *foto = buscar(l, "foto.2.JPG");
        ASSERT_NE(foto, nullptr);
        EXPECT_EQ(foto->size, 70000);
        EXPECT_EQ(foto->modified, c.foto);
        const FtpEntry *espacio = buscar(l, QString::fromUtf8("con espacio ñ.txt"));
        ASSERT_NE(espacio, nullptr);
        EXPECT_EQ(espacio->size, 0);
        const FtpEntry *carpeta = buscar(l, "anteriores");
        ASSERT_NE(carpeta, nullptr);
        EXPECT_TRUE(carpeta->isDir);

        // The same session lists again (and the login folder holds the device folder).
        const QList<FtpEntry> raiz = ftp.list();
        ASSERT_EQ(raiz.size(), 1);
        EXPECT_EQ(raiz[0].name, kCarpeta);
        EXPECT_TRUE(raiz[0].isDir);
    }
}

TEST(FtpClient, DownloadsIntoTheFolderThroughATemporaryFile)
{
    FakeFtpServer s;
    REQUIERE_SERVIDOR(s);
    // The different ending makes a lost tail visible in the comparison; the size is 300000 + 3 =
    // 300003 bytes.
    const QByteArray video = QByteArray(300000, 'v') + "fin";
    ASSERT_TRUE(s.addFile(kCarpeta + "/clip.1.mp4", video));
    ASSERT_TRUE(s.addFile(kCarpeta + "/vacio.2.jpg", ""));
    QTemporaryDir local;
    const QString destino = QDir(local.path()).filePath("archivosFTP"); // not there yet

    FtpClient ftp(opciones(s));
    ASSERT_EQ(ftp.list(kCarpeta).size(), 2);
    qint64 visto = 0, total = 0;
    // The callback gets the bytes so far and the total, and returns true to go on. The last count
    // is kept, but the largest total, so early calls may report a smaller one. After the transfer
    // both must equal the file's size.
    const QString ruta = ftp.download(kCarpeta, "clip.1.mp4", destino, [&](qint64 r, qint64 t) {
        visto = r;
        total = std::max(total, t);
        return true;
    });
    EXPECT_EQ(ruta, QDir(destino).filePath("clip.1.mp4"));
    EXPECT_EQ(leer(ruta), video);
    EXPECT_EQ(visto, video.size());
    EXPECT_EQ(total, video.size());
    // An empty file must still be created. This call also passes no progress callback.
    EXPECT_EQ(leer(ftp.download(kCarpeta, "vacio.2.jpg", destino)), QByteArray());
    // Nothing else is left in the folder.
    EXPECT_EQ(archivos(destino), (QStringList{"clip.1.mp4", "vacio.2.jpg"}));
}

// The three parts share one local folder and one client, so each later part expects the files left
// by the earlier ones, and the session has to survive a refusal.
TEST(FtpClient, AnExistingFileIsNeverReplaced)
{
    FakeFtpServer s;
    REQUIERE_SERVIDOR(s);
    ASSERT_TRUE(s.addFile(kCarpeta + "/foto.1.jpg", "nuevo contenido"));
    QTemporaryDir local;
    const QString ruta = QDir(local.path()).filePath("foto.1.jpg");
    const QDateTime hora(QDate(2024, 1, 2), QTime(3, 4, 5));
    {
        // The block closes the file before the download starts.
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("original");
        // The text must be on disk before the time is set: bytes still in the buffer would be
        // written at close and move the modification time to now, and the comparison with hora
        // would fail.
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(hora, QFileDevice::FileModificationTime));
    }

    FtpClient ftp(opciones(s));
    const auto e = error([&] { ftp.download(kCarpeta, "foto.1.jpg", local.path()); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind(), FtpError::Kind::Exists);
    EXPECT_EQ(e->message(), "EL ARCHIVO YA EXISTE: " + QDir::toNativeSeparators(ruta));
    EXPECT_EQ(leer(ruta), "original");
    EXPECT_EQ(QFileInfo(ruta).lastModified(), hora);
    EXPECT_EQ(archivos(local.path()), QStringList{"foto.1.jpg"});

    // A file that appears while the bytes are coming in is not replaced either.
    ASSERT_TRUE(s.addFile(kCarpeta + "/clip.2.mp4", QByteArray(200000, 'c')));
    const QString otra = QDir(local.path()).filePath("clip.2.mp4");
    // The target does not exist when this download starts, so a check made only at the start would
    // miss it. The callback creates it and lets the transfer go on to its end.
    const auto tarde = error([&] {
        ftp.download(kCarpeta, "clip.2.mp4", local.path(), [&](qint64, qint64) {
            // Only the first call writes; later ones find the file and leave it alone.
            if (!QFile::exists(otra)) {
                QFile f(otra);
                f.open(QIODevice::WriteOnly);
                f.write("de otro programa");
            }
            return true;
        });
    });
    ASSERT_TRUE(tarde.has_value());
    EXPECT_EQ(tarde->kind(), FtpError::Kind::Exists);
    EXPECT_EQ(leer(otra), "de otro programa");
    EXPECT_EQ(archivos(local.path()), (QStringList{"clip.2.mp4", "foto.1.jpg"}));

    // A download stopped by its caller is silent and leaves nothing.
    ASSERT_TRUE(s.addFile(kCarpeta + "/clip.3.mp4", QByteArray(200000, 'c')));
    // The callback agrees while the count is 0 and refuses at the first bytes. The stop arrives as
    // AbortOperation, not as an FtpError with a kind and a message.
    EXPECT_THROW(ftp.download(kCarpeta, "clip.3.mp4", local.path(), [](qint64 r, qint64) { return r == 0; }),
                 AbortOperation);
    EXPECT_EQ(archivos(local.path()), (QStringList{"clip.2.mp4", "foto.1.jpg"}));
}

TEST(FtpClient, MissingFilesFoldersAndBadNames)
{
    FakeFtpServer s;
    REQUIERE_SERVIDOR(s);
    ASSERT_TRUE(s.addFile(kCarpeta + "/foto.1.jpg", "x"));
    QTemporaryDir local;
    FtpClient ftp(opciones(s));

    auto sinArchivo = error([&] { ftp.download(kCarpeta, "no.1.jpg", local.path()); });
    ASSERT_TRUE(sinArchivo.has_value());
    EXPECT_EQ(sinArchivo->kind(), FtpError::Kind::NotFound);
    EXPECT_EQ(sinArchivo->message(), "NO EXISTE EL ARCHIVO EN EL SERVIDOR FTP: no.1.jpg");
    // A failed transfer leaves no file and no temporary behind.
    EXPECT_TRUE(archivos(local.path()).isEmpty());

    auto sinCarpeta = error([&] { ftp.list("999999999999999"); });
    ASSERT_TRUE(sinCarpeta.has_value());
    EXPECT_EQ(sinCarpeta->kind(), FtpError::Kind::NotFound);
    EXPECT_EQ(sinCarpeta->message(), "NO EXISTE LA CARPETA EN EL SERVIDOR FTP: 999999999999999");

    // Names from the server never leave the target folder.
    for (const char *nombre : {"../fuera.jpg", "sub/foto.jpg", "..", "", "a\r\nDELE x"}) {
        SCOPED_TRACE(nombre);
        // The names climb a level, enter a subfolder, are the parent itself, are empty, or hold a
        // CR LF. That pair ends an FTP command, so sent as it is, the rest would reach the server
        // as a second command.
        auto e = error([&] { ftp.download(kCarpeta, QString::fromLatin1(nombre), local.path()); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind(), FtpError::Kind::BadName);
        EXPECT_TRUE(e->message().startsWith("NOMBRE DE ARCHIVO NO VÁLIDO")) << e->message().toStdString();
    }
    EXPECT_TRUE(archivos(local.path()).isEmpty());
    // archivos() looks only inside the local folder, so a file written one level up needs a check
    // of its own.
    EXPECT_FALSE(QFile::exists(QDir(local.path()).filePath("../fuera.jpg")));
    // The session still works after the failures.
    EXPECT_EQ(leer(ftp.download(kCarpeta, "foto.1.jpg", local.path())), "x");
}

TEST(FtpClient, AWrongPasswordIsRefused)
{
    FakeFtpServer s;
    REQUIERE_SERVIDOR(s);
    ASSERT_TRUE(s.addFile(kCarpeta + "/foto.1.jpg", "x"));
    FtpClient ftp(opciones(s, "ClaveMala#9"));
    // The client is built outside error(), so the refusal is expected from the first operation and
    // not from the constructor.
    const auto e = error([&] { ftp.list(kCarpeta); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind(), FtpError::Kind::Login);
    EXPECT_EQ(e->message(), QString::fromUtf8("EL SERVIDOR FTP RECHAZÓ EL USUARIO O LA CLAVE"));
    EXPECT_FALSE(e->detail().contains("ClaveMala#9"));
    EXPECT_FALSE(ftp.connected());
}

TEST(FtpClient, ASilentPeerTimesOut)
{
    // Connections are taken by the system but nobody ever answers them.
    QTcpServer silencioso;
    // The system completes the TCP handshake for a listening socket even if no code accepts it.
    // The connection therefore succeeds, and what runs out is the wait for the server's greeting.
    ASSERT_TRUE(silencioso.listen(QHostAddress::LocalHost));
    FtpOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = silencioso.serverPort();
    o.user = QStringLiteral("camaras");
    o.password = QStringLiteral("x");
    o.connectTimeoutMs = 1000;
    o.readTimeoutMs = 1000;
    FtpClient ftp(o);
    QElapsedTimer t;
    t.start();
    const auto e = error([&] { ftp.list(kCarpeta); });
    const qint64 ms = t.elapsed();
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind(), FtpError::Kind::Timeout);
    EXPECT_EQ(e->message(), "EL SERVIDOR FTP NO RESPONDE: TIEMPO DE ESPERA AGOTADO");
    // The limit is far above the two one-second time-outs, which leaves room for a slow machine
    // but still catches a client that hangs.
    EXPECT_LT(ms, 10000);

    // Nothing listening at all: a connection failure, not a time-out.
    const quint16 cerrado = silencioso.serverPort();
    // The port is read before closing because serverPort() returns 0 afterwards. With no listener
    // left, loopback refuses the connection at once.
    silencioso.close();
    o.port = cerrado;
    FtpClient otro(o);
    const auto c = error([&] { otro.list(); });
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->kind(), FtpError::Kind::Connect);
    EXPECT_EQ(c->message(), "NO SE PUDO CONECTAR CON EL SERVIDOR FTP");
}
