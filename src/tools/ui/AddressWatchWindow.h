#pragma once
#include "common/ui/UnitWorkEnd.h"
#include "link/LinkHandle.h"
#include "tools/MemoryReadStates.h"

#include <QWidget>
#include <array>

class ChainExchange;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Shows live the bytes at three ECU addresses, with the largest and smallest seen
// since START; the ECU streams them until STOP.
class AddressWatchWindow : public QWidget, public AddressWatchReceiver, public UnitWorkWindow {
    Q_OBJECT
public:
    static constexpr int kRows = 3;

    // `link` is the main window's when not given.
    explicit AddressWatchWindow(QWidget *owner, ChainExchange *link = nullptr);

    void iniAdrWatch();
    // AddressWatchReceiver
    void showWatchedFrame(const QByteArray &receivedBlock) override;
    // Row n (0 to 2): maximum "0", current empty, minimum "FF".
    void resetAdr(int n);

    void start();
    void stop();
    // UnitWorkWindow: the values shown stay, the watch is no longer running.
    void endUnitWork() override { watching_ = false; }

    bool watching() const { return watching_; }
    QLineEdit *txtAddress(int n) const { return txtAddress_.at(std::size_t(n)); }
    QLabel *lblCur(int n) const { return lblCur_.at(std::size_t(n)); }
    QLabel *lblMax(int n) const { return lblMax_.at(std::size_t(n)); }
    QLabel *lblMin(int n) const { return lblMin_.at(std::size_t(n)); }
    QPushButton *btnStart() const { return btnStart_; }
    QPushButton *btnStop() const { return btnStop_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setCaptions();
    void setWatchingControls(bool watching);
    void unload();

    LinkHandle<ChainExchange> link_;
    std::array<std::uint16_t, kRows> adr_{};
    std::array<int, kRows> max_{};
    std::array<int, kRows> min_{};
    bool watching_ = false;
    bool unloaded_ = false;

    QGroupBox *fraAddress_ = nullptr;
    QGroupBox *fraCur_ = nullptr;
    QGroupBox *fraMax_ = nullptr;
    QGroupBox *fraMin_ = nullptr;
    std::array<QLineEdit *, kRows> txtAddress_{};
    std::array<QLabel *, kRows> lblCur_{};
    std::array<QLabel *, kRows> lblMax_{};
    std::array<QLabel *, kRows> lblMin_{};
    QPushButton *btnStart_ = nullptr;
    QPushButton *btnStop_ = nullptr;
};
