/*
 * Lists folders and downloads files over FTP with one libcurl handle, which is kept between calls
 * so that the control connection can be reused. list() and download() both build an address with
 * url(), reset the handle with prepare(), run the transfer and turn a failed result into an
 * FtpError through fail(). m_mlsd remembers whether the server knows the MLSD command, and with it
 * which line parser applies. A download goes into a temporary file and gets its final name only
 * when complete. Because of the shared handle, calls on one client must not overlap.
 */
#include "FtpClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>
#include <QTimeZone>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

// Upper limit in bytes for a listing, which is held in memory as a whole.
constexpr qsizetype kListingMax = 16 * 1024 * 1024;

void initCurl()
{
    // libcurl's global set-up has to run once per process, even when clients are created in
    // several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A line break inside a name would end the FTP command and begin another, so names with control
// characters are refused.
bool hasControl(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// Accepts a name only as a single path component. The same name is used on the server and for the
// local file, so a separator or ".." could lead out of the folder.
bool plainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !hasControl(name);
}

struct Listing {
    QByteArray data;
    // Tells list() that onListing() stopped the transfer on purpose, which libcurl reports as a
    // plain write error.
    bool tooLong = false;
};

size_t onListing(char *ptr, size_t size, size_t count, void *user)
{
    auto *l = static_cast<Listing *>(user);
    const size_t n = size * count;
    // Checked before appending, so the data never grows past the limit. Returning fewer bytes than
    // were offered makes libcurl abort.
    if (l->data.size() + qsizetype(n) > kListingMax) {
        l->tooLong = true;
        return 0;
    }
    l->data.append(ptr, qsizetype(n));
    return n;
}

struct Target {
    QFile *file = nullptr;
    // Separates a failed local write from a network error; libcurl's result alone would lead to
    // the message for a failed transfer.
    bool failed = false;
};

size_t onData(char *ptr, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Target *>(user);
    const qint64 n = qint64(size * count);
    // A short write, as on a full disk, counts as a failure and ends the transfer.
    if (t->file->write(ptr, n) != n) {
        t->failed = true;
        return 0;
    }
    return size_t(n);
}

int onProgress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    const auto *p = static_cast<const FtpClient::Progress *>(user);
    // The callback returns true to go on. False becomes 1, which makes libcurl stop with
    // CURLE_ABORTED_BY_CALLBACK, and download() turns that into AbortOperation. The total is 0 as
    // long as the size is unknown.
    return (*p)(qint64(dlnow), qint64(dltotal)) ? 0 : 1;
}

// Moves `from` to `to` only when `to` does not exist; errno EEXIST when it does.
bool moveNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    // The test for an existing target and the move are one step in the kernel, so no other process
    // can create the file in between.
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Other errors, EEXIST among them, stay in errno for the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link fails just as atomically.
    if (::link(f.constData(), t.constData()) != 0)
        return false;
    ::unlink(f.constData());
    // After link() both names stand for the same complete file, so taking away the old one
    // finishes the move.
    return true;
}

QString text(const char *errors, CURLcode rc)
{
    // The error buffer is more precise than the general text for the code, but libcurl doesn't
    // fill it for every error.
    return QString::fromUtf8(errors && errors[0] ? errors : curl_easy_strerror(rc));
}

long responseCode(CURL *c)
{
    // Stays 0 when the server has sent no reply.
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

// What a failed call means to the user. `what` names the folder or file of the call.
[[noreturn]] void fail(CURLcode rc, const QString &detail, bool file, const QString &what)
{
    using K = FtpError::Kind;
    // Never returns. `detail` carries libcurl's own text beside the message for the user, and
    // `file` only chooses between the file and folder wording for CURLE_REMOTE_FILE_NOT_FOUND.
    switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        throw FtpError(K::Timeout, QStringLiteral("EL SERVIDOR FTP NO RESPONDE: TIEMPO DE ESPERA AGOTADO"), detail);
    case CURLE_LOGIN_DENIED:
        throw FtpError(K::Login, QStringLiteral("EL SERVIDOR FTP RECHAZÓ EL USUARIO O LA CLAVE"), detail);
    case CURLE_REMOTE_ACCESS_DENIED:
        // The folder change was refused: the folder is not there (or not for this user).
        throw FtpError(K::NotFound, QStringLiteral("NO EXISTE LA CARPETA EN EL SERVIDOR FTP: ") + what, detail);
    case CURLE_REMOTE_FILE_NOT_FOUND:
        throw FtpError(K::NotFound,
                       (file ? QStringLiteral("NO EXISTE EL ARCHIVO EN EL SERVIDOR FTP: ")
                             : QStringLiteral("NO EXISTE LA CARPETA EN EL SERVIDOR FTP: "))
                           + what,
                       detail);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_GOT_NOTHING:
        throw FtpError(K::Connect, QStringLiteral("NO SE PUDO CONECTAR CON EL SERVIDOR FTP"), detail);
    default:
        throw FtpError(K::Transfer, QStringLiteral("FALLÓ LA TRANSFERENCIA CON EL SERVIDOR FTP"), detail);
    }
}

const QHash<QString, int> &months()
{
    // English abbreviations whatever the local language; parseListLine() lowers the case before
    // looking one up.
    static const QHash<QString, int> m = {{"jan", 1}, {"feb", 2}, {"mar", 3}, {"apr", 4},  {"may", 5},  {"jun", 6},
                                          {"jul", 7}, {"aug", 8}, {"sep", 9}, {"oct", 10}, {"nov", 11}, {"dec", 12}};
    return m;
}

} // namespace

// Opens no connection; the handle is created by the first list() or download().
FtpClient::FtpClient(FtpOptions options) : m_options(std::move(options)) { initCurl(); }

FtpClient::~FtpClient() { close(); }

void FtpClient::close()
{
    // Cleaning up the handle also closes its connection. The pointer is cleared so that the
    // destructor can call this again after an explicit close().
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
    m_curl = nullptr;
    m_connected = false;
    // -1 means not yet known, 0 no MLSD, 1 MLSD works. The next connection finds out anew.
    m_mlsd = -1;
}

QByteArray FtpClient::url(const QString &folder, const QString &name, bool dir) const
{
    QString host = m_options.host.trimmed();
    // These characters would shift the borders of the URL, for example by turning part of the host
    // into a user name.
    static const QRegularExpression badHost(QStringLiteral("[/@?#\\s\\\\]"));
    if (host.isEmpty() || host.contains(badHost) || hasControl(host))
        throw FtpError(FtpError::Kind::Connect, QStringLiteral("SERVIDOR FTP NO VÁLIDO: ") + host);
    // A bare IPv6 address needs brackets, or its colons would be read as the start of the port:
    // ::1 becomes [::1].
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QByteArray u = "ftp://" + host.toUtf8() + ":" + QByteArray::number(m_options.port) + "/";
    // Each folder is one CWD under the login folder; the names are sent as they are.
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!plainName(part))
            throw FtpError(FtpError::Kind::BadName, QStringLiteral("NOMBRE DE CARPETA NO VÁLIDO: ") + folder);
        u += QUrl::toPercentEncoding(part) + "/";
    }
    // Without a file name the address ends in a slash, which makes libcurl list the folder.
    if (!dir)
        u += QUrl::toPercentEncoding(name);
    return u;
}

// Has to run before each transfer: the handle is shared, and a leftover MLSD command or write
// callback would spoil the next operation.
void FtpClient::prepare(void *curl)
{
    CURL *c = static_cast<CURL *>(curl);
    // Keeps the live connection; only the options go back to their defaults.
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FTPPORT, nullptr); // passive
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L); // data only from the control connection's host
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    // Without a user libcurl logs in as anonymous.
    if (!m_options.user.isEmpty()) {
        // Copied by libcurl.
        curl_easy_setopt(c, CURLOPT_USERNAME, m_options.user.toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, m_options.password.toUtf8().constData());
    }
    // Rounded up to whole seconds and at least 1: 1500 ms gives 2, and 0 gives 1.
    const long readSeconds = std::max(1, (m_options.readTimeoutMs + 999) / 1000);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, m_options.connectTimeoutMs)));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, readSeconds);
    // Less than one byte per second for readSeconds ends the transfer as a timeout. There is no
    // limit on the total time, so a large file may take as long as it keeps moving.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, readSeconds);
}

QList<FtpEntry> FtpClient::list(const QString &folder)
{
    // Built first, so an invalid host or folder throws before a handle is created.
    const QByteArray address = url(folder, {}, true);
    if (!m_curl)
        m_curl = curl_easy_init();
    CURL *c = static_cast<CURL *>(m_curl);
    if (!c)
        throw FtpError(FtpError::Kind::Connect, QStringLiteral("NO SE PUDO CONECTAR CON EL SERVIDOR FTP"),
                       QStringLiteral("libcurl no disponible"));

    // Performs one listing, with MLSD or with the default LIST, and returns the result together
    // with its error text. The reply code goes out separately because it decides about the second
    // attempt.
    auto run = [&](bool mlsd, Listing &l, long &code) {
        char errors[CURL_ERROR_SIZE] = {};
        prepare(c);
        curl_easy_setopt(c, CURLOPT_URL, address.constData());
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, mlsd ? "MLSD" : nullptr);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onListing);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &l);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
        const CURLcode rc = curl_easy_perform(c);
        code = responseCode(c);
        // `errors` ends with this call while the handle lives on, so the handle must not keep the
        // pointer.
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
        return std::make_pair(rc, text(errors, rc));
    };

    Listing l;
    long code = 0;
    CURLcode rc;
    QString detail;
    // Anything but a known lack of MLSD tries it first.
    std::tie(rc, detail) = run(m_mlsd != 0, l, code);
    // A server without MLSD answers it with a syntax or not-implemented reply.
    if (m_mlsd != 0 && rc != CURLE_OK && (code == 500 || code == 501 || code == 502 || code == 504)) {
        m_mlsd = 0;
        // Starts afresh so that nothing received in the first attempt mixes with the LIST output.
        l = Listing{};
        std::tie(rc, detail) = run(false, l, code);
    } else if (m_mlsd == -1 && rc == CURLE_OK) {
        // Only a success settles the question. After another error, such as a missing folder, the
        // value stays -1 and the next call asks again.
        m_mlsd = 1;
    }
    // Read before any exception below, so m_connected is also right after a failed listing.
    curl_socket_t socket = CURL_SOCKET_BAD;
    curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &socket);
    m_connected = socket != CURL_SOCKET_BAD;
    // Tested before rc, which in this case holds only a general write error.
    if (l.tooLong)
        throw FtpError(FtpError::Kind::Transfer, QStringLiteral("EL LISTADO DEL SERVIDOR FTP ES DEMASIADO GRANDE"));
    if (rc != CURLE_OK)
        fail(rc, detail, false, folder);

    QList<FtpEntry> out;
    // Taken once, so all lines of a listing are dated against the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const QByteArray &raw : l.data.split('\n')) {
        const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
        if (line.trimmed().isEmpty())
            continue;
        FtpEntry e;
        // Lines that neither parser understands, such as the "total 12" heading of a Unix listing,
        // are skipped without an error.
        const bool ok = m_mlsd == 1 ? parseMlsdLine(line, e) : parseListLine(line, now, e);
        if (ok && e.name != QLatin1String(".") && e.name != QLatin1String(".."))
            out << e;
    }
    return out;
}

QString FtpClient::download(const QString &folder, const QString &name, const QString &targetFolder,
                            const Progress &progress)
{
    using K = FtpError::Kind;
    if (!plainName(name))
        throw FtpError(K::BadName, QStringLiteral("NOMBRE DE ARCHIVO NO VÁLIDO: ") + name);
    const QByteArray address = url(folder, name, false);
    const QDir dir(targetFolder);
    if (!QDir().mkpath(dir.absolutePath()))
        throw FtpError(K::LocalFile, QStringLiteral("NO SE PUDO CREAR LA CARPETA: ") + QDir::toNativeSeparators(targetFolder));
    const QString target = dir.absoluteFilePath(name);
    const QFileInfo existing(target);
    // A link to a missing target has exists() false but still occupies the name. This early check
    // saves a useless transfer; moveNoReplace() decides in the end.
    if (existing.exists() || existing.isSymLink())
        throw FtpError(K::Exists, QStringLiteral("EL ARCHIVO YA EXISTE: ") + QDir::toNativeSeparators(target));

    // Placed in the target folder so that the final move stays within one file system. If anything
    // below throws, the destructor removes the file.
    QTemporaryFile part(dir.absoluteFilePath(QStringLiteral(".descarga.XXXXXX")));
    if (!part.open())
        throw FtpError(K::LocalFile, QStringLiteral("NO SE PUDO ESCRIBIR EN LA CARPETA: ") + QDir::toNativeSeparators(targetFolder),
                       part.errorString());

    if (!m_curl)
        m_curl = curl_easy_init();
    CURL *c = static_cast<CURL *>(m_curl);
    if (!c)
        throw FtpError(K::Connect, QStringLiteral("NO SE PUDO CONECTAR CON EL SERVIDOR FTP"),
                       QStringLiteral("libcurl no disponible"));
    char errors[CURL_ERROR_SIZE] = {};
    Target sink{&part};
    prepare(c);
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    // libcurl calls the progress function only when NOPROGRESS is off, so without a callback the
    // transfer can't be cancelled this way.
    if (progress) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &progress);
    }
    const CURLcode rc = curl_easy_perform(c);
    const QString detail = text(errors, rc);
    // These pointers lead to locals and to the caller's callback, which the handle outlives.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    curl_socket_t socket = CURL_SOCKET_BAD;
    curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &socket);
    m_connected = socket != CURL_SOCKET_BAD;

    // Comes first because a cancelled transfer is no error to report.
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        throw AbortOperation{};
    // Checked before rc so that a full disk isn't reported as a server problem. After a good
    // transfer, flush() and fsync() bring the contents to the disk before the file gets its final
    // name.
    if (sink.failed || (rc == CURLE_OK && (!part.flush() || ::fsync(part.handle()) != 0)))
        throw FtpError(K::LocalFile, QStringLiteral("NO SE PUDO ESCRIBIR EL ARCHIVO: ") + QDir::toNativeSeparators(target),
                       part.errorString());
    if (rc != CURLE_OK)
        fail(rc, detail, true, name);

    // QTemporaryFile creates files for the owner alone; group and others may now read it, as with
    // an ordinary file.
    part.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    part.close();
    if (!moveNoReplace(part.fileName(), target)) {
        // Another process may have created the target during the transfer; its file stays
        // untouched.
        if (errno == EEXIST)
            throw FtpError(K::Exists, QStringLiteral("EL ARCHIVO YA EXISTE: ") + QDir::toNativeSeparators(target));
        throw FtpError(K::LocalFile, QStringLiteral("NO SE PUDO ESCRIBIR EL ARCHIVO: ") + QDir::toNativeSeparators(target),
                       QString::fromLocal8Bit(std::strerror(errno)));
    }
    // From here on the file belongs to the caller, and the destructor has nothing to remove.
    part.setAutoRemove(false);
    return target;
}

// Splits at the first blank: "type=file;size=1234;modify=20240601101500; a b.txt" gives the name
// "a b.txt" and size 1234. `entry` is written only when the line is accepted.
bool FtpClient::parseMlsdLine(const QString &line, FtpEntry &entry)
{
    // "fact=value;fact=value; name": the facts hold no blank, the name may.
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    if (space < 0)
        return false;
    const QString name = line.mid(space + 1);
    if (name.isEmpty())
        return false;
    FtpEntry e;
    e.name = name;
    for (const QString &fact : line.left(space).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = fact.indexOf(QLatin1Char('='));
        // Skips a fact without a key or without an equals sign.
        if (eq <= 0)
            continue;
        const QString key = fact.left(eq).toLower();
        const QString value = fact.mid(eq + 1);
        if (key == QLatin1String("type")) {
            const QString t = value.toLower();
            // The listed folder itself and its parent are no entries.
            if (t == QLatin1String("cdir") || t == QLatin1String("pdir"))
                return false;
            // Any other type, links included, counts as a file.
            e.isDir = t == QLatin1String("dir");
        } else if (key == QLatin1String("size")) {
            bool ok = false;
            const qint64 s = value.toLongLong(&ok);
            // An unreadable or negative size leaves the default in place.
            if (ok && s >= 0)
                e.size = s;
        } else if (key == QLatin1String("modify")) {
            // YYYYMMDDHHMMSS[.sss], UTC.
            QDateTime t = QDateTime::fromString(value.left(14), QStringLiteral("yyyyMMddHHmmss"));
            if (t.isValid()) {
                // Marks the parsed clock time as UTC without shifting it; toLocalTime() then does
                // the conversion.
                t.setTimeZone(QTimeZone::utc());
                e.modified = t.toLocalTime();
            }
        }
    }
    entry = e;
    return true;
}

// Tries the Unix form first, then the DOS form, and returns false if neither fits. `entry` is
// written only after a match.
bool FtpClient::parseListLine(const QString &line, const QDateTime &now, FtpEntry &entry)
{
    // Unix: "-rw-r--r--   1 owner group   1234 Jun  1 10:15 name" (a year instead of the time
    // for older files; the group may be missing).
    static const QRegularExpression unixLine(QStringLiteral(
        "^([\\-dlbcps])\\S{9}\\S?\\s+\\d+\\s+\\S+(?:\\s+\\S+)?\\s+(\\d+)\\s+([A-Za-z]{3})\\s+(\\d{1,2})\\s+"
        "(?:(\\d{1,2}):(\\d{2})|(\\d{4}))\\s(.+)$"));
    // DOS: "06-01-24  10:15AM   1234 name" or "<DIR>" in place of the size.
    static const QRegularExpression dos(QStringLiteral(
        "^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+(<DIR>|\\d+)\\s+(.+)$"));

    FtpEntry e;
    QRegularExpressionMatch m = unixLine.match(line);
    if (m.hasMatch()) {
        const QChar type = m.captured(1).at(0);
        e.isDir = type == QLatin1Char('d');
        e.size = m.captured(2).toLongLong();
        // An unknown month gives 0; the entry is kept, only without a date.
        const int month = months().value(m.captured(3).toLower(), 0);
        const int day = m.captured(4).toInt();
        QString name = m.captured(8);
        if (type == QLatin1Char('l')) {
            // A link is listed as "name -> target"; only the name is kept. The arrow must not
            // stand at the very start, or the name would end up empty.
            const qsizetype arrow = name.indexOf(QStringLiteral(" -> "));
            if (arrow > 0)
                name.truncate(arrow);
        }
        e.name = name;
        if (month > 0) {
            if (m.captured(7).isEmpty()) {
                // The year is left out for recent files: the last one that is not ahead of now.
                const QTime time(m.captured(5).toInt(), m.captured(6).toInt());
                QDateTime t(QDate(now.date().year(), month, day), time);
                // On 10 January 2025, "Dec 28 10:15" would first be 28 December 2025, which is
                // ahead, so 2024 is taken. The one-day margin allows for a server whose clock or
                // time zone is ahead.
                if (t.isValid() && t > now.addDays(1))
                    t = QDateTime(QDate(now.date().year() - 1, month, day), time);
                e.modified = t;
            } else {
                // With a year in the line there is no time of day, so midnight stands in.
                e.modified = QDateTime(QDate(m.captured(7).toInt(), month, day), QTime(0, 0));
            }
            if (!e.modified.isValid())
                e.modified = {};
        }
        entry = e;
        return !e.name.isEmpty();
    }
    m = dos.match(line);
    if (m.hasMatch()) {
        int year = m.captured(3).toInt();
        // Two-digit years below 70 belong to this century: 24 gives 2024, 99 gives 1999.
        if (m.captured(3).size() == 2)
            year += year < 70 ? 2000 : 1900;
        int hour = m.captured(4).toInt();
        const QString ampm = m.captured(6).toUpper();
        // 1 PM becomes 13, 12 PM stays 12 and 12 AM becomes 0. Without AM or PM the hour is taken
        // as a 24-hour one.
        if (ampm == QLatin1String("PM") && hour < 12)
            hour += 12;
        else if (ampm == QLatin1String("AM") && hour == 12)
            hour = 0;
        // The month comes first in this form, then the day.
        const QDateTime t(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()), QTime(hour, m.captured(5).toInt()));
        if (t.isValid())
            e.modified = t;
        e.isDir = m.captured(7).compare(QLatin1String("<DIR>"), Qt::CaseInsensitive) == 0;
        // A folder has no size here, which is marked by -1.
        e.size = e.isDir ? -1 : m.captured(7).toLongLong();
        e.name = m.captured(8);
        entry = e;
        return true;
    }
    return false;
}
