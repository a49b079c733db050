// The gauges set up from a parameter's values as the catalogue, a settings file or a
// log's columns give them (minimum, maximum, warning value, divisions, decimals, alert),
// then a few readings: the classic needle gauge and the anti-aliased arc gauge.
#include "FuzzSupport.h"

#include "display/DrawingSession.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/LineShape.h"
#include "display/ui/ModernGauge.h"
#include "display/ui/PictureBox.h"
#include "display/ui/SpeedometerGauge.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QLabel>
#include <cstring>

namespace {

struct Classic {
    PictureBox pic;
    LineShape *needle = pic.addLine();
    AutoSizeLabel *peak = new AutoSizeLabel(QStringLiteral("0"), &pic);
    AutoSizeLabel *value = new AutoSizeLabel(QStringLiteral("0"), &pic);
    AutoSizeLabel *name = new AutoSizeLabel(QStringLiteral("Engine Speed"), &pic);
    SpeedometerGauge gauge;
};

struct Modern {
    QWidget pic;
    QLabel *label = new QLabel(QStringLiteral("0"), &pic);
    ModernGauge gauge;
};

Classic *g_classic = nullptr;
Modern *g_modern = nullptr;
DrawingSession *g_session = nullptr;

float readingFrom(fuzz::Reader &in)
{
    const std::uint32_t bits = std::uint32_t(in.int32());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(fuzz::argCount(), fuzz::arguments(*argv));
    fuzz::initialise(*argv);
    for (const char *key : {"GaugeBack", "GaugeCircle", "GaugeTicker", "GaugeSubTicker", "GaugeWarnTicker"})
        settings::write(QStringLiteral("Display"), QLatin1String(key), QStringLiteral("65280"));
    g_session = new DrawingSession;
    g_session->start();
    g_classic = new Classic;
    g_modern = new Modern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Reader in(data, size);
    const std::int32_t min = in.int32(), max = in.int32(), warn = in.int32();
    const std::int32_t ticker = in.int32(), subTicker = in.int32();
    const std::int16_t decimals = std::int16_t(std::int8_t(in.byte()));
    const std::uint8_t flags = in.byte();
    // Sizes of the picture boxes a window lays out, from tiny to large.
    const int width = 1 + in.byte() * 2, height = 1 + in.byte() * 2;

    Classic &c = *g_classic;
    c.pic.resize(width, height);
    c.peak->setText(QStringLiteral("0"));
    c.gauge.configure(&c.pic, c.needle, c.peak, c.value, c.name, min, max, warn, ticker, subTicker, decimals, flags & 1);

    Modern &m = *g_modern;
    m.pic.resize(width, height);
    m.gauge.configure(&m.pic, m.label, QStringLiteral("Engine Speed"), min, max, warn, std::uint8_t(decimals), flags & 2);
    m.gauge.drawGauge(0xFF000000);

    for (int n = 0; n < 4 && !in.atEnd(); ++n) {
        const float v = readingFrom(in);
        c.gauge.setValue(v);
        m.gauge.setValue(v);
    }
    return 0;
}
