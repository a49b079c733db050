/*
 * Edits the classic gauge colours on a working copy and stores them together on OK. Opening loads
 * the copy and paints each button in its colour; a click asks for a new colour, changes that one
 * entry and repaints the button. Nothing reaches the store until OK, so leaving by Cancel simply
 * lets the copy go. The asking goes through a replaceable question object shared by the whole
 * program, with the Qt colour dialog used when none is set.
 */
#include "settings/ui/GaugeColoursDialog.h"

#include "common/ProgramTitle.h"
#include "common/ui/DialogPlacement.h"
#include "common/ui/PlainLabel.h"
#include "display/ui/PictureBox.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class DialogQuestion : public ColourQuestion {
public:
    // Blocks until the user answers; a dismissed dialog gives an empty result, which the caller
    // takes as no change.
    std::optional<QColor> askColour(QWidget *parent, const QColor &current) override
    {
        QColorDialog dialog(current, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.selectedColor();
    }
};

// Kept inside a function so that it is created on first use; an empty pointer means that nobody
// has set a question.
std::shared_ptr<ColourQuestion> &colourQuestion()
{
    static std::shared_ptr<ColourQuestion> question;
    return question;
}

// The label caption of each button, by index.
const texts::Text *const kCaptions[classic_colours::kCount] = {
    &texts::ColourBack,   &texts::ColourDigits,    &texts::ColourMax,         &texts::ColourValue,
    &texts::ColourName,   &texts::ColourNeedle,    &texts::ColourCircle,      &texts::ColourTicker,
    &texts::ColourSubTicker, &texts::ColourWindow, &texts::ColourRegister,    &texts::ColourWarnTicker,
};

} // namespace

GaugeColoursDialog::GaugeColoursDialog(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("GaugeColoursDialog"));
    setWindowTitle(QStringLiteral("Classic Gauge Colours"));
    build();
    loadSettings();
}

void GaugeColoursDialog::setColourQuestion(std::shared_ptr<ColourQuestion> question)
{
    colourQuestion() = std::move(question);
}

void GaugeColoursDialog::build()
{
    gaugeColoursBox = new QGroupBox(this);
    gaugeColoursBox->setObjectName(QStringLiteral("Frame1"));
    generalColoursBox = new QGroupBox(this);
    generalColoursBox->setObjectName(QStringLiteral("Frame2"));
    auto *g1 = new QGridLayout(gaugeColoursBox);
    auto *g2 = new QGridLayout(generalColoursBox);
    // Gauge parts top to bottom, the warn ticks last; the window and registers apart.
    const int gaugeOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11};
    // The button index is also the index into the colours and captions, so it must stay the same
    // whichever frame the button goes to.
    for (int i = 0; i < classic_colours::kCount; ++i) {
        const bool general = i == 9 || i == 10;
        QWidget *parent = general ? generalColoursBox : gaugeColoursBox;
        Label[std::size_t(i)] = new PlainLabel(parent);
        Label[std::size_t(i)]->setObjectName(QStringLiteral("Label%1").arg(i));
        auto *b = new QPushButton(parent);
        b->setObjectName(QStringLiteral("button%1").arg(i));
        // Otherwise Enter in the dialog could press a colour button.
        b->setAutoDefault(false);
        b->setFixedSize(64, 20);
        b->setCursor(Qt::PointingHandCursor);
        button[std::size_t(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, i] { chooseColour(i); });
    }
    int row = 0;
    // Row and index part company at the end: index 11 sits in row 9, right under index 8.
    for (int i : gaugeOrder) {
        g1->addWidget(Label[std::size_t(i)], row, 0, Qt::AlignRight);
        g1->addWidget(button[std::size_t(i)], row++, 1);
    }
    g2->addWidget(Label[9], 0, 0, Qt::AlignRight);
    g2->addWidget(button[9], 0, 1);
    g2->addWidget(Label[10], 1, 0, Qt::AlignRight);
    g2->addWidget(button[10], 1, 1);
    // Both frames line their buttons up in one column.
    for (QGridLayout *g : {g1, g2})
        g->setColumnMinimumWidth(0, 140);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("CANCEL"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnOK, btnCancel}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(gaugeColoursBox);
    layout->addWidget(generalColoursBox);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &GaugeColoursDialog::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &GaugeColoursDialog::cancel);
}

void GaugeColoursDialog::loadSettings()
{
    colours_ = classic_colours::load();
    for (int i = 0; i < classic_colours::kCount; ++i)
        paintButton(i);
    setCaptions();
}

void GaugeColoursDialog::paintButton(int index)
{
    // The palette is needed for entries that stand for a system colour and hold no colour values
    // of their own.
    const QColor c = colourFromBgr(colours_[std::size_t(index)], palette());
    button[std::size_t(index)]->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: 1px solid palette(shadow); }"
                       "QPushButton:focus { border: 2px solid palette(highlight); }")
            .arg(c.name()));
}

void GaugeColoursDialog::setCaptions()
{
    setWindowTitle(langText(texts::ColourTitle));
    gaugeColoursBox->setTitle(langText(texts::ColourFrameGauge));
    generalColoursBox->setTitle(langText(texts::ColourFrameGeneral));
    for (int i = 0; i < classic_colours::kCount; ++i)
        Label[std::size_t(i)]->setText(langText(*kCaptions[i]));
    btnOK->setText(langText(texts::ColourOk));
    btnCancel->setText(langText(texts::ColourCancel));
}

void GaugeColoursDialog::chooseColour(int index)
{
    // This is public, so the index may come from elsewhere than the buttons; one outside 0 to
    // kCount - 1 is ignored.
    if (index < 0 || index >= classic_colours::kCount)
        return;
    // A copy of the pointer keeps the question alive while it is being asked, even if another one
    // is set meanwhile.
    std::shared_ptr<ColourQuestion> question = colourQuestion();
    if (!question)
        question = std::make_shared<DialogQuestion>();
    // The dialog may be destroyed while the question is open; self then turns null and no member
    // may be touched.
    QPointer<GaugeColoursDialog> self(this);
    const auto chosen = question->askColour(this, colourFromBgr(colours_[std::size_t(index)], palette()));
    if (!self || !chosen || !chosen->isValid())
        return; // cancelled: the colour stays as it was
    // Red 255, green 128, blue 0 becomes 0x0080FF in the 0xBBGGRR layout. A system colour chosen
    // over is replaced by plain values.
    colours_[std::size_t(index)] = classic_colours::fromRgb(chosen->red(), chosen->green(), chosen->blue());
    paintButton(index);
}

void GaugeColoursDialog::confirm()
{
    if (!classic_colours::save(colours_)) {
        // Closing would drop the chosen colours without a word.
        msgbox::show(langText(texts::SettingsNotSaved), programTitle(), msgbox::Buttons::Ok,
                     msgbox::Icon::Exclamation);
        return;
    }
    accept();
}

void GaugeColoursDialog::cancel() { reject(); }

// Runs each time the dialog is shown; once placed_ is set, a later show leaves position and focus
// alone.
void GaugeColoursDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (placed_)
        return;
    centreOnOwnerOnce(this, placed_);
    btnOK->setFocus();
}
