#pragma once
#include "driving/ui/WideBandStatusTexts.h"
#include "display/GaugeColours.h"
#include "display/ui/SpeedometerGauge.h"

#include <QString>
#include <QWidget>
#include <optional>

class AutoSizeLabel;
class Graph;
class LineShape;
class PictureBox;
class WideBandReadings;

// The decoding of the wide-band controller's status codes, shared by both windows.
namespace wbo2 {

struct StatusChange {
    bool visible = false;
    std::optional<QString> text; // nothing: the text stays as it is
};

// A code of 32 or more shows its heading; so do the Innovate controller's
// statuses ("O2" to "INVALID", 6 to 15), whose texts read as nothing without it.
inline bool headingShown(float code, bool controller) { return code >= 32 || (controller && code >= 6 && code <= 15); }
// Drops the 128, 64 and 32 bits in turn (0 to 255 reduce to the code modulo 32).
float reduce(float code);
// What a reduced controller or heater code does to its text; nothing for a code without a row.
std::optional<StatusChange> widebandStatus(float reduced);
std::optional<StatusChange> heaterStatus(float reduced);
// Heading and text of one status pair from a cell of the wide-band values.
void showStatus(float code, AutoSizeLabel *heading, AutoSizeLabel *text,
                std::optional<StatusChange> (*table)(float));

// The chart of both windows: 5 to 30 over 80 readings, one green line.
void setupGraph(Graph *graph);
void setupDataset(Graph *graph);
// One reading onto the chart, drawn once.
void addReading(Graph *graph, float afr);

// Layout measures of a window's outer size in twips: q a quarter of the width, t half the height.
struct Measures {
    int q = 0;
    std::int16_t t = 0;
};
std::optional<Measures> measures(double outerWidth, double outerHeight);
// The measures of `window`'s outer size; none while it is minimised or too small to lay out.
std::optional<Measures> windowMeasures(const QWidget &window);

} // namespace wbo2

// The wide-band window with the classic needle gauge, the controller and heater
// status texts and a rolling chart of the last 80 readings. The links call
// WBO2show for every reading while it is open and visible.
class WideBandWindow : public QWidget {
    Q_OBJECT
public:
    // Shows `readings` (nothing without them).
    explicit WideBandWindow(QWidget *owner = nullptr, const WideBandReadings *readings = nullptr);

    void WBO2show();
    // The two status texts alone, for a reading that carries no ratio.
    void showStatus();
    void getColours();

    PictureBox *picGauge() const { return picGauge_; }
    LineShape *needle() const { return needle_; }
    AutoSizeLabel *lblName() const { return lblName_; }
    AutoSizeLabel *lblMax() const { return lblMax_; }
    AutoSizeLabel *lblValue() const { return lblValue_; }
    const WideBandStatusTexts &status() const { return status_; }
    Graph *ratioGraph() const { return ratioGraph_; }
    const SpeedometerGauge &gauge() const { return gauge_; }
    const GaugeColours &colours() const { return colours_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void loadSettings();
    void arrangeControls();
    void setCaptions();

    const WideBandReadings *readings_;
    PictureBox *picGauge_ = nullptr;
    LineShape *needle_ = nullptr;
    AutoSizeLabel *lblName_ = nullptr;
    AutoSizeLabel *lblMax_ = nullptr;
    AutoSizeLabel *lblValue_ = nullptr;
    Graph *ratioGraph_ = nullptr;
    WideBandStatusTexts status_{this};
    SpeedometerGauge gauge_;
    GaugeColours colours_;
};
