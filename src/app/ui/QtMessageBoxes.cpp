#include "app/ui/QtMessageBoxes.h"

#include "common/ui/DialogPlacement.h"
#include "common/ui/TitleRoom.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>

namespace {

class QtMessageBoxes : public msgbox::Sink {
public:
    msgbox::Answer show(const QString &text, const QString &title, msgbox::Buttons buttons, msgbox::Icon icon) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title);
        // Texts from the language file and names of ports are shown as they stand.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        switch (icon) {
        case msgbox::Icon::None: box.setIcon(QMessageBox::NoIcon); break;
        case msgbox::Icon::Information: box.setIcon(QMessageBox::Information); break;
        case msgbox::Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case msgbox::Icon::Critical: box.setIcon(QMessageBox::Critical); break;
        case msgbox::Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case msgbox::Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case msgbox::Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case msgbox::Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case msgbox::Buttons::OkCancelDefaultCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        }
        fitTitle(box);
        fitScreen(box);
        switch (box.exec()) {
        case QMessageBox::Cancel: return msgbox::Answer::Cancel;
        case QMessageBox::Yes: return msgbox::Answer::Yes;
        case QMessageBox::No: return msgbox::Answer::No;
        default: return msgbox::Answer::Ok;
        }
    }
};

} // namespace

void fitTitle(QMessageBox &box)
{
    // A short text would give a box so narrow that the window manager cuts the title to
    // "Dazi...ane I".
    const int wanted = titleRoom(box.windowTitle());
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0,
                      1, grid->columnCount());
}

void fitScreen(QMessageBox &box)
{
    QWidget *owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
    QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!screen || !label || !grid)
        return;
    // Once shown, the box lies inside the screen's free area, frame included.
    QTimer::singleShot(0, &box, [&box] { keepOnScreen(&box); });
    // The title bar and borders the window manager adds: as much as the owner's take, and
    // room for them where the owner has none yet.
    constexpr int kFrameRoom = 40;
    const int frame = owner ? std::max(kFrameRoom, owner->frameGeometry().height() - owner->height()) : kFrameRoom;
    // Twice that: the box opens centred on its owner, and one that needs the whole height
    // would be pushed under the screen's top edge by its own title bar.
    const int room = screen->availableGeometry().height() - 2 * frame;
    const int excess = box.sizeHint().height() - room;
    if (excess <= 0)
        return;
    // A text taller than the screen (a long list of values) scrolls in its place, so that the
    // box and its buttons stay on the screen.
    const int index = grid->indexOf(label);
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    const QSize text = label->sizeHint();
    grid->removeWidget(label);
    auto *view = new QScrollArea(&box);
    view->setObjectName(QStringLiteral("messageTextView"));
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setWidgetResizable(true);
    view->setWidget(label);
    view->setMinimumWidth(text.width() + view->verticalScrollBar()->sizeHint().width() + 8);
    view->setFixedHeight(std::max(text.height() - excess, 3 * label->fontMetrics().lineSpacing()));
    grid->addWidget(view, row, column, rows, columns);
}

void installQtMessageBoxes() { msgbox::install(std::make_shared<QtMessageBoxes>()); }
