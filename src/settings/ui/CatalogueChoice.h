#pragma once
#include <QComboBox>
#include <optional>

// Gauge lists whose items carry a catalogue index as their data.

// Selects the item holding catalogue index n, or none when the list lacks it.
inline void selectIndex(QComboBox *list, int n)
{
    list->setCurrentIndex(-1);
    const int at = list->findData(n);
    if (at >= 0)
        list->setCurrentIndex(at);
}

// The catalogue index of the selected item; none when nothing is selected.
inline std::optional<int> selectedIndex(const QComboBox *list)
{
    if (list->currentIndex() < 0)
        return std::nullopt;
    bool ok = false;
    const int n = list->currentData().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}
