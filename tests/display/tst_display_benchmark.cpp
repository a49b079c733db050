#include "app/StartupSettings.h"
#include "params/GaugeSelections.h"
#include "params/LiveValues.h"
#include "params/SharedData.h"
#include "display/DrawingSession.h"
#include "display/ui/AutoSizeLabel.h"
#include "display/ui/ClassicDataDisplay.h"
#include "display/ui/GlyphImages.h"
#include "display/ui/ModernGauge.h"
#include "display/ui/PictureBox.h"
#include "display/ui/SpeedometerGauge.h"
#include "display/ui/ModernDataDisplay.h"
#include "params/Catalogue.h"
#include "params/UserPreferences.h"
#include "support/TestEnv.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <memory>

namespace {
// The saved selections the code under test reads and sets (the main window holds them in the program).
GaugeSelections sel;
} // namespace

namespace {

void buildCatalogue()
{
    QVERIFY(startup::writeDefaults(QStringLiteral("/opt")));
    startup::StatusPanels panels;
    UserPreferences prefs;
    QVERIFY(startup::readPreferences(panels, prefs));
    buildEngineCatalogue(prefs, sel);
}

// New readings for every cell, swinging over each scale, and lamps that flip now and then.
void nextBlock(LiveValues &live, int n)
{
    const SharedData &data = shared();
    live.decodeFrame([&](float *values, QString *lampTexts) {
        for (int i = 0; i < 12; ++i) {
            const GaugeInfo &entry = data.catalogue()[sel.gaugeSelection()[i]];
            const double span = double(entry.maxVal()) - entry.minVal();
            values[sel.gaugeSelection()[i]] = float(entry.minVal() + span * ((n * 7 + i * 13) % 100) / 100.0);
        }
        for (int k = 0; k < kRegBitCount; ++k)
            lampTexts[k] = (n / 10) % 2 ? QStringLiteral("On") : QStringLiteral("Off");
        return true;
    });
}

// The call alone, and with the repaint the event loop does after it.
void paintedOrNot()
{
    QTest::addColumn<bool>("painted");
    QTest::newRow("call") << false;
    QTest::newRow("call and repaint") << true;
}

} // namespace

// Cost of one received block in the two data display windows, and of a full redraw of one gauge.
class DisplayBenchmark : public QObject {
    Q_OBJECT
private slots:
    void classicBlock_data() { paintedOrNot(); }
    void classicBlock()
    {
        QFETCH(bool, painted);
        TestEnv env;
        buildCatalogue();
        LiveValues live;
        ClassicDataDisplay window(nullptr, nullptr, &live, nullptr, &sel);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testwait::limitMs()));
        int n = 0;
        QBENCHMARK {
            nextBlock(live, ++n);
            window.setDataDisplay();
            if (painted)
                window.repaint();
        }
    }

    void modernBlock_data() { paintedOrNot(); }
    void modernBlock()
    {
        QFETCH(bool, painted);
        TestEnv env;
        buildCatalogue();
        LiveValues live;
        std::unique_ptr<QWidget> window(ModernDataDisplay::create(nullptr, nullptr, &live, nullptr, &sel));
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get(), testwait::limitMs()));
        auto *display = static_cast<ModernDataDisplay *>(window.get());
        int n = 0;
        QBENCHMARK {
            nextBlock(live, ++n);
            display->setDataDisplay();
            if (painted)
                display->repaint();
        }
    }

    // A cell of the opening size: 235 by 204 pixels.
    void classicRedraw()
    {
        PictureBox pic;
        pic.resize(235, 204);
        LineShape *needle = pic.addLine();
        auto *peak = new AutoSizeLabel(QStringLiteral("0"), &pic);
        auto *value = new AutoSizeLabel(QStringLiteral("0"), &pic);
        auto *name = new AutoSizeLabel(QStringLiteral("Engine Speed"), &pic);
        SpeedometerGauge gauge;
        QBENCHMARK {
            gauge.configure(&pic, needle, peak, value, name, 0, 8000, 6500, 8, 5, 0, true);
        }
    }

    void modernRedraw()
    {
        DrawingSession session;
        QVERIFY(session.start());
        QWidget pic;
        pic.resize(235, 204);
        auto *label = new QLabel(QStringLiteral("0"), &pic);
        ModernGauge gauge;
        gauge.configure(&pic, label, QStringLiteral("Engine Speed"), 0, 8000, 6500, 0, true);
        QBENCHMARK {
            gauge.drawGauge(0xFF000000);
        }
    }

    // 400 readings in a 120-pixel font from kept glyphs, first filled where they are drawn:
    // the same cost at either corner of a 4K screen.
    void glyphsAtScreenCorner_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("top left") << QPoint(0, 0);
        QTest::newRow("bottom right") << QPoint(3840 - 420, 2160 - 140);
    }
    void glyphsAtScreenCorner()
    {
        QFETCH(QPoint, at);
        QImage screen(3840, 2160, QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::black);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(120);
        qsizetype kept = 0;
        QBENCHMARK {
            GlyphImages glyphs;
            QPainter p(&screen);
            p.translate(at);
            p.setPen(Qt::white);
            for (int i = 0; i < 400; ++i)
                glyphs.draw(p, glyphs.line(QString::number(i * 20), font, GlyphImages::Layout::DrawText).glyphs);
            kept = glyphs.keptBytes();
        }
        qInfo("kept glyph images: %.1f MB", kept / 1e6);
    }

    // One new reading on a gauge of the opening size (aim: 0.2 ms).
    void modernValueUpdate()
    {
        DrawingSession session;
        QVERIFY(session.start());
        QWidget pic;
        pic.resize(234, 204);
        auto *label = new QLabel(QStringLiteral("0"), &pic);
        ModernGauge gauge;
        gauge.configure(&pic, label, QStringLiteral("Engine Speed"), 0, 8000, 6500, 0, true);
        gauge.drawGauge(0xFF000000);
        int i = 0;
        QBENCHMARK {
            gauge.setValue(float((++i * 397) % 6000));
        }
    }
};

QTEST_MAIN(DisplayBenchmark)
#include "tst_display_benchmark.moc"

