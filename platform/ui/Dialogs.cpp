/*
 * Sends notices and questions as a Request to one shared provider and turns the reply into what
 * the caller needs: nothing for a notice, a bool for a question. The default provider, created on
 * first use, shows a modal QMessageBox and blocks until it is answered. The pointer is read and
 * replaced under a mutex that is released before show() runs, so an open box doesn't hold up other
 * callers.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <mutex>

namespace {

class MessageBoxProvider : public Dialogs::Provider {
public:
    Dialogs::Answer show(const Dialogs::Request &r) override
    {
        // No box can appear without a widgets application. A question then gets No even if its
        // default is Yes, so nothing is confirmed unasked.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return r.buttons == Dialogs::Buttons::YesNo ? Dialogs::Answer::No : Dialogs::Answer::Ok;
        QMessageBox box;
        switch (r.icon) {
        case Dialogs::Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Dialogs::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Dialogs::Icon::Error: box.setIcon(QMessageBox::Critical); break;
        case Dialogs::Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        box.setWindowTitle(r.title.isEmpty() ? QApplication::applicationDisplayName() : r.title);
        box.setText(r.text);
        if (r.buttons == Dialogs::Buttons::YesNo) {
            auto *yes = box.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
            auto *no = box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
            // Any default other than Yes, Ok and Cancel included, preselects No.
            box.setDefaultButton(r.defaultAnswer == Dialogs::Answer::Yes ? yes : no);
            // Custom buttons need an explicit escape button. With it, Escape or closing the window
            // counts as No.
            box.setEscapeButton(no);
            box.exec();
            // With custom buttons the result of exec() is not a standard button code, so the
            // clicked button itself is compared.
            return box.clickedButton() == yes ? Dialogs::Answer::Yes : Dialogs::Answer::No;
        }
        box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
        box.exec();
        return Dialogs::Answer::Ok;
    }
};

std::mutex g_lock;
std::shared_ptr<Dialogs::Provider> g_provider;

std::shared_ptr<Dialogs::Provider> current()
{
    std::lock_guard guard(g_lock);
    // An empty pointer means the default, both at the first call and after setProvider(nullptr).
    if (!g_provider)
        g_provider = std::make_shared<MessageBoxProvider>();
    return g_provider;
}

} // namespace

Dialogs::Provider &Dialogs::provider()
{
    // The provider lives as long as it is installed; callers use it at once.
    return *current();
}

void Dialogs::setProvider(std::shared_ptr<Provider> provider)
{
    std::lock_guard guard(g_lock);
    g_provider = std::move(provider);
}

void Dialogs::information(const QString &text, const QString &title)
{
    current()->show({Icon::Information, title, text, Buttons::Ok, Answer::Ok});
}

void Dialogs::warning(const QString &text, const QString &title)
{
    current()->show({Icon::Warning, title, text, Buttons::Ok, Answer::Ok});
}

void Dialogs::error(const QString &text, const QString &title)
{
    current()->show({Icon::Error, title, text, Buttons::Ok, Answer::Ok});
}

// The title comes first here but second in the notices. Both are QString, so swapped arguments
// compile unnoticed.
bool Dialogs::question(const QString &title, const QString &text, Answer defaultAnswer)
{
    // Every reply but Yes counts as a refusal, including Ok or Cancel from another provider.
    return current()->show({Icon::Question, title, text, Buttons::YesNo, defaultAnswer}) == Answer::Yes;
}
