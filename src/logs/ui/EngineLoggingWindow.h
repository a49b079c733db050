#pragma once
#include "link/ChainControl.h"
#include "link/LinkHandle.h"
#include "logs/ui/DataLogWindow.h"
#include "params/GaugeSelections.h"

#include <cstdint>
#include <vector>

class LiveValues;
class QCheckBox;

// The data logging window: which streamed parameters and switch bits go into the log,
// where the file goes, START and STOP. While logging, every decoded stream frame handed
// to saveLogData becomes one record.
class EngineLoggingWindow : public DataLogWindow {
    Q_OBJECT
public:
    // `link` feeds the window and `live` holds what it decoded; without a link (tests of the
    // window alone) nothing is sent, without `live` the window has values of its own, nothing read.
    explicit EngineLoggingWindow(QWidget *owner = nullptr, ChainControl *link = nullptr, const LiveValues *live = nullptr,
                                 const GaugeSelections *selections = nullptr);

    int boxCount() const { return int(chcLog_.size()); }
    QCheckBox *chcLog(int k) const { return chcLog_.at(std::size_t(k)); }
    const std::vector<std::uint8_t> &boxParam() const { return boxParam_; }
    const std::vector<std::uint8_t> &boxReg() const { return boxReg_; }
    QGroupBox *selectionBox() const { return selectionBox_; }

protected:
    QStringList columnsAtStart() override;
    QStringList recordFields() override;
    void logStarted() override;
    void loggingChanged(bool on) override;
    void leaveStream() override;

private:
    void loadSettings();
    void setCaptions();
    void makeBox(int k, const QString &caption);

    QGroupBox *selectionBox_ = nullptr;
    std::vector<QCheckBox *> chcLog_;

    std::vector<std::uint8_t> boxParam_;
    std::vector<std::uint8_t> boxReg_;
    // The columns fixed at START, so that every record matches the header.
    std::vector<std::uint8_t> logParams_;
    std::vector<std::uint8_t> logRegs_;
    LinkHandle<ChainControl> link_;
    const LiveValues *live_;
    const GaugeSelections &selections_;
};
