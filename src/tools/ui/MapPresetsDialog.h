#pragma once
#include "tools/MapPresets.h"

#include <QWidget>
#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The map tracer's address dialog: a preset or typed addresses, checked and stored
// on OK, which runs `onConfirmed` once: the tracer starts with what is stored. Esc or the
// close box cancel: `onCancelled` runs once and nothing is read.
class MapPresetsDialog : public QWidget {
    Q_OBJECT
public:
    explicit MapPresetsDialog(QWidget *owner, std::function<void()> onConfirmed = {},
                              std::function<void()> onCancelled = {});

    QComboBox *cmbECUmap() const { return cmbECUmap_; }
    QLineEdit *txt(mappresets::Field field) const { return txt_[std::size_t(field)]; }
    QPushButton *btnOK() const { return btnOK_; }
    // Closes without handing over (the tracer itself is closing).
    void dismiss();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void mapPresetChosen(int index);
    void confirm();
    void setCaptions();

    QGroupBox *fraMap_ = nullptr;
    QComboBox *cmbECUmap_ = nullptr;
    std::array<QLabel *, mappresets::kFieldCount> lbl_{};
    std::array<QLineEdit *, mappresets::kFieldCount> txt_{};
    QPushButton *btnOK_ = nullptr;
    std::function<void()> onConfirmed_;
    std::function<void()> onCancelled_;
    bool unloaded_ = false;
    bool confirmed_ = false;
};
