/*
 * Builds a MIME message in memory and hands it to a libcurl easy handle, which pulls it through
 * readBody while onDebug listens to the SMTP dialogue. send() creates the handle on first use and
 * sets its options again on each call, since the handle and its connection outlive one message.
 * The upload buffer, trace and error text are locals of send(), so they are detached once the
 * transfer ends. disconnect() drops the handle, and a later send() makes a new one.
 */
#include "SmtpClient.h"

#include "base/Clock.h"

#include <QLocale>
#include <QStringList>
#include <QTimeZone>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

namespace {

// libcurl's global set-up has to come before its other calls, and once per process is enough.
// call_once also holds back clients constructed on other threads until it has finished.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header values never carry line breaks.
QString oneLine(QString s)
{
    // A CR LF pair becomes two spaces, so a value cannot begin a header line of its own.
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// Printable ASCII goes out unchanged. One character outside it, even a tab, turns the whole value
// into an encoded word: "ñ" gives =?UTF-8?B?w7E=?=.
QByteArray headerText(const QString &s)
{
    const QString v = oneLine(s);
    bool ascii = true;
    for (QChar c : v)
        if (c.unicode() > 126 || c.unicode() < 32)
            ascii = false;
    if (ascii)
        return v.toLatin1();
    return "=?UTF-8?B?" + v.toUtf8().toBase64() + "?=";
}

// Brackets already present are removed first, so the result has exactly one pair. The same form
// serves the headers and the SMTP envelope.
QByteArray angle(const QString &address)
{
    QString a = oneLine(address).trimmed();
    a.remove(QLatin1Char('<'));
    a.remove(QLatin1Char('>'));
    return "<" + a.toUtf8() + ">";
}

struct Upload {
    QByteArray data;
    qsizetype pos = 0;
};

size_t readBody(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    // Copies no more than what is left. Once pos reaches the end n is 0, which libcurl takes as
    // the end of the data.
    const size_t n = std::min(size * count, size_t(u->data.size() - u->pos));
    std::memcpy(buffer, u->data.constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

struct Trace {
    bool askedToTake = false; // MAIL FROM was sent
    int code = 0; // first reply of 400 or more
    QString text;
};

// Follows the dialogue: whether MAIL FROM went out, and the server's refusal.
// Only the server's lines are kept; the client's (which hold the login) are not.
int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *t = static_cast<Trace *>(user);
    // libcurl's data has no terminating zero, so the size must be given.
    const QByteArray chunk(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT) {
        if (chunk.startsWith("MAIL FROM"))
            t->askedToTake = true;
    } else if (type == CURLINFO_HEADER_IN) {
        for (const QByteArray &raw : chunk.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.size() < 3)
                continue;
            bool ok = false;
            // "550 No such user" gives code 550 and text "No such user". Skipping four characters
            // also drops the hyphen of a continued reply such as "550-".
            const int code = line.left(3).toInt(&ok);
            if (!ok)
                continue;
            // The first refusal; curl's own QUIT afterwards is answered too.
            if (code >= 400 && t->code == 0) {
                t->code = code;
                t->text = QString::fromUtf8(line.mid(4)).trimmed();
            }
        }
    }
    return 0;
}

} // namespace

SmtpClient::SmtpClient(SmtpOptions options) : m_options(std::move(options)) { initCurl(); }

SmtpClient::~SmtpClient() { disconnect(); }

void SmtpClient::disconnect()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
    // A null handle makes a second disconnect() harmless and tells send() to create a new one.
    m_curl = nullptr;
    m_connected = false;
}

QByteArray SmtpClient::compose(const SmtpMessage &m)
{
    const QDateTime when = m.date.isValid() ? m.date : Clock::now();
    const int offset = when.offsetFromUtc() / 60;
    // The sign is printed apart and both parts use the absolute value: an offset of -210 minutes
    // gives "-0330".
    const QString zone = QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60);
    QByteArray out;
    // The C locale keeps day and month names in English, as mail headers need, whatever the user's
    // language.
    out += "Date: " + QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() + zone.toLatin1() + "\r\n";
    out += "From: " + angle(m.from) + "\r\n";
    out += "To: " + angle(m.to) + "\r\n";
    out += "Subject: " + headerText(m.subject) + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += m.html ? "Content-Type: text/html; charset=UTF-8\r\n" : "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray body = m.body.toUtf8().toBase64();
    // Base64 lines are cut at 76 characters, the MIME limit. A body of 100 bytes encodes to 136
    // characters, so it takes lines of 76 and 60; an empty body adds none.
    for (qsizetype i = 0; i < body.size(); i += 76)
        out += body.mid(i, 76) + "\r\n";
    return out;
}

SmtpResult SmtpClient::send(const SmtpMessage &message)
{
    SmtpResult result;
    if (!m_curl)
        m_curl = curl_easy_init();
    CURL *c = static_cast<CURL *>(m_curl);
    if (!c) {
        result.connectFailed = true;
        result.error = QStringLiteral("libcurl no disponible");
        return result;
    }
    QString host = m_options.host.trimmed();
    // A bare IPv6 address needs brackets, or its colons would run into the port: "::1" becomes
    // "[::1]".
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const QByteArray url = "smtps://" + host.toUtf8() + ":" + QByteArray::number(m_options.port);
    const QByteArray user = m_options.user.toUtf8();
    const QByteArray password = m_options.password.toUtf8();
    const QByteArray ca = m_options.caFile.toLocal8Bit();
    const QByteArray from = angle(message.from);
    const QByteArray to = angle(message.to);
    Upload upload{compose(message)};
    Trace trace;
    char errors[CURL_ERROR_SIZE] = {};

    // libcurl copies option strings but not this list, which must stay alive until the transfer is
    // over.
    curl_slist *rcpt = curl_slist_append(nullptr, to.constData());
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtps");
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_CAINFO, ca.isEmpty() ? nullptr : ca.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, user.isEmpty() ? nullptr : user.constData());
    // Without a user the password is cleared too, whatever the options hold.
    curl_easy_setopt(c, CURLOPT_PASSWORD, user.isEmpty() ? nullptr : password.constData());
    // Zero would select libcurl's own default time-out, so the least value is 1 ms.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, m_options.connectTimeoutMs)));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Whole seconds, rounded up: 1500 ms becomes 2. The minimum of 1 matters because 0 would turn
    // the stall check off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(std::max(1, (m_options.readTimeoutMs + 999) / 1000)));
    // Keeps libcurl from using signals for time-outs, which would be unsuitable in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &trace);
    // onDebug is called only in verbose mode, so without this the trace stays empty and replies
    // are lost.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);

    const CURLcode rc = curl_easy_perform(c);

    // The handle lives on after this call, so it must let go of the locals and of the list before
    // that is freed.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(c, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, nullptr);
    curl_slist_free_all(rcpt);

    if (rc == CURLE_OK) {
        result.ok = true;
        m_connected = true;
        return result;
    }
    // A refused login counts as a failed connection, since MAIL FROM has not gone out yet; its
    // reply code is still reported below.
    result.connectFailed = !trace.askedToTake;
    // The buffer holds the more detailed text, but libcurl may leave it empty; the general text
    // for the code then stands in.
    result.error = QString::fromUtf8(errors[0] ? errors : curl_easy_strerror(rc));
    if (trace.code >= 400) {
        result.replyCode = trace.code;
        result.replyText = trace.text;
    }
    return result;
}
