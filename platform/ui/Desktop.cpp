/*
 * Routes clipboard, link and colour requests to one shared provider, created on first use when
 * none is installed. The forwarding functions hold a shared pointer for the length of the call, so
 * setProvider() can swap the provider meanwhile without destroying it under them. The mutex covers
 * the pointer alone, not the work a provider does. The default provider checks for a suitable
 * application object before it touches the clipboard or opens the colour dialog.
 */
#include "Desktop.h"

#include "Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDesktopServices>
#include <QGuiApplication>
#include <mutex>

namespace {

class DesktopProvider : public Desktop::Provider {
public:
    void setClipboardText(const QString &text) override
    {
        // Without a GUI application there is no clipboard, so the text is dropped silently and the
        // readers below return empty results.
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            app->clipboard()->setText(text);
    }

    QString clipboardText() override
    {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return app->clipboard()->text();
        return {};
    }

    QImage clipboardImage() override
    {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return app->clipboard()->image();
        return {};
    }

    bool openUrl(const QUrl &url) override
    {
        if (!url.isValid())
            return false;
        return QDesktopServices::openUrl(url);
    }

    std::optional<QColor> pickColor(const QColor &initial, const QString &title) override
    {
        // The colour dialog is a widget, so a plain QGuiApplication isn't enough here.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return std::nullopt;
        const QColor c = QColorDialog::getColor(initial, QApplication::activeWindow(),
                                                title.isEmpty() ? QStringLiteral("Color") : title);
        // Qt reports a cancelled dialog as an invalid colour.
        if (!c.isValid())
            return std::nullopt;
        return c;
    }
};

std::mutex g_lock;
std::shared_ptr<Desktop::Provider> g_provider;

std::shared_ptr<Desktop::Provider> current()
{
    std::lock_guard guard(g_lock);
    // Created under the lock, so that threads making their first call together share one provider.
    // This also brings the default back after setProvider(nullptr).
    if (!g_provider)
        g_provider = std::make_shared<DesktopProvider>();
    return g_provider;
}

} // namespace

Desktop::Provider &Desktop::provider()
{
    // The reference holds only while this provider stays installed, as the temporary shared
    // pointer ends with the return.
    return *current();
}

void Desktop::setProvider(std::shared_ptr<Provider> provider)
{
    std::lock_guard guard(g_lock);
    g_provider = std::move(provider);
}

void Desktop::setClipboardText(const QString &text)
{
    current()->setClipboardText(text);
}

QString Desktop::clipboardText()
{
    return current()->clipboardText();
}

QImage Desktop::clipboardImage()
{
    return current()->clipboardImage();
}

bool Desktop::openUrl(const QUrl &url)
{
    // A refusal is reported through Dialogs, so a provider installed there receives the warning.
    if (current()->openUrl(url))
        return true;
    // Without a browser that takes it the click would seem to do nothing.
    Dialogs::warning(QStringLiteral("NO SE PUDO ABRIR EL NAVEGADOR"));
    return false;
}

std::optional<QColor> Desktop::pickColor(const QColor &initial, const QString &title)
{
    const auto p = current();
    return p->pickColor(initial, title);
}
