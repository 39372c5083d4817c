#pragma once
// Plain FTP in passive mode through libcurl: a folder's entries (names, sizes, modification
// times) and downloads into a local folder. The connection is kept between calls until close().
// The user name and the password go to libcurl as options, never inside a URL, and nothing here
// logs or returns them. Every call is bounded: the connection and the login by the connect
// time-out, each server reply and each stalled transfer by the read time-out.
//
//     FtpClient ftp({host, 21, usuario, clave});
//     for (const FtpEntry &e : ftp.list(imei)) ...
//     ftp.download(imei, nombre, carpeta);  // throws FtpError when the file is already there
#include "base/Errors.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

struct FtpOptions {
    QString host;
    int port = 21;
    QString user;
    QString password;
    int connectTimeoutMs = 30000; // TCP connection, greeting and login
    int readTimeoutMs = 30000;    // a server reply, or no byte of a transfer, for this long ends the call
};

struct FtpEntry {
    QString name;
    qint64 size = -1;     // -1 when the server does not give it
    QDateTime modified;   // local time; invalid when the server does not give it
    bool isDir = false;
};

// A failed FTP call: an upper-case Spanish message for the user and libcurl's own text for the
// log (it names neither the user nor the password).
class FtpError : public UserError {
public:
    enum class Kind { Connect, Timeout, Login, NotFound, Exists, BadName, LocalFile, Transfer };
    FtpError(Kind kind, QString message, QString detail = {})
        : UserError(std::move(message)), m_kind(kind), m_detail(std::move(detail))
    {
    }
    Kind kind() const { return m_kind; }
    const QString &detail() const { return m_detail; }

private:
    Kind m_kind;
    QString m_detail;
};

class FtpClient {
public:
    // Bytes received so far and the file's size (0 when unknown); false stops the download.
    using Progress = std::function<bool(qint64 received, qint64 total)>;

    explicit FtpClient(FtpOptions options);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    // The entries of `folder` (a path under the login folder, "a/b"; empty: the login folder
    // itself), without "." and "..". MLSD where the server offers it, LIST otherwise: MLSD times
    // are UTC and come back as local time; LIST times are taken as the server shows them.
    QList<FtpEntry> list(const QString &folder = {});

    // Downloads `name` of `folder` to `targetFolder`/`name` (the folder is created when
    // missing) and returns that path. The bytes go to a temporary file in the target folder that
    // takes the name only when the transfer is complete. An existing file of that name is never
    // replaced: the download fails with Kind::Exists and the file stays as it was. `name` must be
    // a plain file name (no folder separators, not "." or "..").
    QString download(const QString &folder, const QString &name, const QString &targetFolder,
                     const Progress &progress = {});

    // Ends the session (QUIT) and drops the connection.
    void close();
    bool connected() const { return m_connected; }
    // Whether the last listing came from MLSD.
    bool usedMlsd() const { return m_mlsd == 1; }

    // Listing parsers, for tests. `now` places the LIST dates without a year.
    static bool parseMlsdLine(const QString &line, FtpEntry &entry);
    static bool parseListLine(const QString &line, const QDateTime &now, FtpEntry &entry);

private:
    QByteArray url(const QString &folder, const QString &name, bool dir) const;
    void prepare(void *curl);

    FtpOptions m_options;
    void *m_curl = nullptr;
    bool m_connected = false;
    int m_mlsd = -1; // unknown, 0 no, 1 yes
};
