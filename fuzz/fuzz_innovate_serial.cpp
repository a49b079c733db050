// The Innovate chain's stream as the serial control receives it from a real
// (pseudo-)terminal, in pieces (first byte of each piece: its length), and the packets'
// hand-over to the link: connected at the first packet, then one sample event per packet.
// Beyond "no crash": what the link is handed, packet by packet, is what one packet reader
// finds in the whole stream at once, and the pieces cut apart give the same packets.
#include "FuzzSupport.h"

#include "driving/InnovatePackets.h"
#include "driving/InnovateSerialControl.h"

#include <cstdlib>
#include <vector>

namespace {

struct Input {
    int type, function, sample;
    float multiplier;
    bool operator==(const Input &) const = default;
};
using Sample = std::vector<Input>;

Sample fromPacket(const mts::Packet &packet)
{
    Sample s;
    for (const mts::Channel &c : packet.channels)
        s.push_back({c.kind == mts::ChannelKind::Lambda ? InnovateSerialControl::kLambdaInput
                                                         : InnovateSerialControl::kAuxInput,
                     c.function, c.value, float(c.afrMultiplier) / 10.0f});
    return s;
}

Sample fromControl(InnovateSerialControl &control)
{
    Sample s;
    for (int i = 0; i < control.inputCount(); ++i) {
        control.setCurrentInput(i);
        s.push_back({control.inputType(), control.inputFunction(), control.inputSample(),
                     control.inputAfrMultiplier()});
    }
    return s;
}

std::unique_ptr<fuzz::Pty> g_pty;
// One control for the run: listing the machine's ports is slow, connecting is not.
std::unique_ptr<InnovateSerialControl> g_control;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    fuzz::initialise(*argv);
    g_pty = std::make_unique<fuzz::Pty>();
    if (!g_pty->ready())
        return 0;
    g_pty->nameAsPort(1);
    g_control = std::make_unique<InnovateSerialControl>();
    const int count = g_control->portCount();
    for (int i = 0; i < count; ++i) {
        g_control->setCurrentPort(i);
        if (g_control->portName() == g_pty->path())
            break;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (!g_pty->ready())
        return 0;
    // The pieces as they will reach the control, and the whole stream.
    std::vector<QByteArray> pieces;
    QByteArray whole;
    for (fuzz::Reader in(data, size); !in.atEnd();) {
        pieces.push_back(in.block(std::size_t(in.byte() % 64) + 1));
        whole += pieces.back();
    }
    mts::PacketReader oneGo;
    std::vector<Sample> expected;
    for (const mts::Packet &p : oneGo.feed(whole))
        expected.push_back(fromPacket(p));
    mts::PacketReader piecewise;
    std::vector<Sample> cut;
    for (const QByteArray &piece : pieces)
        for (const mts::Packet &p : piecewise.feed(piece))
            cut.push_back(fromPacket(p));
    if (cut != expected)
        std::abort();

    InnovateSerialControl &control = *g_control;
    std::vector<Sample> handed;
    int connected = 0;
    bool broken = false;
    control.setEvents({[&](std::int32_t result) {
                           if (result != 0) {
                               broken = true;
                               return;
                           }
                           ++connected;
                           handed.push_back(fromControl(control));
                           control.startData();
                       },
                       [&] { broken = true; }, [&] { handed.push_back(fromControl(control)); }});
    if (control.portName() != g_pty->path() || !control.connectPort())
        std::abort();
    fuzz::Pty::pump();
    for (const QByteArray &piece : pieces)
        g_pty->send(piece);
    fuzz::Pty::pump();
    // A quiet second on a slow machine closes the connection: then nothing is compared.
    if (!broken && control.isOpen()) {
        if (connected != (expected.empty() ? 0 : 1) || handed != expected)
            std::abort();
    }
    control.disconnectPort();
    control.setEvents({});
    g_pty->drain();
    return 0;
}
