#pragma once
#include "settings/ParamChoiceList.h"

#include <QComboBox>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

class QGroupBox;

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

template <std::size_t N>
std::array<std::optional<int>, N> selectedIndices(const std::array<QComboBox *, N> &lists)
{
    std::array<std::optional<int>, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = selectedIndex(lists[i]);
    return out;
}

// Gauge g's frame ("Frame1_<g>") holding its list ("cmbGauge<g>").
std::pair<QGroupBox *, QComboBox *> gaugeCell(QWidget *parent, int g);

// Fills each list with the choice list of dialog `which` (for a diesel engine or not) and
// selects in list i the gauge that selection[i] names.
void fillGaugeLists(std::span<QComboBox *const> lists, choice::Dialog which,
                    std::span<const std::uint8_t> selection, bool diesel);
