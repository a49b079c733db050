#pragma once
#include "common/ui/UnitWorkEnd.h"
#include "link/ChainExchange.h"
#include "link/LinkHandle.h"
#include "tools/MapGrid.h"
#include "tools/MapPresets.h"
#include "tools/MapTraceStates.h"
#include "tools/MemoryReadStates.h"
#include "tools/ui/MapPresetsDialog.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class ChainExchange;
class LiveValues;
class QGroupBox;
class QLabel;
class QPushButton;
class WideBandReadings;

// Reads a 16 x 16 map with its RPM and TP scales from the ECU, one byte per chain,
// shows it colour-graded, then follows live the cell the engine is in.
class MapTraceWindow : public QWidget, public MapTraceView, public UnitWorkWindow {
    Q_OBJECT
public:
    // Commands go to `link`, the engine speed read goes into `live`, the ratio beside the map
    // comes from `wideBand` while `wideBandInUse` says the main window offers the wide-band
    // display; without them the window sends nothing, keeps the speed to itself and shows no ratio.
    explicit MapTraceWindow(QWidget *owner = nullptr, ChainExchange *link = nullptr, LiveValues *live = nullptr,
                            const WideBandReadings *wideBand = nullptr, std::function<bool()> wideBandInUse = {});

    // Starts reading with the stored addresses; called when the address dialog closes.
    void startForm();
    void setAddress();
    void iniMapTrace();
    // MapTraceView
    void openPresets() override;
    void sendComm() override;
    void getMap(const QByteArray &receivedBlock) override;
    void getTraceData(const QByteArray &receivedBlock) override;
    void CommError() override;
    bool open() const override { return !unloaded_; }

    void clearTrace();
    // UnitWorkWindow: the address dialog goes without starting anything; nothing is read again.
    void endUnitWork() override;

    int mapPhase() const { return mapPhase_; }
    int lastCell() const { return lastCell_; }
    QLabel *cell(int index) const { return lblMapCell_.at(std::size_t(index)); }
    QColor cellColour(int index) const;
    QLabel *lblRPM() const { return lblRPM_; }
    QLabel *lblTP() const { return lblTP_; }
    QLabel *lblWBo2() const { return lblWBo2_; }
    QGroupBox *fraWBo2() const { return fraWBo2_; }
    QGroupBox *fraMap() const { return fraMap_; }
    QPushButton *btnClear() const { return btnClear_; }
    MapPresetsDialog *presets() const { return presets_.data(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setCaptions();
    void paintCell(int index, const mapgrid::Rgb &colour);
    void requestAddresses(ReceiveState state);
    ChainExchange *link() const;

    LinkHandle<ChainExchange> link_;
    LiveValues *live_;
    const WideBandReadings *wideBand_ = nullptr;
    std::function<bool()> wideBandInUse_;
    QPointer<MapPresetsDialog> presets_;

    int mapPhase_ = 0;
    int cellIdx_ = 0;
    std::int32_t curAdr_ = 0;
    std::int32_t endAdr_ = 0;
    int lastCell_ = 0;
    bool started_ = false;
    bool unloaded_ = false;
    mappresets::Addresses addresses_{};
    std::array<int, 16> rpmScale_{};
    std::array<int, 16> tpScale_{};
    std::array<int, 256> map_{};

    QGroupBox *fraMap_ = nullptr;
    QLabel *axisRPM_ = nullptr;
    QLabel *axisTP_ = nullptr;
    std::array<QLabel *, mapgrid::kCells> lblMapCell_{};
    QGroupBox *fraRPM_ = nullptr;
    QGroupBox *fraTP_ = nullptr;
    QGroupBox *fraWBo2_ = nullptr;
    QLabel *lblRPM_ = nullptr;
    QLabel *lblTP_ = nullptr;
    QLabel *lblWBo2_ = nullptr;
    QPushButton *btnClear_ = nullptr;
};
