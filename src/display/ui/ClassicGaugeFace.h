#pragma once

class AutoSizeLabel;
class LineShape;
class PictureBox;
class QWidget;
struct GaugeColours;

// The widgets of one classic needle gauge: the face with its needle, and the reading, peak and
// name labels on it (no text until the gauge shows one).
struct ClassicGaugeFace {
    PictureBox *picture = nullptr;
    LineShape *needle = nullptr;
    AutoSizeLabel *value = nullptr;
    AutoSizeLabel *max = nullptr;
    AutoSizeLabel *name = nullptr;

    // Makes them, the face a child of `parent`.
    static ClassicGaugeFace make(QWidget *parent);
    // The colours of the gauge settings.
    void paint(const GaugeColours &colours) const;
};
