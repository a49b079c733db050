/*
 * Builds the common frame of the settings dialogs and runs their shared closing paths. A derived
 * dialog takes its layout and its button row from here, and the Save button then calls its own
 * save() through the virtual method. That save() can end in endSelectionSave() or applyAndClose(),
 * which decide whether the window closes. The first show widens the window for its title, centres
 * it and sets the focus, in that order.
 */
#include "settings/ui/SettingsDialog.h"

#include "common/ProgramTitle.h"
#include "common/ui/DialogPlacement.h"
#include "common/ui/TitleRoom.h"
#include "lang/Texts.h"
#include "link/MainView.h"
#include "platform/MessageBox.h"
#include "settings/GaugeSelection.h"
#include "settings/MainCommands.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

SettingsDialog::SettingsDialog(QWidget *owner, const QString &name, FirstFocus firstFocus)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      firstFocus_(firstFocus)
{
    setObjectName(name);
}

QVBoxLayout *SettingsDialog::fixedSizeLayout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return layout;
}

QHBoxLayout *SettingsDialog::saveCancelRow(ButtonRow row)
{
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnSave, btnCancel}) {
        b->setAutoDefault(false); // Enter in a list or a box must not save
        b->setMinimumWidth(90);
    }
    // save() is virtual, so the click reaches the derived dialog's override.
    connect(btnSave, &QPushButton::clicked, this, &SettingsDialog::save);
    connect(btnCancel, &QPushButton::clicked, this, &SettingsDialog::cancel);

    auto *buttons = new QHBoxLayout;
    if (row == ButtonRow::BothRight)
        buttons->addStretch(1);
    buttons->addWidget(btnSave);
    if (row == ButtonRow::SaveLeftCancelRight)
        buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    return buttons;
}

void SettingsDialog::chainTabOrder(std::initializer_list<QWidget *> order)
{
    chainTabOrder(std::vector<QWidget *>(order));
}

void SettingsDialog::chainTabOrder(const std::vector<QWidget *> &order)
{
    // Starts at the second widget because each call links a pair; an empty or one-widget list
    // links nothing.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void SettingsDialog::warn(const QString &text, const QString &title)
{
    msgbox::show(text, title, msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
}

void SettingsDialog::endSelectionSave(selection::SaveResult result)
{
    // Only Saved closes the window; after the other results it stays open with the user's choices.
    switch (result) {
    case selection::SaveResult::Saved:
        close();
        return;
    case selection::SaveResult::StoreFailed:
        warn(langText(texts::SelectionStoreFailed));
        return;
    case selection::SaveResult::NoSelection:
    case selection::SaveResult::ReadBackFailed:
        msgbox::show(QString::fromLatin1(selection::kSelectEveryGauge), programTitle(),
                     msgbox::Buttons::Ok, msgbox::Icon::None);
        return;
    }
}

void SettingsDialog::applyAndClose(MainCommands *main)
{
    // Becomes null if the dialog is destroyed during setStatusBar(), so close() is not called on a
    // deleted object.
    QPointer<SettingsDialog> self(this);
    if (main)
        main->setStatusBar();
    if (self)
        close();
}

void SettingsDialog::cancel() { close(); }

void SettingsDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (placed_)
        return;
    // Must come before centring, because it can change the width.
    keepTitleWhole();
    centreOnOwnerOnce(this, placed_);
    if (firstFocus_ == FirstFocus::Save)
        btnSave->setFocus();
}

void SettingsDialog::keepTitleWhole()
{
    const int wanted = titleRoom(windowTitle());
    auto *box = qobject_cast<QBoxLayout *>(layout());
    if (!box || width() >= wanted)
        return;
    // The layout fixes the window's size, so a plain resize would not last. A spacer of no height
    // raises the layout's own minimum instead: with 300 wanted and a width of 240, the row becomes
    // at least 300 wide.
    box->addSpacerItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    // Applies the new width now, so that the centring that follows measures it.
    box->activate();
}

void SettingsDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
