/*
 * Feeds map widgets synthetic input and keeps the event loop turning while a test waits. The
 * gestures are built from single events handed to the widget with sendEvent, so its handlers have
 * already run when a helper returns. Timers, queued signals and repaints need waitUntil or spin
 * afterwards.
 */
#pragma once
// Small helpers for map widget tests: synthetic mouse events and waiting on the event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <functional>

namespace MapTest {
// `button` is the one that caused the event and `buttons` those still held after it: a release
// therefore names the left button but holds none, and a held move is the other way round.
inline void mouse(QWidget *w, QEvent::Type type, const QPointF &p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, p, w->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void press(QWidget *w, const QPointF &p) { mouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
inline void release(QWidget *w, const QPointF &p) { mouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
inline void moveHeld(QWidget *w, const QPointF &p) { mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
inline void hover(QWidget *w, const QPointF &p) { mouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
inline void click(QWidget *w, const QPointF &p)
{
    press(w, p);
    release(w, p);
}
// Four events in the order Qt gives a real double click: press, release, double click, release.
inline void doubleClick(QWidget *w, const QPointF &p)
{
    click(w, p);
    mouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    release(w, p);
}
// A drag in a few steps, as a hand does it.
inline void drag(QWidget *w, const QPointF &from, const QPointF &to, int steps = 5)
{
    press(w, from);
    // Starts at 1 so that the last move lands exactly on `to`: from x 0 to 100 in 5 steps the
    // moves are at 20, 40, 60, 80 and 100.
    for (int i = 1; i <= steps; ++i)
        moveHeld(w, from + (to - from) * (double(i) / steps));
    release(w, to);
}
// `delta` is an angle in eighths of a degree, so 120 is one notch of a common wheel.
inline void wheel(QWidget *w, const QPointF &p, int delta)
{
    QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}
// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
inline bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short sleep keeps an idle wait from taking a whole processor core.
        QThread::msleep(1);
    }
    return true;
}
inline void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}
} // namespace MapTest
