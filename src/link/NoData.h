#pragma once
#include <QString>

// Why a live window gets no data from the unit, and how it says so.
namespace nodata {

enum class Cause {
    None,           // data comes
    NothingYet,     // the stream runs, but no frame has come since it was asked for
    Stopped,        // frames came, then none for a while
    LineLost,       // the line was lost after frames came
    LostBeforeData, // the line was lost before any frame came
    // The stream runs, but starting it afresh brought no frame the line proves: after frames
    // came, or before any came.
    Unreadable,
    UnreadableBeforeData,
};

// `stalled`: the stream brings no frames; `lineLost`: the line to the units is gone;
// `framed`: a frame of the stream came before; `unreadable`: the link gave up starting the
// stream afresh without a frame.
Cause cause(bool stalled, bool lineLost, bool framed, bool unreadable = false);
// The cause alone, as the start of a notice ("No data from the unit for 2 seconds").
QString causeText(Cause cause);
// The notice of a window that keeps showing what came last (a display, a log): the cause and
// whether the values shown are old or none came; empty for None.
QString keptValuesNotice(Cause cause);
// The cause followed by what it means for the window (`consequence`); empty for None.
QString notice(Cause cause, const QString &consequence);

} // namespace nodata

// A live window that shows for itself what a lack of data means to it: the main window tells
// it the cause, and None once data comes again.
class NoDataView {
public:
    virtual ~NoDataView() = default;
    virtual void showNoData(nodata::Cause cause) = 0;
};
