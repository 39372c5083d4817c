#pragma once
// Every button and menu handler runs inside Guard::run, so no exception leaves a slot: a user
// error shows its message, a silent abort shows nothing, anything else shows the error box and
// goes to the error log.
//
//     Guard::connect(bt_consultar, &QPushButton::clicked, this, [this] { consultar(); });
//     Guard::connectBusy(bt_enviar, &QPushButton::clicked, this, [this] { enviar(); });
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class QWidget;

namespace Guard {

// Runs `handler`; true when it ended without an exception.
bool run(const std::function<void()> &handler);
// The same with `control` disabled while it runs. A call made while the control's previous call
// is still running (re-entered through event processing) does nothing and returns false.
bool runBusy(QWidget *control, const std::function<void()> &handler);
bool busy(const QWidget *control);

// Where unexpected errors are logged (the core module installs its error log).
using Reporter = std::function<void(const QString &where, const std::exception &error)>;
void setReporter(Reporter reporter);

namespace detail {
template <class Fn, class... Args> void call(Fn &fn, Args &&...args)
{
    if constexpr (std::is_invocable_v<Fn &, Args...>)
        fn(std::forward<Args>(args)...);
    else
        fn();
}
} // namespace detail

// QObject::connect with the handler run inside Guard::run (the handler may ignore the signal's
// arguments).
template <class Sender, class Signal, class Fn>
QMetaObject::Connection connect(Sender *sender, Signal signal, const QObject *context, Fn handler)
{
    return QObject::connect(sender, signal, context, [handler = std::move(handler)](auto &&...args) mutable {
        run([&] { detail::call(handler, std::forward<decltype(args)>(args)...); });
    });
}

// The same through runBusy on `control` (usually the sender).
template <class Sender, class Signal, class Fn>
QMetaObject::Connection connectBusy(Sender *sender, Signal signal, QWidget *control, const QObject *context, Fn handler)
{
    return QObject::connect(sender, signal, context, [control, handler = std::move(handler)](auto &&...args) mutable {
        runBusy(control, [&] { detail::call(handler, std::forward<decltype(args)>(args)...); });
    });
}

} // namespace Guard
