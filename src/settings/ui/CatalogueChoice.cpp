/*
 * Builds the framed gauge lists and fills them with catalogue entries, storing the catalogue index
 * as item data so that selection does not depend on an item's position.
 */
#include "settings/ui/CatalogueChoice.h"

#include "settings/ui/DialogFields.h"

#include <QGroupBox>
#include <QVBoxLayout>

std::pair<QGroupBox *, QComboBox *> gaugeCell(QWidget *parent, int g)
{
    QGroupBox *frame = dialog::frame(parent, QStringLiteral("Frame1_%1").arg(g));
    QComboBox *list = dialog::list(frame, QStringLiteral("cmbGauge%1").arg(g));
    // As wide as the longest long name, whether or not the list holds it.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(30);
    list->setMaxVisibleItems(20);
    auto *inner = new QVBoxLayout(frame);
    inner->addWidget(list);
    return {frame, list};
}

void fillGaugeLists(std::span<QComboBox *const> lists, choice::Dialog which,
                    std::span<const std::uint8_t> selection, bool diesel)
{
    const std::vector<choice::Item> items = choice::choiceList(which, diesel);
    for (QComboBox *list : lists)
        for (const choice::Item &item : items)
            list->addItem(item.text, item.index);
    // Selection searches the item data, so it follows the filling. When the two spans differ in
    // length the shorter one sets the limit, and an index missing from the choices leaves its list
    // with nothing selected.
    for (std::size_t i = 0; i < lists.size() && i < selection.size(); ++i)
        selectIndex(lists[i], selection[i]);
}
