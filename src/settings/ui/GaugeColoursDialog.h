#pragma once
#include "settings/ClassicColours.h"

#include <QColor>
#include <QDialog>
#include <array>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;

// The question for a colour; the program asks with the colour dialog, tests answer it.
class ColourQuestion {
public:
    virtual ~ColourQuestion() = default;
    // The chosen colour, or nothing when the user cancelled.
    virtual std::optional<QColor> askColour(QWidget *parent, const QColor &current) = 0;
};

// The classic gauge colours dialog (modal): twelve colour buttons, each opening the
// colour dialog; OK stores all twelve in section Display, Cancel and Esc drop them.
class GaugeColoursDialog : public QDialog {
    Q_OBJECT
public:
    explicit GaugeColoursDialog(QWidget *owner = nullptr);

    // Program-wide, so that a test can answer while the dialog runs modal; nullptr = the colour dialog.
    static void setColourQuestion(std::shared_ptr<ColourQuestion> question);

    void chooseColour(int index);
    void confirm();
    void cancel();

    // The colour being edited for a button, 0xBBGGRR (negative: a system colour).
    std::int32_t colour(int index) const { return colours_[std::size_t(index)]; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void loadSettings();
    void setCaptions();
    void paintButton(int index);

    QGroupBox *gaugeColoursBox = nullptr;
    QGroupBox *generalColoursBox = nullptr;
    std::array<QPushButton *, classic_colours::kCount> button{};
    std::array<QLabel *, classic_colours::kCount> Label{};
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    classic_colours::Colours colours_{};
    bool placed_ = false;
};
