#pragma once
#include <functional>

// A feature window a chain drives, as the application hands it to the chain:
// `show` opens it (modeless, owned by the main window) and `open` is the open
// one. Either is nullptr when the window is not built or not open, and the
// chain then calls nothing.
template <class T>
struct ChainWindow {
    std::function<T *()> show = [] { return static_cast<T *>(nullptr); };
    std::function<T *()> open = [] { return static_cast<T *>(nullptr); };

    // Calls `action` with the open window, if there is one.
    template <class F>
    void with(F &&action) const
    {
        if (T *w = open())
            action(*w);
    }
};
