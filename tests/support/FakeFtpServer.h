#pragma once
// An FTP server on loopback for tests: pyftpdlib (python3-pyftpdlib) run by the system's python
// on a free port, one user with a password, read-only over a temporary login folder. With
// `mlsd` off it offers only LIST. The destructor ends exactly the process it started.
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class FakeFtpServer {
public:
    struct Options {
        QString user = QStringLiteral("camaras");
        QString password = QStringLiteral("Medios#2025");
        bool mlsd = true;
    };

    FakeFtpServer() : FakeFtpServer(Options{}) {}
    explicit FakeFtpServer(Options options);
    ~FakeFtpServer();
    FakeFtpServer(const FakeFtpServer &) = delete;
    FakeFtpServer &operator=(const FakeFtpServer &) = delete;

    bool ok() const { return m_port != 0; }
    // Why the server is not running (empty when it is).
    QString error() const { return m_error; }
    quint16 port() const { return m_port; }
    const Options &options() const { return m_options; }
    // The login folder on disk.
    QString root() const;
    // Writes a file (folders created) under the login folder, with its modification time when given.
    bool addFile(const QString &relativePath, const QByteArray &data, const QDateTime &modified = {});
    bool addFolder(const QString &relativePath);

    // An interpreter that has pyftpdlib, empty when none.
    static QString python();

private:
    Options m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
