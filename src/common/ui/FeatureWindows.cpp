/*
 * Maps each registered name to a factory and to the window it last built. show() reuses that
 * window while it lives and calls the factory otherwise; the window deletes itself on close, which
 * empties the entry's QPointer, so the next show() builds a new one. find() and forget() work on
 * the same pointer.
 */
#include "common/ui/FeatureWindows.h"

#include "common/ui/DialogPlacement.h"
#include "common/ui/PaintPacer.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

namespace feature {
namespace {

struct Entry {
    Factory factory;
    bool modal = false;
    QPointer<QWidget> open;
};

QHash<QString, Entry> &windows()
{
    static QHash<QString, Entry> table;
    return table;
}

} // namespace

void registerWindow(const QString &name, Factory factory, bool modal)
{
    // Registering a name again replaces the whole entry, so a window still open under it is no
    // longer found.
    windows()[name] = Entry{std::move(factory), modal, nullptr};
}

bool available(const QString &name) { return windows().contains(name); }

QWidget *find(const QString &name)
{
    const auto it = windows().constFind(name);
    return it == windows().constEnd() ? nullptr : it->open.data();
}

void forget(const QWidget *window)
{
    for (Entry &e : windows())
        if (e.open == window)
            e.open = nullptr;
}

QWidget *show(const QString &name, QWidget *owner)
{
    auto it = windows().find(name);
    if (it == windows().end())
        return nullptr;
    if (QWidget *open = it->open.data()) {
        open->show();
        keepOnScreen(open);
        open->raise();
        open->activateWindow();
        return open;
    }
    QWidget *window = it->factory(owner);
    if (!window)
        return nullptr;
    if (!window->isWindow())
        window->setWindowFlags(window->windowFlags() | Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    PaintPacer::install(window);
    // Stored before exec(), so that find() can return a modal dialog while its own event loop
    // runs.
    it->open = window;
    if (auto *dialog = qobject_cast<QDialog *>(window); dialog && it->modal) {
        dialog->exec();
        return nullptr; // closed and deleted by now
    }
    window->show();
    // Wherever its owner lies, a window opens inside the screen's free area.
    keepOnScreen(window);
    return window;
}

} // namespace feature
