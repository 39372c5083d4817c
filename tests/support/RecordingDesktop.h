#pragma once
// A desktop provider for tests: keeps the clipboard in memory, records the addresses the
// program opens and answers colour dialogs from a script.
#include "ui/Desktop.h"

#include <QList>
#include <deque>

class RecordingDesktop : public Desktop::Provider {
public:
    void setClipboardText(const QString &text) override { clipboard = text; }
    QString clipboardText() override { return clipboard; }
    QImage clipboardImage() override { return clipboardPicture; }
    bool openUrl(const QUrl &url) override
    {
        urls << url;
        return !refuseUrls;
    }
    std::optional<QColor> pickColor(const QColor &initial, const QString &) override
    {
        colorRequests << initial;
        if (colors.empty())
            return std::nullopt;
        const auto c = colors.front();
        colors.pop_front();
        return c;
    }

    QString clipboard;
    QImage clipboardPicture;
    QList<QUrl> urls;
    // The desktop has no browser that takes the address.
    bool refuseUrls = false;
    QList<QColor> colorRequests;
    // Answers of the next colour dialogs; std::nullopt (or none left) cancels.
    std::deque<std::optional<QColor>> colors;
};

// Installs a recording provider for the current test and restores the default at scope end.
struct RecordingDesktopScope {
    std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
    RecordingDesktopScope() { Desktop::setProvider(desktop); }
    ~RecordingDesktopScope() { Desktop::setProvider(nullptr); }
    RecordingDesktop *operator->() const { return desktop.get(); }
};
