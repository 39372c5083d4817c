#pragma once
// The desktop services a window calls (clipboard, browser, colour dialog) go through one
// provider, so that tests record what the program asked for instead of opening anything.
#include <QColor>
#include <QImage>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace Desktop {

class Provider {
public:
    virtual ~Provider() = default;
    virtual void setClipboardText(const QString &text) = 0;
    virtual QString clipboardText() = 0;
    // The picture on the clipboard (null when it holds none).
    virtual QImage clipboardImage() = 0;
    // Hands the address to the desktop's browser; false when the desktop refused it.
    virtual bool openUrl(const QUrl &url) = 0;
    // The colour the user picked, or nothing when cancelled.
    virtual std::optional<QColor> pickColor(const QColor &initial, const QString &title) = 0;
};

// The provider in use; by default the real clipboard, browser and colour dialog.
Provider &provider();
// Installs another provider (a recording one in tests); nullptr restores the default.
void setProvider(std::shared_ptr<Provider> provider);

void setClipboardText(const QString &text);
QString clipboardText();
QImage clipboardImage();
bool openUrl(const QUrl &url);
std::optional<QColor> pickColor(const QColor &initial, const QString &title = {});

} // namespace Desktop
