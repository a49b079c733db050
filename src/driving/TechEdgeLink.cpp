#include "driving/TechEdgeLink.h"

#include "platform/Convert.h"
#include "common/ProgramTitle.h"
#include "params/WideBandReadings.h"
#include "common/UnreadableSettings.h"
#include "lang/Texts.h"
#include "link/MainView.h"
#include "link/PortOpenFailure.h"
#include "platform/SettingsStore.h"

namespace {

constexpr char kSync1 = char(0x5A);
constexpr char kSync2 = char(0xA5);
constexpr int kLastSyncOffset = 28;
constexpr int kStatusOffset = 25;
constexpr int kHeaterOffset = 26;

// Offset of the "> " prompt within the first four bytes of the block or of a line in it, or -1.
// A reply starts the block after the flush, but the tail of the controller's earlier output
// (the reset reply, or frames still in flight when Connect was pressed again) can reach the
// port after the flush and arrive joined to the reply; the reply then starts after a line end.
int promptAt(const QByteArray &receivedBlock)
{
    const auto promptWithin = [&receivedBlock](int lineStart) {
        for (int p = lineStart; p <= lineStart + 3 && p + 1 < receivedBlock.size(); ++p)
            if (receivedBlock[p] == '>' && receivedBlock[p + 1] == ' ')
                return p;
        return -1;
    };
    if (const int p = promptWithin(0); p >= 0)
        return p;
    for (int i = 0; i < receivedBlock.size(); ++i)
        if (receivedBlock[i] == '\r' || receivedBlock[i] == '\n')
            if (const int p = promptWithin(i + 1); p >= 0)
                return p;
    return -1;
}

// Offset of the prompt of a reply whose four characters after it have arrived, or -1.
int replyAt(const QByteArray &receivedBlock)
{
    const int p = promptAt(receivedBlock);
    return p >= 0 && p + 5 < receivedBlock.size() ? p : -1;
}

} // namespace

namespace wideband {

float afrFromLambdaWord(std::int16_t word)
{
    const float v = float(word) / 8192.0f * 5.0f;
    const double x = v;
    const double lambda = x <= 2.5 ? ((0.033283 * x - 0.097899) * x + 0.277658) * x + 0.397526
                                   : ((0.707071 * x - 4.88355) * x + 11.891674) * x - 9.255221;
    return float(convert::roundTo(double(float(lambda * 14.7)), 2));
}

bool statusCarriesRatio(std::uint8_t status)
{
    // The windows read the low five bits; the bits above them flag the status heading.
    const int code = status % 32;
    // "Wideband Cold" and the conditions from calibration to an invalid input: warming up,
    // calibrating or failing, the sensor measures nothing. The others (running, sensing,
    // configuration, codes the windows do not name) leave the reading as it is.
    return code != 2 && (code < 7 || code > 15);
}

std::optional<Reading> decodeFrame(const QByteArray &receivedBlock)
{
    // Where the block holds the next frame's start, it must be a sync pair too.
    const auto nextSyncAgrees = [&receivedBlock](int i) {
        const int next = i + kTechEdgeFrameLength;
        return (next >= receivedBlock.size() || receivedBlock[next] == kSync1)
               && (next + 1 >= receivedBlock.size() || receivedBlock[next + 1] == kSync2);
    };
    int p = -1;
    for (int i = 0; i <= kLastSyncOffset && i + 1 < receivedBlock.size(); ++i)
        if (receivedBlock[i] == kSync1 && receivedBlock[i + 1] == kSync2 && nextSyncAgrees(i)) {
            p = i;
            break;
        }
    // A short block (never at the frame threshold, but a port may deliver one) has no frame.
    if (p < 0 || p + kHeaterOffset >= receivedBlock.size())
        return std::nullopt;
    const auto high = std::uint8_t(receivedBlock[p + 7]);
    const auto low = std::uint8_t(receivedBlock[p + 8]);
    if (high >= 0x80)
        return std::nullopt; // outside the signed word: not a reading
    Reading r;
    const int word = high * 256 + low;
    r.status = std::uint8_t(receivedBlock[p + kStatusOffset]);
    r.heater = std::uint8_t(receivedBlock[p + kHeaterOffset]);
    if (word < kLambdaWordLimit && statusCarriesRatio(r.status))
        r.afr = afrFromLambdaWord(std::int16_t(word));
    return r;
}

} // namespace wideband

TechEdgeLink::TechEdgeLink(WideBandView &view, WideBandReadings &readings, QObject *parent)
    : QObject(parent), view_(view), readings_(readings)
{
    connect(&port_, &CommPort::received, this, &TechEdgeLink::onWideBandPortReceive);
    setupPause_.setSingleShot(true);
    setupPause_.setInterval(kSetupPauseMs);
    connect(&setupPause_, &QTimer::timeout, this, &TechEdgeLink::sendSetup);
    silence_.setSingleShot(true);
    silence_.setInterval(kSilenceMs);
    connect(&silence_, &QTimer::timeout, this, &TechEdgeLink::streamFellSilent);
}

void TechEdgeLink::showOpenFailure(const CommPort::OpenResult &result)
{
    emit notice({portOpenFailureText(result, port_.portNumber()), programTitle(), msgbox::Icon::None});
}

bool TechEdgeLink::openPort2()
{
    closeWideBandPort();
    // A port number that does not read is taken as its default, as every other setting is, and
    // the user is told once which value was not read.
    const std::int16_t number =
        unreadable::readOr(QStringLiteral("WBO2"), QStringLiteral("ComPort"), &convert::toInt16, std::int16_t(0));
    unreadable::tellSoon();
    port_.setPortNumber(number);
    port_.setSettings(QStringLiteral("19200,N,8,1"));
    if (const CommPort::OpenResult result = port_.open(); !result.opened()) {
        showOpenFailure(result);
        return false;
    }
    return true;
}

void TechEdgeLink::closeWideBandPort()
{
    // A pause cut short by a close or a new Connect sends no set-up into it.
    setupPause_.stop();
    // A closed port is not a silent controller: Connect starts the watch afresh.
    silence_.stop();
    if (silent_) {
        silent_ = false;
        view_.showControllerSilent(false);
    }
    if (port_.isOpen())
        port_.close();
}

void TechEdgeLink::connectController()
{
    // A port that did not open sends nothing; the state stays as it was.
    if (!openPort2())
        return;
    send(AwaitReset, false, "tf");
}

void TechEdgeLink::send(std::int16_t next, bool flush, const char *command)
{
    wideBandState = next;
    unfinishedReply_.clear();
    // Drops what has arrived by taking it: a device-level flush can leave the port's
    // pending read with nothing, which the serial layer takes for a line failure.
    if (flush)
        port_.readAll();
    port_.setReadThreshold(10);
    port_.write(QByteArray(command) + '\r');
    // The dialogue waits for the controller as long as it likes, but the user hears once that
    // it does not answer.
    silence_.start();
}

void TechEdgeLink::onWideBandPortReceive()
{
    handleBlock(port_.readAll());
}

void TechEdgeLink::streamFellSilent()
{
    if (inDialogue()) {
        emit notice({langText(texts::WbControllerNoAnswer), programTitle(), msgbox::Icon::None});
        return;
    }
    if (wideBandState != Streaming || silent_)
        return;
    // A time-out of our own: the ratio shown would be taken for the engine's present one.
    silent_ = true;
    wideband::showSilent(view_, readings_);
}

void TechEdgeLink::sendSetup()
{
    send(AwaitSetup, true, "s03e1");
    stepProgress();
}

bool TechEdgeLink::inDialogue() const
{
    switch (wideBandState) {
    case AwaitReset:
    case AwaitVersion:
    case PauseBeforeSetup:
    case AwaitSetup:
    case AwaitSetup2:
    case AwaitW:
    case AwaitStream:
        return true;
    default:
        return false;
    }
}

void TechEdgeLink::handleBlock(const QByteArray &receivedBlock)
{
    const std::int16_t state = wideBandState;
    // A reply cut short by the threshold (its prompt, or the characters after it, still to come)
    // is joined to the next block rather than dropped with it.
    const bool awaitsPrompt = state == AwaitVersion || state == AwaitSetup;
    const QByteArray reply = awaitsPrompt ? unfinishedReply_ + receivedBlock : QByteArray();
    const int p = awaitsPrompt ? replyAt(reply) : -1;
    if (awaitsPrompt) {
        unfinishedReply_ = p < 0 && reply.size() <= kLongestReply ? reply : QByteArray();
        // The rest of a reply can be shorter than the threshold: each byte of it is taken.
        if (!unfinishedReply_.isEmpty())
            port_.setReadThreshold(1);
    }
    // The controller answered: the watch for a silent one waits for the next command. A block
    // without the reply is no answer: the watch goes on, so a dialogue that stays stuck is told
    // rather than left waiting without a word.
    if (state != Streaming && (!awaitsPrompt || p >= 0))
        silence_.stop();
    switch (state) {
    case AwaitReset:
        send(AwaitVersion, true, "v");
        break;
    case AwaitVersion: {
        if (p < 0)
            break;
        if (view_.romVersion() == kNoPartNumber)
            view_.setRomVersion(QString());
        view_.setRomVersion(view_.romVersion() + QString::fromLatin1(reply.mid(p + 2, 4)));
        // A second version reply during the pause is dropped with everything else that arrives:
        // one set-up per Connect. The pause's end sends it and steps the indicator.
        wideBandState = PauseBeforeSetup;
        setupPause_.start();
        return;
    }
    case PauseBeforeSetup:
        return;
    case AwaitSetup: {
        if (p < 0)
            break;
        if (reply[p + 4] == 'E' && reply[p + 5] == '1') {
            send(AwaitSetup2, false, "s0406");
        } else {
            // Told once: a controller that repeats its prompt gets no second box. Nothing more is sent.
            wideBandState = SetupRefused;
            emit notice({langText(texts::WbVersionNotCompatible) + QLatin1Char(' ') +
                             QString::fromLatin1(reply.mid(p + 2, 4)),
                         programShortTitle(), msgbox::Icon::Exclamation});
        }
        break;
    }
    case AwaitSetup2:
        send(AwaitW, false, "w");
        break;
    case AwaitW:
        send(AwaitStream, false, "t1");
        break;
    case AwaitStream: {
        // A damaged colour setting leaves the label as Connect set it.
        if (const auto back = convert::toInt32(unreadable::checkedText(QStringLiteral("Display"), QStringLiteral("GaugeBack"))))
            view_.setAfrBackColor(*back);
        port_.setReadThreshold(kFrameThreshold);
        wideBandState = Streaming;
        silence_.start();
        return; // the stream's start does not step the indicator
    }
    case Streaming:
        silence_.start();
        if (silent_) {
            silent_ = false;
            view_.showControllerSilent(false);
        }
        getWBO2Frame(receivedBlock);
        break;
    default:
        return;
    }
    stepProgress();
}

void TechEdgeLink::getWBO2Frame(const QByteArray &receivedBlock)
{
    const auto reading = wideband::decodeFrame(receivedBlock);
    if (!reading)
        return;
    readings_.setValue(WideBandReadings::kStatus, reading->status);
    readings_.setValue(WideBandReadings::kHeater, reading->heater);
    // The frame shows the controller is there: its status can be looked at in the window.
    if (!view_.afrButtonEnabled())
        view_.setAfrButtonEnabled(true);
    if (!reading->afr) {
        // The controller's status, without a ratio: the label, gauge, chart, map and log
        // show none rather than the last one, as for the other maker's status samples.
        wideband::showNoRatio(view_, readings_);
        view_.refreshStatus();
        return;
    }
    readings_.setValue(WideBandReadings::kRatio, *reading->afr);
    readings_.setCurrent(true);
    view_.setAfrForeColor(wideband::afrColour(*reading->afr));
    view_.setAfrText(wideband::fixedCaption(*reading->afr));
    view_.refreshWindows();
}

void TechEdgeLink::stepProgress()
{
    progCount2_ += 5;
    if (progCount2_ > 100)
        progCount2_ = 0;
    view_.setProgress2(progCount2_);
}
