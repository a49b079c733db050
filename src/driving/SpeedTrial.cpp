#include "driving/SpeedTrial.h"

#include "platform/Convert.h"

#include "common/SettingRules.h"

namespace driving {

namespace {

// Unsigned difference of two tick readings: right across the counter's wrap.
double secondsBetween(std::uint32_t start, std::uint32_t end)
{
    return convert::roundTo(double(std::uint32_t(end - start)) / 1000.0, 2);
}

} // namespace

std::vector<SpeedTrial::Finished> SpeedTrial::check(float speed, const std::array<bool, OptionCount> &ticked,
                                                    std::uint32_t tickNow)
{
    std::vector<Finished> done;
    // Runs that cannot be timed end at once, without a time and with the reason.
    auto noTime = [&](Option option, Slot endSlot, NoTime why) {
        if (!ticked[option] || trialTimes[endSlot])
            return;
        trialTimes[endSlot] = tickNow;
        done.push_back({option, 0.0, why});
    };
    if (!firstSpeedSeen_) {
        firstSpeedSeen_ = true;
        if (speed > 0) {
            noTime(ZeroTo60, End60, NoTime::AlreadyMoving);
            noTime(ZeroTo100, End100, NoTime::AlreadyMoving);
            noTime(ZeroToCustom, EndCustom, NoTime::AlreadyMoving);
        }
        if (speed >= 50.0f)
            noTime(FiftyTo100, End50to100, NoTime::AlreadyMoving);
        if (!(customStopSpeed > customStartSpeed))
            noTime(CustomRange, EndRange, NoTime::StopNotAboveStart);
        else if (speed > 0 && speed >= customStartSpeed)
            noTime(CustomRange, EndRange, NoTime::AlreadyMoving);
    }
    if (!trialTimes[ClockStart] && speed > 0)
        trialTimes[ClockStart] = tickNow;

    // A run ends only once its start has been taken, so a stop speed at or below the
    // start speed (or a custom speed of 0) cannot end a run before it began.
    auto run = [&](Option option, Slot startSlot, Slot endSlot, float endSpeed) {
        if (!ticked[option] || trialTimes[endSlot] || !trialTimes[startSlot] || !(speed >= endSpeed))
            return;
        trialTimes[endSlot] = tickNow;
        done.push_back({option, secondsBetween(*trialTimes[startSlot], tickNow)});
    };
    run(ZeroTo60, ClockStart, End60, 60.0f);
    run(ZeroTo100, ClockStart, End100, 100.0f);
    if (ticked[FiftyTo100] && !trialTimes[End50to100] && !trialTimes[Start50] && speed >= 50.0f)
        trialTimes[Start50] = tickNow;
    run(FiftyTo100, Start50, End50to100, 100.0f);
    run(ZeroToCustom, ClockStart, EndCustom, customSpeed);
    if (ticked[CustomRange] && !trialTimes[EndRange] && !trialTimes[StartRange] && speed >= customStartSpeed)
        trialTimes[StartRange] = tickNow;
    run(CustomRange, StartRange, EndRange, customStopSpeed);
    return done;
}

bool SpeedTrial::validSpeedText(const QString &text)
{
    // The three custom speeds share one rule: the one their stored values are read by.
    return setting_rules::accepts(u"Trial", u"customSpd", text);
}

QString SpeedTrial::resultText(double seconds)
{
    return convert::generalText(convert::roundTo(seconds, 2));
}

} // namespace driving
