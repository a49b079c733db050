#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <typeindex>
#include <unordered_map>

// Every window is one program-wide instance: created when it is first shown,
// brought to the front when shown again, deleted when it closes. A call into a
// window that is not open finds nothing, so it does nothing.
class WindowRegistry {
public:
    static WindowRegistry &instance();

    // The open window of type T, or nullptr.
    template <class T>
    T *find() const
    {
        const auto it = windows_.find(std::type_index(typeid(T)));
        return it == windows_.end() ? nullptr : qobject_cast<T *>(it->second.data());
    }

    // Shows the window of type T modeless with `owner`, creating it with `make` when it is not open.
    template <class T>
    T *show(QWidget *owner, const std::function<T *(QWidget *owner)> &make)
    {
        if (T *open = find<T>()) {
            open->show();
            open->raise();
            open->activateWindow();
            return open;
        }
        T *window = make(owner);
        if (!window)
            return nullptr;
        adopt(std::type_index(typeid(T)), window);
        window->show();
        return window;
    }

    template <class T>
    T *show(QWidget *owner)
    {
        return show<T>(owner, [](QWidget *o) { return new T(o); });
    }

    // Runs `action` on the open window of type T; nothing when it is not open.
    template <class T>
    void ifOpen(const std::function<void(T &)> &action) const
    {
        if (T *open = find<T>())
            action(*open);
    }

    // Registers a window created elsewhere (modal dialogs).
    template <class T>
    void adoptWindow(T *window)
    {
        adopt(std::type_index(typeid(T)), window);
    }

private:
    void adopt(std::type_index type, QWidget *window);

    std::unordered_map<std::type_index, QPointer<QWidget>> windows_;
};
