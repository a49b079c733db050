#include "link/NoData.h"

#include "lang/Texts.h"

namespace nodata {

Cause cause(bool stalled, bool lineLost, bool framed)
{
    if (lineLost)
        return framed ? Cause::LineLost : Cause::LostBeforeData;
    if (!stalled)
        return Cause::None;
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
    }
    return QString();
}

QString keptValuesNotice(Cause cause)
{
    const bool shown = cause == Cause::Stopped || cause == Cause::LineLost;
    return notice(cause, langText(shown ? texts::StreamValuesOld : texts::StreamNoValues));
}

QString notice(Cause cause, const QString &consequence)
{
    if (cause == Cause::None)
        return QString();
    return causeText(cause) + QStringLiteral(": ") + consequence + QLatin1Char('.');
}

} // namespace nodata
