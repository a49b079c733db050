/*
 * Stacks three centred labels in one column and freezes the dialog at the size they need; the
 * labels and the layout are children of the dialog and are deleted with it.
 */
#include "app/ui/AboutBox.h"

#include "common/ProgramTitle.h"
#include "common/ui/PlainLabel.h"

#include <QLabel>
#include <QVBoxLayout>

AboutBox::AboutBox(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("About"));
    // CustomizeWindowHint drops the default title-bar hints, so the title and the close button
    // have to be named again.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto *product = new PlainLabel(programTitle(), this);
    product->setObjectName(QStringLiteral("lblProduct"));
    QFont serif(QStringLiteral("Times New Roman"));
    // Lets Qt choose another serif face where Times New Roman is not installed.
    serif.setStyleHint(QFont::Serif);
    serif.setPointSize(24);
    serif.setBold(true);
    product->setFont(serif);
    product->setAlignment(Qt::AlignCenter);

    auto *version = new PlainLabel(QStringLiteral("Version 1.63"), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setAlignment(Qt::AlignCenter);

    auto *description = new PlainLabel(
        QStringLiteral("Diagnostics for the engine control unit, the HICAS rear-steer unit\n"
                       "and the air-bag unit, over the car's diagnostic serial link."),
        this);
    description->setObjectName(QStringLiteral("lblDescription"));
    description->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 20, 28, 24);
    layout->setSpacing(10);
    layout->addWidget(product);
    layout->addWidget(version);
    layout->addSpacing(6);
    layout->addWidget(description);
    // Has to come last: the size hint is computed from the layout, so the labels, font, margins
    // and spacing must already be in place.
    setFixedSize(sizeHint());
}
