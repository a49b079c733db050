/*
 * Watches memory addresses typed by the user and shows the current, highest and lowest byte read
 * at each. START checks all input, clears the old values, locks the boxes and gives the link the
 * addresses to request. Each whole frame that is passed in then updates the rows, and STOP stores
 * the addresses and ends the chain. START stays disabled until the link has finished ending, so
 * two watches never overlap on the line.
 */
#include "tools/ui/AddressWatchWindow.h"

#include "common/ui/FieldFocus.h"
#include "platform/Convert.h"
#include "common/ProgramTitle.h"
#include "params/SharedData.h"
#include "common/ui/PlainLabel.h"
#include "lang/Texts.h"
#include "platform/MessageBox.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"
#include "tools/MemoryReadChain.h"
#include "tools/HexAddress.h"
#include "link/ProvenFrame.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("AdrWatch");
// The same words as the data logging window's buttons, under the same ids.
constexpr texts::Text kStartText{491, "START"};
constexpr texts::Text kStopText{492, "STOP"};

// Rows count from 0 but the stored keys from 1: row 0 is kept under Address1.
QString addressKey(int n) { return QStringLiteral("Address%1").arg(n + 1); }

QLabel *valueLabel(QWidget *parent)
{
    auto *label = new PlainLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // Measured after the font is made bold, so that the width fits the text as drawn and the
    // columns do not shift as values change.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 8);
    return label;
}

} // namespace

AddressWatchWindow::AddressWatchWindow(QWidget *owner, ChainExchange *link) : QWidget(owner, Qt::Window), link_(link)
{
    fraAddress_ = new QGroupBox(this);
    fraCur_ = new QGroupBox(this);
    fraMax_ = new QGroupBox(this);
    fraMin_ = new QGroupBox(this);
    auto *addressColumn = new QVBoxLayout(fraAddress_);
    auto *curColumn = new QVBoxLayout(fraCur_);
    auto *maxColumn = new QVBoxLayout(fraMax_);
    auto *minColumn = new QVBoxLayout(fraMin_);
    for (int n = 0; n < kRows; ++n) {
        auto *box = new QLineEdit(fraAddress_);
        // Four hexadecimal digits reach FFFF at most, which fits the 16-bit addresses.
        box->setMaxLength(4);
        box->setAlignment(Qt::AlignCenter);
        txtAddress_[std::size_t(n)] = box;
        addressColumn->addWidget(box);
        lblCur_[std::size_t(n)] = valueLabel(fraCur_);
        curColumn->addWidget(lblCur_[std::size_t(n)]);
        lblMax_[std::size_t(n)] = valueLabel(fraMax_);
        maxColumn->addWidget(lblMax_[std::size_t(n)]);
        lblMin_[std::size_t(n)] = valueLabel(fraMin_);
        minColumn->addWidget(lblMin_[std::size_t(n)]);
        // One height for the box and its three values, so every row lines up across the frames.
        const int rowHeight = box->sizeHint().height();
        for (QWidget *cell : std::initializer_list<QWidget *>{box, lblCur_[std::size_t(n)], lblMax_[std::size_t(n)],
                                                             lblMin_[std::size_t(n)]})
            cell->setFixedHeight(rowHeight);
        // Called once the row's three labels exist, because it writes to all of them.
        resetAdr(n);
        // Editing an address makes the values shown for it meaningless.
        connect(box, &QLineEdit::textChanged, this, [this, n] { resetAdr(n); });
    }

    btnStart_ = new QPushButton(this);
    btnStop_ = new QPushButton(this);
    // Nothing is being watched yet, so there is nothing to stop.
    btnStop_->setEnabled(false);
    connect(btnStart_, &QPushButton::clicked, this, &AddressWatchWindow::start);
    connect(btnStop_, &QPushButton::clicked, this, &AddressWatchWindow::stop);

    auto *columns = new QHBoxLayout;
    columns->addWidget(fraAddress_, 1);
    columns->addWidget(fraCur_, 1);
    columns->addWidget(fraMax_, 1);
    columns->addWidget(fraMin_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnStart_);
    buttons->addWidget(btnStop_);
    auto *main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addLayout(buttons);

    // loadSettings
    for (int n = 0; n < kRows; ++n)
        txtAddress_[std::size_t(n)]->setText(unreadable::checkedText(kSection, addressKey(n)));
    setCaptions();
}

void AddressWatchWindow::setCaptions()
{
    setWindowTitle(langText(texts::AdrWatchCaption));
    fraAddress_->setTitle(langText(texts::AdrWatchEnterAddress));
    fraMax_->setTitle(langText(texts::AdrWatchMax));
    fraCur_->setTitle(langText(texts::AdrWatchCurrent));
    fraMin_->setTitle(langText(texts::AdrWatchMin));
    btnStart_->setText(langText(kStartText));
    btnStop_->setText(langText(kStopText));
}

// The limits start at the opposite ends of a byte, so the first value read sets both: 5A is above
// 0 and below FF. A first value of 0 or FF leaves one limit as it is, and its label already shows
// that value.
void AddressWatchWindow::resetAdr(int n)
{
    const auto k = std::size_t(n);
    max_[k] = 0;
    min_[k] = 0xFF;
    lblMax_[k]->setText(QStringLiteral("0"));
    lblCur_[k]->clear();
    lblMin_[k]->setText(QStringLiteral("FF"));
}

// The boxes are locked during a watch, since an edit would reset the row while the link still
// reads the old address.
void AddressWatchWindow::setWatchingControls(bool watching)
{
    btnStart_->setEnabled(!watching);
    btnStop_->setEnabled(watching);
    for (QLineEdit *box : txtAddress_)
        box->setEnabled(!watching);
}

void AddressWatchWindow::start()
{
    // The link is still ending the last watch: START comes back once it rests.
    if (watching_ || (link_ && link_->ending()))
        return;
    // Parsed into a local array, so an invalid box leaves the addresses of the last watch
    // unchanged. Messages count from 1: a bad second box is reported as address 2.
    std::array<std::uint16_t, kRows> addresses{};
    for (int n = 0; n < kRows; ++n) {
        const auto a = hexaddr::parse(txtAddress_[std::size_t(n)]->text());
        if (!a) {
            // Fixed texts: these messages do not pass through the language table.
            msgbox::show(QStringLiteral("Invalid Address %1").arg(n + 1), programTitle(), msgbox::Buttons::Ok,
                         msgbox::Icon::Exclamation);
            field_focus::returnTo(txtAddress_[std::size_t(n)]);
            return;
        }
        addresses[std::size_t(n)] = *a;
    }
    // Checked before anything changes, so a bad setting leaves the window as it was.
    if (!memread::commandFromSettings()) {
        msgbox::show(langText(texts::MemToolsBadRomComm), programTitle(), msgbox::Buttons::Ok, msgbox::Icon::Exclamation);
        return;
    }
    if (!link_)
        return;
    // Old extremes belong to the previous watch and would otherwise mix with the new readings.
    for (int n = 0; n < kRows; ++n)
        resetAdr(n);
    adr_ = addresses;
    watching_ = true;
    setWatchingControls(true);
    iniAdrWatch();
}

// Hands the link everything the read chain needs before the first request goes out: the address
// list, the position in it and the read command.
void AddressWatchWindow::iniAdrWatch()
{
    const auto command = memread::commandFromSettings();
    if (!link_ || !command)
        return;
    link_->chain().requestList() = memread::requestList({adr_[0], adr_[1], adr_[2]});
    // Starts at the first address, wherever an earlier chain left the index.
    link_->chain().setListIndex(0);
    link_->chain().setMemoryReadCommand(*command);
    sendAddressRequest(*link_, memread::kAddressWatchStart);
}

// Updates the rows from one frame; a block that is not a whole frame for this number of rows
// changes nothing.
void AddressWatchWindow::showWatchedFrame(const QByteArray &receivedBlock)
{
    // The frame the stream reader proved, header first.
    if (!frames::isWholeFrame(receivedBlock, kRows))
        return;
    for (int n = 0; n < kRows; ++n) {
        const auto k = std::size_t(n);
        // The values follow a two-byte header, so row 0 is at offset 2. The cast keeps bytes from
        // 80 up positive where char is signed; otherwise F0 would become -16 and spoil the
        // minimum.
        const int d = std::uint8_t(receivedBlock.at(2 + n));
        const QString text = convert::toHex(std::uint32_t(d));
        // An unchanged text is not set again, which spares needless work on a fast stream.
        if (lblCur_[k]->text() != text)
            lblCur_[k]->setText(text);
        // Both limits are tested for each byte, not one or the other, because the first reading
        // usually moves both. Readings 40, 52 and 3A end with a maximum of 52 and a minimum of 3A.
        if (max_[k] < d) {
            max_[k] = d;
            lblMax_[k]->setText(text);
        }
        if (min_[k] > d) {
            min_[k] = d;
            lblMin_[k]->setText(text);
        }
    }
}

void AddressWatchWindow::stop()
{
    if (!watching_)
        return;
    watching_ = false;
    setWatchingControls(false);
    // The addresses are stored before the link is checked, so they are kept even when the link has
    // gone.
    for (int n = 0; n < kRows; ++n)
        settings::write(kSection, addressKey(n), txtAddress_[std::size_t(n)]->text());
    if (!link_)
        return;
    // Mid-request the unit waits for an address byte: the request completes first, then the
    // stream stops. START waits until the link rests.
    btnStart_->setEnabled(false);
    // The window may be destroyed before the link has finished, so the callback holds a guarded
    // pointer that turns null. It also leaves the controls alone if a watch is running by then.
    QPointer<AddressWatchWindow> self(this);
    link_->endChain([self] {
        if (self && !self->watching_)
            self->setWatchingControls(false);
    });
}

// Does its work once, however often the window is closed. Unlike STOP it neither stores the
// addresses nor touches the controls.
void AddressWatchWindow::unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    watching_ = false;
    // The link ends whatever runs (an address request completes first), then idles; when it
    // has ended this window's work already, closing sends nothing.
    if (link_ && !unitwork::ended(this))
        link_->endChain();
}

void AddressWatchWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    unload();
}

void AddressWatchWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window through the normal close event, so a running watch is ended on this
    // path too.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
