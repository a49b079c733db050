#pragma once
#include "common/ui/UnitWorkEnd.h"
#include "link/LinkHandle.h"
#include "link/LinkLoss.h"
#include "link/NoAnswer.h"
#include "tools/MemoryReadStates.h"
#include "tools/RomImage.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class ChainExchange;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The question for the image's path; the program asks with the file dialog, tests answer it.
class SaveFileQuestion {
public:
    virtual ~SaveFileQuestion() = default;
    // The chosen path, or empty when the user cancelled.
    virtual QString askSavePath(QWidget *parent, const QString &current) = 0;
};

// Copies a range of the engine ECU's memory into a file, eight addresses per request
// (Fast) or one (Slow), driven by the echoes and frames the receive states pass on.
class RomReadWindow : public QWidget, public RomDataReceiver, public LinkLossAware, public NoAnswerView,
                      public UnitWorkWindow {
    Q_OBJECT
public:
    // `link` is the main window's when not given.
    explicit RomReadWindow(QWidget *owner, ChainExchange *link = nullptr);
    ~RomReadWindow() override;

    void setFileQuestion(std::shared_ptr<SaveFileQuestion> question) { question_ = std::move(question); }

    // RomDataReceiver
    void sendCommFast() override;
    void CommError() override;
    void getRomdataFast(const QByteArray &receivedBlock) override;
    void sendCommSlow() override;
    void getRomdataSlow(const QByteArray &receivedBlock) override;

    // LinkLossAware: a running read ends with the bytes it has.
    QString linkLost() override;
    // NoAnswerView: the read's own status line says it (see kStallMs).
    void showNoAnswer(const QString &) override {}
    // UnitWorkWindow: a running read ends with the bytes it has, and says so when the window closes.
    void endUnitWork() override;

    // Without a request or a frame for this long the read is shown as stalled.
    static constexpr int kStallMs = 2000;

    void startRead();
    void stop();
    void browse();

    bool reading() const { return reading_; }
    QLineEdit *txtStart() const { return txtStart_; }
    QLineEdit *txtEnd() const { return txtEnd_; }
    QLineEdit *txtPath() const { return txtPath_; }
    QRadioButton *optFast() const { return optFast_; }
    QRadioButton *optSlow() const { return optSlow_; }
    QPushButton *btnRead() const { return btnRead_; }
    QPushButton *btnStop() const { return btnStop_; }
    QPushButton *btnBrowse() const { return btnBrowse_; }
    QLabel *lblAddress() const { return lblAddress_; }
    QLabel *lblStatus() const { return lblStatus_; }
    QProgressBar *prgBar() const { return prgBar_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Outcome { Done, Stopped, Failed };
    void setCaptions();
    void setReadingControls(bool reading);
    // True when the image may go to `path`: no file there, one confirmed with Browse,
    // or the user said to replace it.
    bool replaceConfirmed(const QString &path);
    bool partReplaceConfirmed(const QString &path);
    // Writes one frame's bytes; on a write failure the read ends with a message.
    bool writeFrame(const QByteArray &receivedBlock, std::uint8_t count);
    void receive(const QByteArray &receivedBlock, std::uint8_t count, ReceiveState nextState);
    void finish();
    // Ends a read that cannot go on: file closed, controls back, the reason shown.
    void abandon(const QString &message);
    void showOutcome(Outcome outcome);
    void fileMessage(const QString &reason);
    // The ECU moved the read on: it is not stalled.
    void progressed();
    void showStalled();
    void enableReadWhenLinkRests();
    void unload();

    LinkHandle<ChainExchange> link_;
    std::shared_ptr<SaveFileQuestion> question_;
    RomImage romFile;
    std::int32_t startAdr = 0;
    std::int32_t stopAdr = 0;
    std::int32_t curAdr = 0;
    bool reading_ = false;
    bool stopRequested_ = false;
    bool unloaded_ = false;
    bool cutByLink_ = false; // a read the link ended: the close says where its bytes are
    QString confirmedPath_;
    QTimer stall_;

    QGroupBox *fraAddress_ = nullptr;
    QGroupBox *fraFile_ = nullptr;
    QGroupBox *fraType_ = nullptr;
    QGroupBox *fraReading_ = nullptr;
    QLabel *lblStart_ = nullptr;
    QLabel *lblStop_ = nullptr;
    QLineEdit *txtStart_ = nullptr;
    QLineEdit *txtEnd_ = nullptr;
    QLineEdit *txtPath_ = nullptr;
    QPushButton *btnBrowse_ = nullptr;
    QRadioButton *optFast_ = nullptr;
    QRadioButton *optSlow_ = nullptr;
    QPushButton *btnRead_ = nullptr;
    QPushButton *btnStop_ = nullptr;
    QLabel *lblAddress_ = nullptr;
    QProgressBar *prgBar_ = nullptr;
    QLabel *lblStatus_ = nullptr;
    QLabel *lblMsg_ = nullptr;
};
