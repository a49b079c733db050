/*
 * Keeps one notice label per window and makes room for it. show() looks the strip up by its object
 * name among the window's direct children or creates it, sets text and place, then lays it out; an
 * empty text only hides it, ready for the next notice. For AboveContent, shift_ records how far
 * the content has been moved, so a new height applies just the difference and withdrawing undoes
 * it all.
 */
#include "common/ui/StallNotice.h"

#include "common/ui/PlainLabel.h"

#include <QEvent>
#include <QLayout>

namespace stallnotice {
namespace {

const QString kName = QStringLiteral("stallNotice");

// Keeps the strip across the window's full width when it is resized. Over the window's top,
// or above its content, which then moves down by the strip's height (the window grows).
class Strip : public PlainLabel {
public:
    explicit Strip(QWidget *window) : PlainLabel(window)
    {
        setObjectName(kName);
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setAutoFillBackground(true);
        setMargin(3); // counted in the height for the width, so no line is cut
        setStyleSheet(QStringLiteral("background: #FFE000; color: black; font-weight: bold;"));
        window->installEventFilter(this);
    }
    void setAbove(bool above)
    {
        // A change of place first takes back the whole shift; place() then adds a new one if the
        // strip goes above.
        if (above != above_)
            shiftContent(-shift_);
        above_ = above;
    }
    void place()
    {
        QWidget *w = parentWidget();
        const int wanted = heightForWidth(w->width());
        const int h = wanted > 0 ? wanted : sizeHint().height();
        setGeometry(0, 0, w->width(), h);
        raise();
        if (above_)
            shiftContent(h - shift_);
    }
    void withdraw()
    {
        shiftContent(-shift_);
        hide();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
            place();
        return false;
    }

private:
    void shiftContent(int delta)
    {
        if (delta == 0)
            return;
        // Counted before the window is resized: that resize can come back through eventFilter() to
        // place(), which must find nothing left to move. A strip that wraps from 20 to 35 pixels
        // thus moves the content by 15, once.
        shift_ += delta;
        QWidget *w = parentWidget();
        if (QLayout *layout = w->layout()) {
            QMargins m = layout->contentsMargins();
            m.setTop(m.top() + delta);
            layout->setContentsMargins(m);
        } else {
            for (QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (child != this && !child->isWindow())
                    child->move(child->x(), child->y() + delta);
        }
        // Equal limits mean a fixed height, which a plain resize could not change, so the limits
        // move along with it.
        if (w->minimumHeight() == w->maximumHeight())
            w->setFixedHeight(w->height() + delta);
        else
            w->resize(w->width(), w->height() + delta);
    }

    bool above_ = false;
    int shift_ = 0; // how far the content stands moved down
};

} // namespace

void show(QWidget *window, const QString &text, Place place)
{
    if (!window)
        return;
    auto *strip = window->findChild<Strip *>(kName, Qt::FindDirectChildrenOnly);
    if (text.isEmpty()) {
        if (strip)
            strip->withdraw();
        return;
    }
    if (!strip)
        strip = new Strip(window);
    strip->setText(text);
    strip->setAbove(place == Place::AboveContent);
    strip->place();
    strip->show();
}

bool isStrip(const QWidget *widget) { return widget && widget->objectName() == kName; }

QString shown(const QWidget *window)
{
    const auto *strip = window ? window->findChild<const QLabel *>(kName, Qt::FindDirectChildrenOnly) : nullptr;
    return strip && !strip->isHidden() ? strip->text() : QString();
}

} // namespace stallnotice
