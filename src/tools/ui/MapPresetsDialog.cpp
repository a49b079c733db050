/*
 * Offers the six addresses the map tracer needs as editable texts, filled from the stored values
 * or from a chosen preset. A preset only fills the fields; nothing is stored until OK, which
 * checks the texts, stores them and then closes. Closing runs through closeEvent, where confirmed_
 * picks the callback and unloaded_ keeps it from running twice. A failed check or a failed store
 * leaves the dialog open with the texts as typed.
 */
#include "tools/ui/MapPresetsDialog.h"

#include "common/ui/FieldFocus.h"
#include "common/ProgramTitle.h"
#include "common/ui/PlainLabel.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace mappresets;

namespace {

// This table and kInvalid are indexed by field number, so their order must follow
// mappresets::Field; swapped entries would label or blame the wrong address.
constexpr std::array<texts::Text, kFieldCount> kLabels{texts::MapTDataRPMmsb, texts::MapTDataRPMlsb,
                                                       texts::MapTDataTPmsb,  texts::MapTDataMap,
                                                       texts::MapTDataTPScale, texts::MapTDataRPMScale};
constexpr std::array<texts::Text, kFieldCount> kInvalid{texts::MapTDataBadRPMmsb, texts::MapTDataBadRPMlsb,
                                                        texts::MapTDataBadTPmsb,  texts::MapTDataBadMap,
                                                        texts::MapTDataBadTPScale, texts::MapTDataBadRPMScale};

} // namespace

MapPresetsDialog::MapPresetsDialog(QWidget *owner, std::function<void()> onConfirmed,
                                   std::function<void()> onCancelled)
    : QWidget(owner, Qt::Window), onConfirmed_(std::move(onConfirmed)), onCancelled_(std::move(onCancelled))
{
    // Closing also deletes the dialog, so whoever keeps a pointer to it needs one that clears
    // itself, as the tracer's QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(this);
    fraMap_ = new QGroupBox(this);
    auto *mapColumn = new QVBoxLayout(fraMap_);
    cmbECUmap_ = new QComboBox(fraMap_);
    for (const Preset &p : EcuMapPresets())
        cmbECUmap_->addItem(QString::fromLatin1(p.name));
    // Filling an empty combo box selects its first entry; -1 undoes that, so no preset name stands
    // over addresses that came from storage.
    cmbECUmap_->setCurrentIndex(-1);
    // The longest preset name stays readable once chosen.
    cmbECUmap_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    mapColumn->addWidget(cmbECUmap_);
    column->addWidget(fraMap_);

    auto *form = new QFormLayout;
    const auto storedTexts = stored();
    for (int f = 0; f < kFieldCount; ++f) {
        auto *edit = new QLineEdit(this);
        // Wide enough for four digits, not for a sentence.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 16);
        const QString text = storedTexts[std::size_t(f)];
        edit->setText(text);
        // Typing is limited to four characters, but a longer stored value is shown as it
        // stands (the limit would cut it to something OK could pass) until edited down.
        if (text.size() <= 4) {
            edit->setMaxLength(4);
        } else {
            // textEdited comes from the user's editing, not from setText. A stored text of six
            // characters gets its limit once it has been cut down to four.
            connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &now) {
                if (now.size() <= 4)
                    edit->setMaxLength(4);
            });
        }
        txt_[std::size_t(f)] = edit;
        lbl_[std::size_t(f)] = new PlainLabel(this);
        form->addRow(lbl_[std::size_t(f)], edit);
    }
    column->addLayout(form);
    btnOK_ = new QPushButton(this);
    btnOK_->setDefault(true);
    column->addWidget(btnOK_);
    column->setSizeConstraint(QLayout::SetFixedSize);

    // activated also fires when the same entry is picked again, so a preset can be put back after
    // its fields were edited.
    connect(cmbECUmap_, &QComboBox::activated, this, &MapPresetsDialog::mapPresetChosen);
    connect(btnOK_, &QPushButton::clicked, this, &MapPresetsDialog::confirm);
    setCaptions();
}

void MapPresetsDialog::setCaptions()
{
    setWindowTitle(langText(texts::MapTDataCaption));
    fraMap_->setTitle(langText(texts::MapTDataSelectMap));
    for (int f = 0; f < kFieldCount; ++f)
        lbl_[std::size_t(f)]->setText(langText(kLabels[std::size_t(f)]));
    // The same word as the colour dialog's button, under the same id.
    btnOK_->setText(langText(texts::ColourOk));
}

// The index is a place in EcuMapPresets because the constructor filled the box in that order;
// sorting the box would break this.
void MapPresetsDialog::mapPresetChosen(int index)
{
    if (index < 0 || index >= kPresetCount)
        return;
    const Preset &p = EcuMapPresets()[std::size_t(index)];
    for (int f = 0; f < kFieldCount; ++f)
        txt_[std::size_t(f)]->setText(QString::fromLatin1(p.addresses[std::size_t(f)]));
}

void MapPresetsDialog::confirm()
{
    std::array<QString, kFieldCount> typed;
    for (int f = 0; f < kFieldCount; ++f)
        typed[std::size_t(f)] = txt_[std::size_t(f)]->text();
    // Without addresses, firstBad is the field whose message is shown and which gets the focus
    // back.
    const Check result = check(typed);
    if (!result.addresses) {
        const auto bad = std::size_t(result.firstBad);
        const QString title = result.firstBad == Map ? programShortTitle() : programTitle();
        msgbox::show(langText(kInvalid[bad]), title, msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
        field_focus::returnTo(txt_[bad]);
        return;
    }
    if (!store(typed)) {
        // The tracer reads what is stored: closing now would trace other addresses than these.
        msgbox::show(langText(texts::MapTDataNotStored), programTitle(), msgbox::Buttons::Ok,
                     msgbox::Icon::Exclamation);
        return;
    }
    // Must be set before close(), which runs closeEvent at once; otherwise OK would end in the
    // cancel callback.
    confirmed_ = true;
    close();
}

void MapPresetsDialog::dismiss()
{
    // Set first, so that closeEvent returns before it reaches either callback.
    unloaded_ = true;
    close();
}

void MapPresetsDialog::closeEvent(QCloseEvent *event)
{
    event->accept();
    if (unloaded_)
        return;
    // Set before the callback runs: the tracer's cancel callback closes the tracer, whose own
    // closeEvent calls dismiss on this dialog.
    unloaded_ = true;
    // Only OK starts the reading: Esc and the close box read no address nobody confirmed.
    const auto &handOver = confirmed_ ? onConfirmed_ : onCancelled_;
    // Both callbacks are optional, and calling an empty std::function throws.
    if (handOver)
        handOver();
}

void MapPresetsDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
