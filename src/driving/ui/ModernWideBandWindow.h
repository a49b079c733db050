#pragma once
#include "driving/ui/WideBandStatusTexts.h"
#include "display/DrawingSession.h"
#include "display/ui/ModernGauge.h"

#include <QWidget>

class AutoSizeLabel;
class Graph;
class QLabel;
class WideBandReadings;

// The wide-band window in the anti-aliased look: the classic window's status texts
// and chart around an arc gauge on black.
class ModernWideBandWindow : public QWidget {
    Q_OBJECT
public:
    // Shows `readings` (nothing without them).
    explicit ModernWideBandWindow(QWidget *owner = nullptr, const WideBandReadings *readings = nullptr);
    ~ModernWideBandWindow() override;

    // The window, or nullptr when its drawing session would not start (reported already).
    static QWidget *create(QWidget *owner, const WideBandReadings *readings);

    void WBO2show();
    // The two status texts alone, for a reading that carries no ratio.
    void showStatus();

    bool loaded() const { return loaded_; }
    QWidget *picGauge() const { return picGauge_; }
    QLabel *lblValue() const { return lblValue_; }
    const WideBandStatusTexts &status() const { return status_; }
    Graph *ratioGraph() const { return ratioGraph_; }
    const ModernGauge &gauge() const { return gauge_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void loadSettings();
    void arrangeControls();
    void shutDown();
    void setCaptions();

    const WideBandReadings *readings_;
    DrawingSession session_;
    QWidget *picGauge_ = nullptr;
    QLabel *lblValue_ = nullptr;
    Graph *ratioGraph_ = nullptr;
    WideBandStatusTexts status_{this, 0xFFFFFF};
    ModernGauge gauge_;
    bool loaded_ = false;
};
