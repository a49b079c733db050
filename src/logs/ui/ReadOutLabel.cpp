#include "logs/ui/ReadOutLabel.h"

#include "platform/Convert.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// Below this a text is hard to read, whatever the cell's own font.
constexpr int kReadableFloor = 9;

// The width the text takes in a font, slant included.
double textWidth(const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font);
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width());
}

int pixelsOf(const QFont &font) { return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize(); }

QFont atPixels(QFont font, int pixels)
{
    font.setPixelSize(std::max(1, pixels));
    return font;
}

} // namespace

QStringList ReadOutLabel::roundings(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?)(\\d*)(?:([.,])(\\d*))?(?:[eE]([+-]?\\d+))?\\s*$"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(4).isEmpty()))
        return {};
    const QString mark = m.captured(3).isEmpty() ? QStringLiteral(".") : m.captured(3);
    bool ok = false;
    const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return {};
    // The significant digits the text shows.
    QString digits = m.captured(2) + m.captured(4);
    digits.remove(QRegularExpression(QStringLiteral("^0+")));
    const int shown = std::max(1, int(digits.size()));
    const int whole = value == 0 ? 1 : std::max(1, int(std::floor(std::log10(std::fabs(value)))) + 1);
    const auto withMark = [&mark](QString t) { return t.replace(QLatin1Char('.'), mark); };
    QStringList forms;
    for (int d = shown - 1; d >= std::max(1, whole); --d) {
        const QString t = withMark(convert::plainText(value, d, QLocale::c()));
        if (!forms.contains(t) && t != text)
            forms << t;
    }
    for (int d = std::min(shown, 6); d >= 1; --d) {
        const QString t = withMark(QString::number(value, 'e', d - 1));
        if (!forms.contains(t))
            forms << t;
    }
    return forms;
}

double ReadOutLabel::room() const
{
    // A pixel or two clear at each side, so that the last digit is not lost in the edge.
    return contentsRect().width() - 4;
}

int ReadOutLabel::readablePixels() const
{
    const int own = pixelsOf(font());
    return std::min(own, std::max(kReadableFloor, int(std::ceil(own * 0.75))));
}

QString ReadOutLabel::shownText() const
{
    const QString whole = text();
    const double width = room();
    if (whole.isEmpty() || width <= 0)
        return whole;
    const QFont readable = atPixels(font(), readablePixels());
    if (textWidth(readable, whole) <= width)
        return whole;
    const QStringList forms = roundings(whole);
    for (const QString &form : forms)
        if (textWidth(readable, form) <= width)
            return form;
    // Nothing fits at a readable size: the shortest form, made smaller still.
    return forms.isEmpty() ? whole : forms.last();
}

QFont ReadOutLabel::shownFont() const
{
    QFont shown = font();
    const QString shownText = this->shownText();
    const double width = room();
    if (shownText.isEmpty() || width <= 0)
        return shown;
    const double wide = textWidth(shown, shownText);
    if (wide <= width)
        return shown;
    // Nearly in proportion, then down a pixel at a time where the metrics are not.
    for (int size = std::max(1, int(std::floor(pixelsOf(shown) * width / wide))); size > 1; --size) {
        shown.setPixelSize(size);
        if (textWidth(shown, shownText) <= width)
            return shown;
    }
    shown.setPixelSize(1);
    return shown;
}

bool ReadOutLabel::event(QEvent *event)
{
    // A rounded number: the whole text, as the log holds it, on hovering.
    if (event->type() == QEvent::ToolTip) {
        const QString whole = text();
        if (shownText() != whole) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), whole, this);
            return true;
        }
    }
    return PlainLabel::event(event);
}

void ReadOutLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    painter.setFont(shownFont());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()), shownText());
}
