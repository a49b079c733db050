#include "driving/TripComputer.h"

#include "platform/Convert.h"
#include "common/SettingDefaults.h"
#include "common/UnreadableSettings.h"
#include "platform/SettingsStore.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace driving {

namespace {

const QString kTrip = QStringLiteral("Trip");

QLocale plainLocale()
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The mean of two samples as the smaller plus half the difference.
double mean(double previous, double current)
{
    if (double(float(previous)) < current)
        return previous + (current - previous) / 2;
    return current + (previous - current) / 2;
}

// A total as stored: 6 decimals at most, no trailing zeros, "." as the point and ASCII
// digits whatever the locale, so that it reads back under any other.
QString totalText(double value)
{
    QString text = QString::number(convert::roundTo(value, 6), 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

} // namespace

QString fixedText(double value, int decimals)
{
    return plainLocale().toString(convert::roundTo(value, decimals), 'f', decimals);
}

namespace {

// A stored whole number within [low, high], as the Preferences dialog reads it.
template <int low, int high>
std::optional<int> wholeNumber(const QString &text)
{
    const auto v = convert::storedInt16(text);
    if (!v || *v < low || *v > high)
        return std::nullopt;
    return int(*v);
}

// A trip setting that does not read takes its start-up default, the value the Preferences
// dialog then shows, and is told.
int tripNumber(const char *key, std::optional<int> (*convert)(const QString &))
{
    const QString name = QString::fromLatin1(key);
    const int fallback = convert(defaults::defaultText(kTrip, name)).value_or(0);
    return unreadable::readOr(kTrip, name, convert, fallback);
}

} // namespace

void TripComputer::load()
{
    injectorSize = tripNumber("InjSize", &wholeNumber<1, 32767>);
    usGallonUnits = tripNumber("USgallon", &wholeNumber<0, 1>) == 1;
    const auto total = [](const char *key, double &value, bool &readable) {
        const QString text = settings::read(kTrip, QLatin1String(key));
        const auto number = setting_rules::accepts(kTrip, QString::fromLatin1(key), text) ? convert::storedDouble(text)
                                                                                   : std::nullopt;
        // A missing total is an empty trip; one that is there but unreadable (or below 0) counts
        // as 0, as every unreadable value takes its default, and its text stays in the file until
        // Reset saves over it: it may be the user's own record.
        readable = number.has_value() || text.trimmed().isEmpty();
        if (!readable)
            unreadable::note(kTrip, QString::fromLatin1(key), text);
        value = number.value_or(0);
    };
    total("Distance", totalDistance, distanceReadable_);
    total("Fuel", totalFuel, fuelReadable_);
    // The two totals are one trip: when either cannot be read both count from 0, so that no
    // economy is worked out from the fuel of one trip over the distance of another.
    if (totalsUnreadable()) {
        totalDistance = 0;
        totalFuel = 0;
    }
    tripEconomy = totalDistance > 0 ? totalFuel / totalDistance * 100 : 0;
    cylinderCount = 4 + 2 * tripNumber("Cylinder", &wholeNumber<0, 2>);
    unreadable::tellSoon();
}

bool TripComputer::saveTotals() const
{
    bool written = true;
    // Both or neither: the stored pair stays together until the user resets the trip.
    if (!totalsUnreadable()) {
        written = settings::write(kTrip, QStringLiteral("Distance"), totalText(totalDistance));
        written = settings::write(kTrip, QStringLiteral("Fuel"), totalText(totalFuel)) && written;
    }
    return settings::sync() && written;
}

void TripComputer::start(std::uint32_t tickNow)
{
    lastTick_ = tickNow;
    prevSpeed_ = prevRPM_ = prevInjTime_ = 0;
    firstSample_ = true;
    currentKnown_ = false;
}

void TripComputer::sample(double rpm, double speed, double injTime, std::uint32_t tickNow)
{
    // Nothing read yet (no trip frame since the stream started): no sample, and the totals
    // never take a number nobody sent. The time until the first frame counts as a gap.
    if (!std::isfinite(rpm) || !std::isfinite(speed) || !std::isfinite(injTime)) {
        pause(tickNow);
        return;
    }
    // Unsigned difference: right across any number of wraps of the 32-bit counter.
    double dt = double(std::uint32_t(tickNow - lastTick_));
    lastTick_ = tickNow;
    lastDt = dt;
    if (dt > gapLimit()) {
        // The car went on during the gap, but how is not known: count none of it,
        // and average from this sample on as after the first one.
        firstSample_ = true;
        currentKnown_ = false;
        dt = 0;
    } else if (!firstSample_ && dt > 0) {
        // The first interval runs from the window's load and says nothing of the stream.
        blockPeriod = blockPeriod > 0 ? 0.8 * blockPeriod + 0.2 * dt : dt;
    }
    if (firstSample_) {
        avgSpeed = prevSpeed_ = speed;
        avgRPM = prevRPM_ = rpm;
        avgInjTime = prevInjTime_ = injTime;
        firstSample_ = false;
    } else {
        avgSpeed = mean(prevSpeed_, speed);
        prevSpeed_ = speed;
        avgRPM = mean(prevRPM_, rpm);
        prevRPM_ = rpm;
        avgInjTime = mean(prevInjTime_, injTime);
        prevInjTime_ = injTime;
    }
    distanceStep = dt * avgSpeed / 3600000;
    totalDistance += distanceStep;
    fuelStep = double(injectorSize) * avgInjTime * cylinderCount * avgRPM * dt / 120000 / 60000000;
    totalFuel += fuelStep;
    // Two blocks within the same millisecond make no interval: the current economy stays.
    if (dt > 0) {
        currentEconomy = distanceStep > 0 ? fuelStep / distanceStep * 100 : 0;
        standing_ = distanceStep <= 0;
        currentKnown_ = true;
    }
    tripEconomy = totalDistance > 0 ? totalFuel / totalDistance * 100 : 0;
}

void TripComputer::pause(std::uint32_t tickNow)
{
    lastTick_ = tickNow;
    firstSample_ = true;
    currentKnown_ = false;
}

double TripComputer::gapLimit() const { return std::max(kMinGapLimitMs, kGapBlockPeriods * blockPeriod); }

TripComputer::Figures TripComputer::figures(bool mph) const
{
    Figures f;
    if (!currentKnown_) {
        f.currentKnown = false;
        f.currentEconomy = QString();
    }
    if (!mph) {
        f.distance = fixedText(totalDistance, 1);
        f.fuel = fixedText(totalFuel, 2);
        f.tripEconomy = fixedText(tripEconomy, 1);
        if (currentKnown_) {
            f.currentEconomy = fixedText(currentEconomy, 1);
            f.bar = float(convert::roundTo(currentEconomy, 2));
        }
        return f;
    }
    const double gallon = usGallonUnits ? 3.785 : 4.546;
    const double constant = usGallonUnits ? 235.2 : 282.5;
    f.distance = fixedText(totalDistance / 1.609, 1);
    f.fuel = fixedText(totalFuel / gallon, 2);
    // A car standing still has no economy: it shows as in km/h, 0.0 and an empty bar, not the
    // last figure. With distance but no fuel (a fuel cut) the miles per gallon have no bound,
    // and the figure shown before stays.
    if (currentKnown_ && currentEconomy > 0) {
        f.currentEconomy = fixedText(constant / currentEconomy, 1);
        f.bar = float(convert::roundTo(constant / currentEconomy, 2));
    } else if (currentKnown_ && standing_) {
        f.currentEconomy = fixedText(0, 1);
        f.bar = 0;
    }
    if (tripEconomy > 0)
        f.tripEconomy = fixedText(constant / tripEconomy, 1);
    else if (totalDistance <= 0)
        f.tripEconomy = fixedText(0, 1);
    return f;
}

void TripComputer::reset()
{
    totalDistance = 0;
    totalFuel = 0;
    // The user chose to start again: the unreadable totals may now be replaced.
    distanceReadable_ = true;
    fuelReadable_ = true;
}

} // namespace driving
