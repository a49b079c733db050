#pragma once
#include <QDialog>

// The About box: product title, version and a short description. No buttons;
// Esc and the close box close it. Shown modal with the main window as owner.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *owner = nullptr);
};
