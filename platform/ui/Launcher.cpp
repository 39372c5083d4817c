/*
 * Holds the launch handlers by control name, the list of windows to free and the main window's
 * operations. run looks up a handler and calls it through Guard::run. The window() template
 * registers what it creates with keep, and freeWindows empties that list from the back.
 */
#include "Launcher.h"

#include "Guard.h"

#include <QHash>
#include <utility>
#include <vector>

namespace {

QHash<QString, std::function<void()>> &table()
{
    static QHash<QString, std::function<void()>> t;
    return t;
}

struct Kept {
    void *slot;
    std::function<void()> destroy;
};

std::vector<Kept> &kept()
{
    static std::vector<Kept> k;
    return k;
}

MainWindowOps *g_main = nullptr;

} // namespace

void Launcher::add(const QString &control, std::function<void()> launch)
{
    table().insert(control, std::move(launch));
}

bool Launcher::has(const QString &control)
{
    return table().contains(control);
}

QStringList Launcher::controls()
{
    QStringList names = table().keys();
    names.sort();
    return names;
}

bool Launcher::run(const QString &control)
{
    const auto it = table().constFind(control);
    // An empty function counts as no handler here, though has() still reports its name.
    if (it == table().constEnd() || !*it)
        return false;
    // A copy: the handler may register others while it runs.
    const std::function<void()> launch = *it;
    return Guard::run(launch);
}

void Launcher::clear()
{
    table().clear();
}

MainWindowOps *Launcher::main()
{
    return g_main;
}

void Launcher::setMain(MainWindowOps *ops)
{
    g_main = ops;
}

void Launcher::keep(void *slot, std::function<void()> destroy)
{
    // One entry per slot is enough, since the function window() passes reads the pointer only when
    // it runs.
    for (const Kept &k : kept())
        if (k.slot == slot)
            return;
    kept().push_back({slot, std::move(destroy)});
}

void Launcher::freeWindows()
{
    // A window's destructor may create or free others: take one at a time.
    while (!kept().empty()) {
        // Taken off the list before destroy runs, because destroy may call keep and reallocate the
        // vector.
        Kept k = std::move(kept().back());
        kept().pop_back();
        if (k.destroy)
            k.destroy();
    }
}
