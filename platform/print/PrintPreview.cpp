/*
 * Hands a prepared printer to Qt's preview dialog, which asks the render function for the pages
 * whenever it needs them. An installed handler takes the request first, and then neither printer
 * nor dialog is created. The printer is freed by the dialog's destroyed signal, which covers both
 * endings: the modal path deletes the dialog itself, the non-modal one leaves that to closing.
 */
#include "PrintPreview.h"

#include "PrintTexts.h"
#include "ui/Guard.h"

#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

namespace {
std::function<void(const PrintPreview::Request &)> g_handler;
} // namespace

void PrintPreview::setHandler(std::function<void(const Request &)> handler)
{
    g_handler = std::move(handler);
}

QPrintPreviewDialog *PrintPreview::show(const PageSetup &setup, Render render, bool modal, QWidget *parent)
{
    if (g_handler) {
        g_handler(Request{setup, render, modal, parent});
        return nullptr;
    }
    auto *printer = new QPrinter(QPrinter::HighResolution);
    setup.apply(*printer);
    auto *dialog = new QPrintPreviewDialog(printer, parent);
    // The printer lives as long as the dialog.
    QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    dialog->setWindowTitle(setup.title.isEmpty() ? PrintTexts::printPreview()
                                                 : PrintTexts::printPreview() + QStringLiteral(" - ") + setup.title);
    // The render function is captured by value, since a non-modal dialog goes on asking for pages
    // after show() has returned.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [render](QPrinter *target) { Guard::run([&] { render(*target); }); });
    // The preview opens large enough to read its pages: most of the screen of its window.
    const QScreen *screen = parent && parent->window() ? parent->window()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // On an available area of 1920 by 1040 this gives 1728 by 936.
        dialog->resize(area.width() * 9 / 10, area.height() * 9 / 10);
        dialog->move(area.center() - dialog->rect().center());
    }
    if (modal) {
        dialog->exec();
        delete dialog;
        return nullptr;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    return dialog;
}
