/*
 * Fetches a web page and shows it as rich text, leaving navigation to the system browser.
 * showEvent() checks the address, puts up a waiting text and queues cargar(), which replaces that
 * text with the page or with a failure message. The address is read from the settings again at
 * each step, so a changed setting counts from the next show or click. An address has to pass web()
 * before it is fetched or opened.
 */
#include "Fo_manual.h"

#include "base/Settings.h"
#include "net/HttpClient.h"
#include "ui/Desktop.h"
#include "ui/Guard.h"

#include <QLabel>
#include <QShowEvent>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QVBoxLayout>

TFor_manual *For_manual = nullptr;

namespace {

// An empty address is not valid, and one without a scheme, or with another such as file or mailto,
// is refused. QUrl lowercases the scheme, so HTTPS in capitals passes.
bool web(const QUrl &url) { return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")); }

} // namespace

TFor_manual::TFor_manual(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_manual"));
    setWindowTitle(QStringLiteral("Manual de usuario"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(1000, 700);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    lb_navegador = new QLabel(this);
    lb_navegador->setObjectName(QStringLiteral("lb_navegador"));
    lb_navegador->setTextFormat(Qt::RichText);
    lb_navegador->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while it does not open links itself, and the handler below
    // needs that signal. The handler ignores the link's own target and uses direccion().
    lb_navegador->setOpenExternalLinks(false);
    raiz->addWidget(lb_navegador);
    wb_manual = new QTextBrowser(this);
    wb_manual->setObjectName(QStringLiteral("wb_manual"));
    // The page is shown as text: nothing in it is fetched or run, its links open in the browser.
    wb_manual->setOpenLinks(false);
    wb_manual->setOpenExternalLinks(false);
    raiz->addWidget(wb_manual, 1);

    Guard::connect(lb_navegador, &QLabel::linkActivated, this, [] {
        const QUrl url = direccion();
        if (web(url))
            Desktop::openUrl(url);
    });
    Guard::connect(wb_manual, &QTextBrowser::anchorClicked, this, [this](const QUrl &enlace) {
        // Relative links are completed from the manual's address: on a page docs/index.html, a
        // link to cap2.html becomes docs/cap2.html on the same host. Absolute links stay as they
        // are.
        const QUrl url = direccion().resolved(enlace);
        if (web(url))
            Desktop::openUrl(url);
    });
}

TFor_manual::~TFor_manual()
{
    if (For_manual == this)
        For_manual = nullptr;
}

QUrl TFor_manual::direccion()
{
    const QString texto = Settings::text(QStringLiteral("manual/url")).trimmed();
    return texto.isEmpty() ? QUrl() : QUrl(texto);
}

void TFor_manual::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. Skipping them avoids another fetch and keeps the reader's place.
    if (event->spontaneous())
        return;
    const QUrl url = direccion();
    if (!web(url)) {
        lb_navegador->clear();
        wb_manual->setPlainText(QStringLiteral("NO SE HA CONFIGURADO LA DIRECCION DEL MANUAL DE USUARIO"));
        return;
    }
    lb_navegador->setText(QStringLiteral("<a href=\"manual\">ABRIR EN EL NAVEGADOR</a>"));
    wb_manual->setPlainText(QStringLiteral("CARGANDO EL MANUAL DE USUARIO..."));
    // After the window is painted.
    QMetaObject::invokeMethod(this, [this] { Guard::run([this] { cargar(); }); }, Qt::QueuedConnection);
}

void TFor_manual::cargar()
{
    // The setting is read and checked again because this runs later than showEvent() and can also
    // be called directly.
    const QUrl url = direccion();
    if (!web(url))
        return;
    const HttpResponse r = Http::get(url, Settings::integer(QStringLiteral("manual/timeout_ms"), 10000));
    if (!r.ok()) {
        wb_manual->setPlainText(QStringLiteral("NO SE PUDO CARGAR EL MANUAL DE USUARIO; "
                                               "ÁBRALO EN EL NAVEGADOR"));
        return;
    }
    // The encoding is taken from a byte order mark or the charset in the page's meta tag. The
    // decoder is invalid when the page names an encoding Qt does not support, and the bytes are
    // then read as UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(r.body);
    const QString html = decoder.isValid() ? decoder.decode(r.body) : QString::fromUtf8(r.body);
    wb_manual->document()->setBaseUrl(url);
    wb_manual->setHtml(html);
}
