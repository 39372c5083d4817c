/*
 * Runs handlers so that their exceptions end as a message, or silently for an abort, with false as
 * the result. runBusy wraps run in a per-control lock, kept as a dynamic property on the widget
 * while it is disabled. Unexpected errors pass through report to the installed reporter before
 * their box is shown.
 */
#include "Guard.h"

#include "Dialogs.h"
#include "base/Errors.h"

#include <QPointer>
#include <QWidget>
#include <mutex>

namespace {

const char *const kBusy = "zrz_guard_busy";

std::mutex g_lock;
Guard::Reporter g_reporter;

void report(const std::exception &e)
{
    // Copied under the lock and called outside it, so a reporter may itself call setReporter
    // without a deadlock.
    Guard::Reporter r;
    {
        std::lock_guard guard(g_lock);
        r = g_reporter;
    }
    if (r) {
        try {
            r(QStringLiteral("Guard"), e);
        } catch (...) {
            // A failing log must not hide the error itself.
        }
    }
}

} // namespace

void Guard::setReporter(Reporter reporter)
{
    std::lock_guard guard(g_lock);
    g_reporter = std::move(reporter);
}

bool Guard::run(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const AbortOperation &) {
    } catch (const UserError &e) {
        Dialogs::warning(e.message());
    } catch (const Exception &e) {
        report(e);
        Dialogs::error(e.message());
    } catch (const std::exception &e) {
        report(e);
        Dialogs::error(exceptionMessage(e));
    } catch (...) {
        // Something not derived from std::exception has no text to read, so a fixed one is logged
        // and shown.
        const Exception e(QStringLiteral("ERROR INESPERADO"));
        report(e);
        Dialogs::error(e.message());
    }
    return false;
}

bool Guard::busy(const QWidget *control)
{
    return control && control->property(kBusy).toBool();
}

bool Guard::runBusy(QWidget *control, const std::function<void()> &handler)
{
    if (!control)
        return run(handler);
    if (busy(control))
        return false;
    // The handler may delete the control, so it is touched again only while this pointer is still
    // set.
    QPointer<QWidget> guarded(control);
    const bool wasEnabled = control->isEnabled();
    control->setProperty(kBusy, true);
    control->setEnabled(false);
    const bool ok = run(handler);
    if (guarded) {
        guarded->setProperty(kBusy, false);
        // The handler may have changed the control's state on purpose; undo only our own change.
        if (!guarded->isEnabled() && wasEnabled)
            guarded->setEnabled(true);
    }
    return ok;
}
