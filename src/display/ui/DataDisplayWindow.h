#pragma once
#include "display/ui/DisplayLayout.h"
#include "link/ChainExchange.h"
#include "link/LinkHandle.h"
#include "link/LinkLoss.h"
#include "params/LiveValues.h"
#include "params/GaugeSelections.h"
#include "params/StreamSelection.h"
#include "display/LiveDisplay.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

class AutoSizeLabel;
class QPushButton;

// What the classic and the anti-aliased data display windows share: the twelve lamp rows,
// the Data Logging and Active Test buttons, captions, Esc, and the stop command on closing.
// The windows differ only in their gauges and colours.
class DataDisplayWindow : public QWidget, public LiveDisplay, public LinkLossAware {
    Q_OBJECT
public:
    static constexpr int kCells = 12;
    static constexpr int kLampRows = 12;

    ~DataDisplayWindow() override;

    AutoSizeLabel *lblOnOff(int k) const { return lblOnOff_.at(std::size_t(k)); }
    AutoSizeLabel *lblRegister(int k) const { return lblRegister_.at(std::size_t(k)); }
    QPushButton *btnActiveTest() const { return btnActiveTest_; }
    QPushButton *btnDataLog() const { return btnDataLog_; }
    // Entry k: the register bits index lamp k shows.
    const std::vector<std::uint8_t> &lampMap() const { return LampMap; }

    // The named bits of the enabled switch registers (0x13, 0x1E, 0x1F, 0x21), in lamp
    // order; at most twelve, the rows there are.
    static std::vector<std::uint8_t> buildLampMap(const GaugeSelections &selections);
    // Sets a lamp's text and colour from a state text, only when it differs from the text
    // shown: "Off"/"Rich" green, "On"/"High"/"Lean" red, "Low" orange; anything else is ignored.
    static void ChangelblOnOff(AutoSizeLabel &label, const QString &Value);
    // The widest state text a lamp shows, in twips of its font.
    static int widestLampText(const AutoSizeLabel &state);
    // The line is gone: Data Logging and Active Test can start nothing; the readings stay,
    // under the notice that no data comes.
    QString linkLost() override;

protected:
    // `link` is the link whose stream feeds the window, `live` the values it decodes and
    // `stream` what it asked for, `selections` the saved ones (none in tests of the window alone; without `live` the
    // window has values of its own, nothing read).
    DataDisplayWindow(QWidget *owner, ChainExchange *link, LiveValues *live, const StreamSelection *stream,
                      const GaugeSelections *selections);

    // The selection the window shows.
    const GaugeSelections &selections() const { return selections_; }
    // The values the window shows.
    LiveValues &live() const { return *live_; }
    // Lamp map and the lamps' name labels.
    void loadLamps();
    void setCaptions();
    // The lamp step of setDataDisplay.
    void showLamps();
    // The last step of setDataDisplay: a cell changed to a parameter the stream does not carry
    // has the stream ask for the new selection, as soon as the link can.
    void askForSelection();
    // Outer size in twips, as the layouts are made for.
    DisplayLayout currentLayout() const;
    // Buttons and lamp rows; false when the window is too small and the layout stopped.
    bool placeButtonsAndLamps(const DisplayLayout &layout);
    // Called once when the window closes, before the stop command.
    virtual void unloading() {}
    // For a window whose load failed before it was shown: runs the unload as a close would.
    void unloadUnopened();

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void unload();
    void showActiveTest();
    void showDataLog();

    std::array<AutoSizeLabel *, kLampRows> lblOnOff_{};
    std::array<AutoSizeLabel *, kLampRows> lblRegister_{};
    QPushButton *btnActiveTest_ = nullptr;
    QPushButton *btnDataLog_ = nullptr;
    std::vector<std::uint8_t> LampMap;
    LinkHandle<ChainExchange> link_;
    LiveValues *live_;
    const StreamSelection *stream_;
    const GaugeSelections &selections_;
    bool unloaded_ = false;
    bool isOpening_ = false;
};
