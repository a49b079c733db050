/*
 * Shows the wide-band tab without a ratio, and formats ratios for it.
 */
#include "driving/WideBandView.h"

#include "platform/Convert.h"
#include "params/WideBandReadings.h"

#include <QLocale>
#include <cmath>

namespace wideband {

void showNoRatio(WideBandView &view, WideBandReadings &readings)
{
    readings.setCurrent(false);
    view.setAfrText(kNoRatio);
}

void showSilent(WideBandView &view, WideBandReadings &readings)
{
    showNoRatio(view, readings);
    view.refreshStatus();
    view.showControllerSilent(true);
}

QString fixedCaption(float afr)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Rounding comes before the sign test, so -0.001 shows as 00.00 without a sign.
    const double value = convert::roundTo(double(afr), 2);
    QString text = locale.toString(std::abs(value), 'f', 2);
    const int point = text.indexOf(locale.decimalPoint());
    // A separator at index 1 means one integer digit: 9.5 becomes 09.50, and -9.5 becomes -09.50
    // because the sign is added last.
    if (point == 1)
        text.prepend(locale.zeroDigit());
    if (value < 0)
        text.prepend(locale.negativeSign());
    return text;
}

} // namespace wideband
