#pragma once
// "Manual de usuario": the online user manual (the page at the setting manual/url), fetched on
// every show with a bounded time-out and shown as text, with a link that opens it in the
// system browser.
#include <QDialog>
#include <QUrl>

class QLabel;
class QTextBrowser;

class TFor_manual : public QDialog {
    Q_OBJECT
public:
    explicit TFor_manual(QWidget *parent = nullptr);
    ~TFor_manual() override;

    // The manual's address from the settings (empty when none is set).
    static QUrl direccion();
    // Fetches the page and shows it (queued after each show).
    void cargar();

    QTextBrowser *wb_manual = nullptr;
    QLabel *lb_navegador = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFor_manual *For_manual;
