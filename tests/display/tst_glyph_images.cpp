#include "display/ui/AutoSizeLabel.h"
#include "display/ui/GlyphImages.h"
#include "display/ui/ReadingLabel.h"
#include "support/PartialRepaint.h"

#include <QPainter>
#include <QStaticText>
#include <QTest>
#include <memory>
#include <vector>

namespace {

const QColor kBack(10, 20, 30);
const QColor kInk(255, 255, 0);

// A window of `size` for the labels under test, filled with kBack.
void fillWithBack(QWidget &window, QSize size)
{
    window.resize(size);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kBack);
    window.setPalette(palette);
}

// The text as a painter draws it straight on the window at `at`: the pixels to match.
QImage drawnDirectly(QSize size, const QFont &font, const QString &text, QPoint at, QSize clip = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBack);
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    QPainter p(&image);
    p.translate(at);
    if (!clip.isEmpty())
        p.setClipRect(QRect(QPoint(0, 0), clip)); // a label draws within itself
    p.setFont(font);
    p.setPen(kInk);
    p.drawStaticText(QPointF(0, 0), laidOut);
    return image;
}

// A glyph filled on an image of its own size has its curves cut into lines at other
// coordinates than on the window: the corners of the lines round to another 64th of a
// pixel now and then, a few levels of a pixel's 255. A glyph a pixel off differs by far more.
constexpr int kRoundingLevels = 8;

// The largest difference of one colour channel between two images of one size.
int largestChannelDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

} // namespace

class GlyphImagesTest : public QObject {
    Q_OBJECT
private slots:
    void outlinesOnlyAboveQtsGlyphImages()
    {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(64);
        QVERIFY(!GlyphImages::drawnAsOutlines(font));
        font.setPixelSize(65);
        QVERIFY(GlyphImages::drawnAsOutlines(font));
    }

    // A label in a large font shows, from kept glyphs, the pixels of the direct drawing
    // (to rounding): first drawn, drawn again from the kept images, and with a text that reuses
    // some of them in their places and others elsewhere.
    void samePixelsAsDrawnDirectly_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QPoint>("at");
        const QPoint places[] = {{0, 0}, {13, 7}, {327, 211}, {150, 95}};
        for (const char *family : {"Arial", "Arial Narrow"})
            for (int pixels : {65, 91, 150, 178})
                for (bool bold : {false, true})
                    for (QPoint at : places)
                        QTest::addRow("%s %d%s at %d,%d", family, pixels, bold ? " bold" : "", at.x(), at.y())
                            << QString::fromLatin1(family) << pixels << bold << at;
    }
    void samePixelsAsDrawnDirectly()
    {
        QFETCH(QString, family);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFETCH(QPoint, at);
        QWidget window;
        fillWithBack(window, QSize(900, 500));
        auto *label = new AutoSizeLabel(&window);
        label->setFontName(family);
        label->setFontSize(pixels * 72.0 / 96.0);
        label->setFontBold(bold);
        label->setForeColor(0x00FFFF);
        label->move(at);
        QFont font(family);
        font.setPixelSize(pixels);
        font.setBold(bold);
        GlyphImages kept;
        for (const char *text : {"3456", "3456", "3457", "6543", "-12.5", "0.00", "8000", "1234567890", "7", "Speed kph "}) {
            const QString t = QString::fromLatin1(text);
            const QImage direct = drawnDirectly(window.size(), font, t, at);
            // The kept glyphs themselves: none of these texts has glyphs that share a pixel.
            QImage copied(window.size(), QImage::Format_RGB32);
            copied.fill(kBack);
            {
                QPainter p(&copied);
                p.translate(at);
                p.setPen(kInk);
                QVERIFY2(kept.draw(p, GlyphImages::layOut(t, font, GlyphImages::Layout::StaticText).glyphs), text);
            }
            QVERIFY2(largestChannelDifference(copied, direct) <= kRoundingLevels, text);
            // And in a label, inside a window.
            label->setText(t);
            QCOMPARE(label->width(), QFontMetrics(font).horizontalAdvance(t) + 1);
            const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(largestChannelDifference(shown, drawnDirectly(window.size(), font, t, at, label->size())) <= kRoundingLevels,
                     text);
        }
        // Repainted in pieces, as a moving needle beneath asks for.
        QRegion pieces(at.x() + 5, at.y() + 10, 40, 30);
        pieces += QRect(at.x() + 60, at.y(), 50, pixels);
        QCOMPARE(pixelsOffAfterPartialRepaint(window, pieces), 0);
    }

    // A label in a small font draws its laid-out text as the painter does, also when it comes
    // back to a text it showed before, and after its font changed.
    void smallFontSameAsDrawnDirectly()
    {
        QWidget window;
        fillWithBack(window, QSize(300, 100));
        const QPoint at(17, 23);
        auto *label = new AutoSizeLabel(&window);
        label->setForeColor(0x00FFFF);
        label->move(at);
        for (int pixels : {13, 40, 13}) {
            label->setFontSize(pixels * 72.0 / 96.0);
            QFont font(label->fontName());
            font.setPixelSize(pixels);
            for (const char *text : {"3456", "12.5", "3456", "-0.25", "12.5", "3456"}) {
                const QString t = QString::fromLatin1(text);
                label->setText(t);
                QCOMPARE(label->width(), QFontMetrics(font).horizontalAdvance(t) + 1);
                const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
                QVERIFY2(shown == drawnDirectly(window.size(), font, t, at, label->size()),
                         qPrintable(QStringLiteral("%1 at %2 px").arg(t).arg(pixels)));
            }
        }
    }

    // Glyphs of a screen-sized font drawn in many places, by one reading or by several: the
    // images that the whole program keeps stay within their bound in bytes, long before their
    // count would stop them.
    void keptImagesBoundedInBytes_data()
    {
        QTest::addColumn<int>("readings");
        QTest::newRow("one reading") << 1;
        QTest::newRow("three readings") << 3;
    }
    void keptImagesBoundedInBytes()
    {
        QFETCH(int, readings);
        QImage screen(3840, 600, QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::black);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(400);
        std::vector<std::unique_ptr<GlyphImages>> kept;
        for (int i = 0; i < readings; ++i)
            kept.push_back(std::make_unique<GlyphImages>());
        qsizetype most = 0;
        for (int place = 0; place < 12; ++place) {
            for (auto &reading : kept) {
                QPainter p(&screen);
                p.translate(place * 97, 50);
                p.setPen(kInk);
                QVERIFY(reading->draw(p, GlyphImages::layOut(QStringLiteral("0123456789"), font,
                                                             GlyphImages::Layout::DrawText).glyphs));
                qsizetype sum = 0;
                for (const auto &k : kept)
                    sum += k->keptBytes();
                QCOMPARE(GlyphImages::programKeptBytes(), sum);
                QVERIFY(sum <= GlyphImages::kMaxKeptBytes);
                most = std::max(most, sum);
            }
        }
        QVERIFY(most > GlyphImages::kMaxKeptBytes / 2); // the bound was reached, not stayed far from
        kept.clear();
        QCOMPARE(GlyphImages::programKeptBytes(), 0); // a reading that goes takes its glyphs along
    }

    // A gauge's reading, centred in its label as the anti-aliased gauges set it up, shows
    // the pixels QLabel itself draws, from kept glyphs as from a first drawing.
    void readingSameAsQLabel_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("at");
        for (int pixels : {40, 65, 91, 150, 178})
            for (QSize size : {QSize(0, 0), QSize(333, 251), QSize(400, 260)})
                for (QPoint at : {QPoint(0, 0), QPoint(37, 211)})
                    QTest::addRow("%d px in %dx%d at %d,%d", pixels, size.width(), size.height(), at.x(), at.y())
                        << pixels << size << at;
    }
    void readingSameAsQLabel()
    {
        QFETCH(int, pixels);
        QFETCH(QSize, size);
        QFETCH(QPoint, at);
        struct Shown {
            QWidget window;
            QLabel *label;
        };
        Shown mine, qts;
        mine.label = new ReadingLabel(QStringLiteral("0"), &mine.window);
        qts.label = new QLabel(QStringLiteral("0"), &qts.window);
        QFont font(QStringLiteral("Arial Narrow"));
        font.setFamilies({QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow")});
        font.setPixelSize(pixels);
        font.setBold(true);
        for (Shown *s : {&mine, &qts}) {
            s->window.resize(800, 600);
            s->label->setTextFormat(Qt::PlainText);
            s->label->setFont(font);
            s->label->setAlignment(Qt::AlignCenter);
            s->label->setAutoFillBackground(true);
            QPalette palette = s->label->palette();
            palette.setColor(QPalette::Window, Qt::black);
            palette.setColor(QPalette::WindowText, Qt::white);
            s->label->setPalette(palette);
            s->label->setText(QStringLiteral("8000"));
            s->label->setGeometry(QRect(at, size.isEmpty() ? s->label->sizeHint() : size));
        }
        for (const char *text : {"0", "3456", "3456", "3457", "-12.5", "6543", "8000", "12345"}) {
            mine.label->setText(QString::fromLatin1(text));
            qts.label->setText(QString::fromLatin1(text));
            QVERIFY2(largestChannelDifference(mine.window.grab().toImage(), qts.window.grab().toImage()) <= kRoundingLevels,
                     text);
        }
    }
};

QTEST_MAIN(GlyphImagesTest)
#include "tst_glyph_images.moc"
