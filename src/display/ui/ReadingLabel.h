#pragma once
#include "common/ui/PlainLabel.h"
#include "display/ui/GlyphImages.h"

// The reading of an anti-aliased gauge: a plain label whose large text, centred, is drawn
// from kept glyph images with the very pixels QLabel draws, rather than filled anew on
// every paint. Anything else (a frame, margins, another alignment, text that does not fit)
// is drawn by QLabel itself.
class ReadingLabel : public PlainLabel {
public:
    using PlainLabel::PlainLabel;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The glyphs of the text on one line from (0, 0), as QLabel's drawing lays them out.
    void layOut();
    bool drawKept();

    QString laidOutText_;
    QFont laidOutFont_;
    bool laidOut_ = false;
    GlyphImages::Line line_;
    GlyphImages kept_;
};
