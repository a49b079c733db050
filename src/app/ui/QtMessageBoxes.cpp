#include "app/ui/QtMessageBoxes.h"

#include "common/ui/TitleRoom.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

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

void installQtMessageBoxes() { msgbox::install(std::make_shared<QtMessageBoxes>()); }
