#include "driving/InnovateLink.h"

#include "platform/Convert.h"
#include "common/ProgramTitle.h"
#include "params/WideBandReadings.h"
#include "lang/Texts.h"
#include "platform/SettingsStore.h"

#include <limits>
#include <utility>

namespace {

constexpr int kLambdaInput = 1;
constexpr float kNotLambdaStatus = 15;

} // namespace

InnovateLink::InnovateLink(WideBandControl &mts, WideBandView &view, WideBandReadings &readings,
                           std::function<void()> stepProgress, Tell tell)
    : mts_(mts), view_(view), readings_(readings), stepProgress_(std::move(stepProgress)), tell_(std::move(tell))
{
    WideBandControl::Events events;
    events.connectResult = [this](std::int32_t result) { MTS1_ConnectResult(result); };
    events.timeout = [this] { MTS1_Timeout(); };
    events.sampleReady = [this] { MTS1_SampleReady(); };
    mts_.setEvents(std::move(events));
}

void InnovateLink::connectController()
{
    const auto tell = [this](const QString &text) { tell_({text, programTitle(), msgbox::Icon::None}); };
    // A new connection is watched afresh.
    if (std::exchange(silent_, false))
        view_.showControllerSilent(false);
    const int count = mts_.portCount();
    if (count <= 0) {
        tell(langText(texts::NoMtsPorts));
        return;
    }
    const QString wanted = settings::read(QStringLiteral("WBO2"), QStringLiteral("PortName"));
    for (int i = 0; i < count; ++i) {
        mts_.setCurrentPort(i);
        if (mts_.portName() == wanted) {
            mts_.connectPort();
            return;
        }
    }
    tell(langText(texts::MtsPortNotAvailable));
}

void InnovateLink::MTS1_ConnectResult(std::int32_t result)
{
    const auto tell = [this](const QString &text) { tell_({text, programTitle(), msgbox::Icon::None}); };
    if (result == 0) {
        findMTSLambda();
        mts_.startData();
    } else if (result == -1) {
        tell(langText(texts::NoMtsData));
    } else {
        tell(langText(texts::MtsConnectError) + QString::number(result));
    }
}

void InnovateLink::MTS1_Timeout()
{
    tell_({langText(texts::MtsConnectionTimeout) +
               QStringLiteral(". The Innovate controller sent nothing: check that it is switched on, that its cable is "
                              "plugged in and that Settings > Communication names its port, then press Connect again."),
           programTitle(), msgbox::Icon::None});
    if (silent_)
        return;
    // The last ratio is no longer the engine's: the label and the windows say the controller stopped.
    silent_ = true;
    wideband::showSilent(view_, readings_);
}

void InnovateLink::findMTSLambda()
{
    // Afresh on every connection: the chain may have changed since the last one.
    // Every input: in a long chain lambda may come ninth or later.
    mtsChannel = 0;
    const int n = mts_.inputCount();
    for (int i = 0; i < n; ++i) {
        mts_.setCurrentInput(i);
        if (mts_.inputType() == kLambdaInput) {
            mtsChannel = i;
            return;
        }
    }
}

void InnovateLink::MTS1_SampleReady()
{
    if (std::exchange(silent_, false))
        view_.showControllerSilent(false);
    if (mtsChannel < 0 || mtsChannel >= mts_.inputCount()) {
        // The chain has no such input (now): nothing to read there, as for an input that is not lambda.
        readings_.setValue(WideBandReadings::kStatus, kNotLambdaStatus);
        wideband::showNoRatio(view_, readings_);
        view_.refreshStatus();
        stepProgress_();
        return;
    }
    mts_.setCurrentInput(mtsChannel);
    const std::int32_t sample = mts_.inputSample();
    if (sample < std::numeric_limits<std::int16_t>::min() || sample > std::numeric_limits<std::int16_t>::max()) {
        // Not a sample the controller can send: skip it rather than show nonsense.
        stepProgress_();
        return;
    }
    const auto s = std::int16_t(sample);
    if (mts_.inputType() == kLambdaInput) {
        const int function = mts_.inputFunction();
        // Only function 0 carries lambda; 1 is the free-air O2 level, a status like the others.
        if (function == 0) {
            const double x = (s / 1000.0 + 0.5) * double(mts_.inputAfrMultiplier());
            const float ratio = float(convert::roundTo(x, 2));
            readings_.setValue(WideBandReadings::kRatio, ratio);
            view_.setAfrForeColor(wideband::afrColour(ratio));
            view_.setAfrText(convert::generalText(ratio));
            readings_.setValue(WideBandReadings::kStatus, 0);
            readings_.setCurrent(true);
            if (!view_.afrButtonEnabled())
                view_.setAfrButtonEnabled(true);
            view_.refreshWindows();
            stepProgress_();
            return;
        }
        readings_.setValue(WideBandReadings::kStatus, float(std::int64_t(function) + 5));
    } else {
        readings_.setValue(WideBandReadings::kStatus, kNotLambdaStatus);
    }
    // A status (calibration, warm-up, error) carries no ratio: the windows show
    // the status, and no gauge, chart, map or log takes the last ratio for a new one.
    wideband::showNoRatio(view_, readings_);
    view_.refreshStatus();
    stepProgress_();
}
