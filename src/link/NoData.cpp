/*
 * Turns four facts about a live stream into one cause, and the cause into the sentence a window
 * shows. Both notices put the cause's text before what it means for the window, and None gives an
 * empty string throughout.
 */
#include "link/NoData.h"

#include "lang/Texts.h"

namespace nodata {

Cause cause(bool stalled, bool lineLost, bool framed, bool unreadable)
{
    // A lost line outranks a stall, and unreadable counts only while stalled: unreadable alone
    // gives None.
    if (lineLost)
        return framed ? Cause::LineLost : Cause::LostBeforeData;
    if (!stalled)
        return Cause::None;
    if (unreadable)
        return framed ? Cause::Unreadable : Cause::UnreadableBeforeData;
    return framed ? Cause::Stopped : Cause::NothingYet;
}

QString causeText(Cause cause)
{
    switch (cause) {
    case Cause::None:
        break;
    case Cause::NothingYet:
        return langText(texts::StreamNothingYet);
    case Cause::Stopped:
        return langText(texts::StreamStalled);
    case Cause::LineLost:
        return langText(texts::StreamLineLost);
    case Cause::LostBeforeData:
        return langText(texts::StreamLostBeforeData);
    case Cause::Unreadable:
    case Cause::UnreadableBeforeData:
        return langText(texts::StreamUnreadable);
    }
    return QString();
}

QString keptValuesNotice(Cause cause)
{
    // These three causes imply that a frame came earlier, so there are old values to speak of.
    const bool shown = cause == Cause::Stopped || cause == Cause::LineLost || cause == Cause::Unreadable;
    return notice(cause, langText(shown ? texts::StreamValuesOld : texts::StreamNoValues));
}

QString notice(Cause cause, const QString &consequence)
{
    if (cause == Cause::None)
        return QString();
    return causeText(cause) + QStringLiteral(": ") + consequence + QLatin1Char('.');
}

} // namespace nodata
