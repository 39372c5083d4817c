/*
 * Plays the server side of an SMTP conversation over TLS, on a thread that owns the listener and
 * its sockets. Each connection has a Session; incoming bytes are cut into lines, and handleLine()
 * reads each line according to the session's state, answers it and moves the state on. Finished
 * messages, counters and scripted replies are shared with the test thread under m_lock, while
 * session data stays on the server thread and needs no lock. The certificate must exist before the
 * thread starts, since each connection loads it from the temporary folder.
 */
#include "FakeSmtpServer.h"

#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

namespace {

// A TCP server whose connections start TLS at once.
class TlsServer : public QTcpServer {
public:
    // Receives the raw descriptor of a new connection, so the callee can wrap it in a QSslSocket
    // in place of the plain socket QTcpServer would create.
    std::function<void(qintptr)> onIncoming;

protected:
    void incomingConnection(qintptr handle) override
    {
        if (onIncoming)
            onIncoming(handle);
    }
};

// Makes a self-signed certificate valid for two days. The key has no passphrase, so it loads
// unattended, and the address is given as an IP alternative name because clients that connect by
// address check it there. Returns false if openssl is absent, fails or takes over 20 seconds.
bool makeCertificate(const QString &dir)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"),
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
             "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", "key.pem", "-out",
             "cert.pem"});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// What one connection remembers between lines. `state` tells whether the next line is a command, a
// base64 login part or message text. `authenticated` outlives a single message, so several can be
// sent after one login, while `current` is emptied after each.
struct FakeSmtpServer::Session {
    QSslSocket *socket = nullptr;
    QByteArray buffer;
    enum { Command, AuthPlain, AuthUser, AuthPassword, Data } state = Command;
    QString authUser;
    bool authenticated = false;
    FakeSmtpMessage current;
};

FakeSmtpServer::FakeSmtpServer(QString user, QString password) : m_user(std::move(user)), m_password(std::move(password))
{
    // Leaves the port at 0 and m_context null, so ok() is false and the destructor finds no thread
    // to stop.
    if (!m_dir.isValid() || !makeCertificate(m_dir.path()))
        return;
    m_thread.setObjectName(QStringLiteral("FakeSmtpServer"));
    m_thread.start();
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            auto *server = new TlsServer;
            m_server = server;
            if (server->listen(QHostAddress::LocalHost, 0))
                m_port = server->serverPort();
            // Setting this after listen() loses no connection: they are delivered by this thread's
            // event loop, which cannot run until the lambda returns.
            server->onIncoming = [this, server](qintptr handle) {
                // As a child of the server, the socket is destroyed with it if the client is still
                // connected when the test ends.
                auto *socket = new QSslSocket(server);
                if (!socket->setSocketDescriptor(handle)) {
                    delete socket;
                    return;
                }
                QFile certFile(m_dir.filePath(QStringLiteral("cert.pem")));
                QFile keyFile(m_dir.filePath(QStringLiteral("key.pem")));
                certFile.open(QIODevice::ReadOnly);
                keyFile.open(QIODevice::ReadOnly);
                socket->setLocalCertificate(QSslCertificate(certFile.readAll()));
                socket->setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
                // The readyRead lambda shares ownership, so the session lives as long as that
                // signal connection. It holds only a plain pointer to the socket, which avoids an
                // ownership cycle.
                auto session = std::make_shared<Session>();
                session->socket = socket;
                {
                    std::lock_guard guard(m_lock);
                    ++m_connections;
                }
                // The greeting waits for the handshake so that it travels encrypted. A client that
                // rejects the certificate may thus raise m_connections without adding an entry to
                // m_tls.
                QObject::connect(socket, &QSslSocket::encrypted, socket, [this, socket] {
                    {
                        std::lock_guard guard(m_lock);
                        m_tls.append(int(socket->sessionProtocol()));
                    }
                    socket->write("220 fake.smtp ESMTP\r\n");
                });
                QObject::connect(socket, &QSslSocket::readyRead, socket, [this, session] {
                    session->buffer += session->socket->readAll();
                    qsizetype nl;
                    // One read may bring several lines or part of one. "NOOP\r\nQU" gives nl = 4:
                    // NOOP is handled, 6 bytes are removed, and "QU" waits for the rest.
                    while ((nl = session->buffer.indexOf("\r\n")) >= 0) {
                        const QByteArray line = session->buffer.left(nl);
                        session->buffer.remove(0, nl + 2);
                        handleLine(*session, line);
                    }
                });
                QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
                socket->startServerEncryption();
            };
        },
        Qt::BlockingQueuedConnection);
}

FakeSmtpServer::~FakeSmtpServer()
{
    if (!m_context)
        return;
    // Sockets and server must be deleted on the thread they live on, before its loop is stopped.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            delete m_server;
            m_server = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

QString FakeSmtpServer::caFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }

void FakeSmtpServer::onRecipient(Reply reply)
{
    std::lock_guard guard(m_lock);
    m_rcpt = std::move(reply);
}

void FakeSmtpServer::onData(Reply reply)
{
    std::lock_guard guard(m_lock);
    m_data = std::move(reply);
}

QList<FakeSmtpMessage> FakeSmtpServer::messages() const
{
    std::lock_guard guard(m_lock);
    return m_messages;
}

int FakeSmtpServer::connections() const
{
    std::lock_guard guard(m_lock);
    return m_connections;
}

int FakeSmtpServer::logins() const
{
    std::lock_guard guard(m_lock);
    return m_logins;
}

int FakeSmtpServer::failedLogins() const
{
    std::lock_guard guard(m_lock);
    return m_failedLogins;
}

QList<int> FakeSmtpServer::tlsVersions() const
{
    std::lock_guard guard(m_lock);
    return m_tls;
}

void FakeSmtpServer::handleLine(Session &s, const QByteArray &line)
{
    QSslSocket *out = s.socket;
    auto address = [](const QByteArray &arg) {
        const qsizetype a = arg.indexOf('<');
        const qsizetype b = arg.indexOf('>', a + 1);
        return a >= 0 && b > a ? QString::fromUtf8(arg.mid(a + 1, b - a - 1)) : QString::fromUtf8(arg.trimmed());
    };
    // A failed attempt also clears an earlier successful login on the same connection.
    auto login = [&](const QString &user, const QString &password) {
        std::lock_guard guard(m_lock);
        s.authenticated = user == m_user && password == m_password;
        if (s.authenticated) {
            ++m_logins;
            out->write("235 2.7.0 Authentication successful\r\n");
        } else {
            ++m_failedLogins;
            out->write("535 5.7.8 Authentication credentials invalid\r\n");
        }
    };
    // The decoded text is an authorization identity, user and password separated by NUL bytes; the
    // first is ignored. value() returns an empty part when one is absent, so malformed input is
    // compared as empty text and does not index out of range.
    auto plain = [&](const QByteArray &b64) {
        const QList<QByteArray> parts = QByteArray::fromBase64(b64).split('\0');
        login(QString::fromUtf8(parts.value(1)), QString::fromUtf8(parts.value(2)));
    };

    switch (s.state) {
    case Session::Data:
        if (line == ".") {
            s.state = Session::Command;
            QByteArray reply = "250 2.0.0 OK queued";
            {
                // The message is recorded even when the scripted reply refuses it. The callback
                // gets only the first accepted recipient and runs with m_lock held, so it must not
                // call messages(), the counters or the setters, which would deadlock.
                std::lock_guard guard(m_lock);
                m_messages.append(s.current);
                if (m_data)
                    reply = m_data(s.current.to.value(0));
            }
            s.current = {};
            out->write(reply + "\r\n");
        } else {
            // A leading dot doubled by the client is reduced to one, so "..x" is stored as ".x".
            // The line break removed by the reader is put back.
            s.current.data += (line.startsWith("..") ? line.mid(1) : line) + "\r\n";
        }
        return;
    case Session::AuthPlain:
        s.state = Session::Command;
        plain(line);
        return;
    // The user name is only kept here; both parts are checked together once the password line
    // arrives.
    case Session::AuthUser:
        s.authUser = QString::fromUtf8(QByteArray::fromBase64(line));
        s.state = Session::AuthPassword;
        out->write("334 UGFzc3dvcmQ6\r\n");
        return;
    case Session::AuthPassword:
        s.state = Session::Command;
        login(s.authUser, QString::fromUtf8(QByteArray::fromBase64(line)));
        return;
    case Session::Command:
        break;
    }

    // Commands are matched in upper case, but arguments are cut from the original line, because
    // base64 and the recorded addresses must keep their case.
    const QByteArray upper = line.toUpper();
    if (upper.startsWith("EHLO")) {
        out->write("250-fake.smtp\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n");
    } else if (upper.startsWith("HELO")) {
        out->write("250 fake.smtp\r\n");
    } else if (upper.startsWith("AUTH PLAIN")) {
        const QByteArray rest = line.mid(10).trimmed();
        // The client may send its credentials on the command line or wait for the empty 334 prompt
        // and send them on the next line.
        if (rest.isEmpty()) {
            s.state = Session::AuthPlain;
            out->write("334 \r\n");
        } else {
            plain(rest);
        }
    } else if (upper.startsWith("AUTH LOGIN")) {
        s.state = Session::AuthUser;
        out->write("334 VXNlcm5hbWU6\r\n");
    } else if (upper.startsWith("MAIL FROM:")) {
        if (!s.authenticated) {
            out->write("530 5.7.0 Authentication required\r\n");
            return;
        }
        s.current = {};
        s.current.from = address(line.mid(10));
        out->write("250 2.1.0 OK\r\n");
    } else if (upper.startsWith("RCPT TO:")) {
        const QString to = address(line.mid(8));
        QByteArray reply = "250 2.1.5 OK";
        {
            // This callback too runs with m_lock held and must not call back into the locking
            // methods.
            std::lock_guard guard(m_lock);
            if (m_rcpt)
                reply = m_rcpt(to);
        }
        // Refused recipients are left out, so messages() shows only accepted ones. If all are
        // refused, DATA is answered with 503 and no text is read.
        if (reply.startsWith('2'))
            s.current.to << to;
        out->write(reply + "\r\n");
    } else if (upper == "DATA") {
        if (s.current.to.isEmpty()) {
            out->write("503 5.5.1 No recipients\r\n");
            return;
        }
        s.state = Session::Data;
        out->write("354 End data with <CR><LF>.<CR><LF>\r\n");
    } else if (upper == "RSET") {
        s.current = {};
        out->write("250 2.0.0 OK\r\n");
    } else if (upper == "NOOP") {
        out->write("250 2.0.0 OK\r\n");
    } else if (upper == "QUIT") {
        out->write("221 2.0.0 Bye\r\n");
        // Closes only after pending output is sent, so the client still receives the 221 line.
        out->disconnectFromHost();
    } else {
        out->write("502 5.5.2 Command not recognized\r\n");
    }
}
