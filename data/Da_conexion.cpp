/*
 * Builds the application's database connection object and takes the server and proxy choices from
 * two small text files. The constructor passes its folder to DataModuleCreate, which fills a new
 * Connection through ajustes and then reads config.dat and proxy.txt with the helpers at the top.
 * Those helpers throw on a missing line or a bad number, and one catch turns that into an error
 * box, so the object exists with whatever was read up to then. Nothing here opens the connection.
 */
#include "Da_conexion.h"

#include "base/Errors.h"
#include "base/Settings.h"
#include "dTesviCore.h"
#include "dataset/Connection.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <limits>

TDat_conexion *Dat_conexion = nullptr;

namespace {

// Blanks and control characters off both ends.
QString trimmed(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    // Text made only of blanks moves b up to e, so the second loop stops at once and an empty
    // string comes back.
    while (b < e && s[b].unicode() <= ' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

// The lines of a text file: a final line break ends the last line, it does not add one.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se puede abrir %1: %2").arg(QFileInfo(path).fileName(), f.errorString()));
    QByteArray bytes = f.readAll();
    QString text;
    // The byte order mark picks the decoder and is cut off first; a file without one is read as
    // UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        text = dec(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        text = dec(bytes.mid(2));
    } else {
        text = QString::fromUtf8(bytes);
    }
    // CR LF goes first; the other way round each pair would become two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.isEmpty())
        return {};
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

const QString &line(const QStringList &lines, int index)
{
    if (index >= lines.size())
        throw Exception(QStringLiteral("Índice de lista fuera de los límites (%1)").arg(index),
                        QStringLiteral("EStringListError"));
    return lines[index];
}

// Takes an optional sign, then decimal digits, or hexadecimal ones after $ or 0x: "-$1F" gives
// -31. The value is held in 64 bits, so 4294967296 parses and is then refused by the int range
// check instead of wrapping. Empty text or a sign alone leaves ok false and throws.
int wholeNumber(const QString &text)
{
    QString s = text;
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.startsWith(QLatin1Char('-'));
        s.remove(0, 1);
    }
    bool ok = false;
    qint64 v = 0;
    if (s.startsWith(QLatin1Char('$')))
        v = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = s.mid(2).toLongLong(&ok, 16);
    else if (!s.isEmpty() && s[0].isDigit())
        v = s.toLongLong(&ok, 10);
    if (negative)
        v = -v;
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("'%1' no es un valor entero válido").arg(text), QStringLiteral("EConvertError"));
    return int(v);
}

} // namespace

TDat_conexion::TDat_conexion(QObject *parent, const QString &carpeta) : QObject(parent)
{
    DataModuleCreate(carpeta.isEmpty() ? TTesviCore::RutaExe() : carpeta);
}

TDat_conexion::~TDat_conexion()
{
    // Created without a parent, so the module has to free it itself.
    delete DI_zavuzuzir;
    DI_zavuzuzir = nullptr;
}

Connection::Settings TDat_conexion::ajustes(const QString &grupo, const QString &nombre, const QString &usuario)
{
    const QString g = grupo + QLatin1Char('/');
    Connection::Settings s;
    s.host = Settings::text(g + QStringLiteral("host"));
    s.port = Settings::integer(g + QStringLiteral("port"), 2895);
    s.database = Settings::text(g + QStringLiteral("name"), nombre);
    s.user = Settings::text(g + QStringLiteral("user"), usuario);
    s.password = Settings::text(g + QStringLiteral("password"));
    s.caFile = Settings::text(g + QStringLiteral("ca"));
    // With the settings file in /etc/app, "ca.pem" becomes /etc/app/ca.pem, whatever the working
    // directory is.
    if (!s.caFile.isEmpty() && QFileInfo(s.caFile).isRelative())
        s.caFile = QFileInfo(Settings::filePath()).dir().filePath(s.caFile);
    s.connectTimeoutSec = 5;
    s.requireTls = true;
    return s;
}

void TDat_conexion::DataModuleCreate(const QString &carpeta)
{
    ip_proxy.clear();
    DI_zavuzuzir = new Connection;
    DI_zavuzuzir->setSettings(ajustes(QStringLiteral("db"), QStringLiteral("derozezed"), QStringLiteral("ovyG")));
    servidor = QStringLiteral("AUTO");
    automatico = true;

    // Values are assigned as they are read: a config.dat with one line sets servidor and throws at
    // the second, so automatico stays true and proxy.txt is not read.
    try {
        const QDir dir(carpeta);
        const QString config = dir.filePath(QStringLiteral("config.dat"));
        if (QFileInfo::exists(config)) {
            const QStringList lines = readLines(config);
            servidor = trimmed(line(lines, 0));
            if (trimmed(line(lines, 1)).toUpper() == QLatin1String("NO"))
                automatico = false;
        }
        const QString proxy = dir.filePath(QStringLiteral("proxy.txt"));
        if (QFileInfo::exists(proxy)) {
            const QStringList lines = readLines(proxy);
            ip_proxy = trimmed(line(lines, 0));
            puerto_proxy = wholeNumber(trimmed(line(lines, 1)));
        }
    } catch (const std::exception &e) {
        Dialogs::error(exceptionMessage(e));
    }
}
