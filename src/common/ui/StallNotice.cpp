#include "common/ui/StallNotice.h"

#include "common/ui/PlainLabel.h"

#include <QEvent>

namespace stallnotice {
namespace {

const QString kName = QStringLiteral("stallNotice");

// Keeps the strip across the window's full width when it is resized.
class Strip : public PlainLabel {
public:
    explicit Strip(QWidget *window) : PlainLabel(window)
    {
        setObjectName(kName);
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setAutoFillBackground(true);
        setStyleSheet(QStringLiteral("background: #FFE000; color: black; font-weight: bold; padding: 3px;"));
        window->installEventFilter(this);
    }
    void place()
    {
        QWidget *w = parentWidget();
        setGeometry(0, 0, w->width(), heightForWidth(w->width()) > 0 ? heightForWidth(w->width()) : sizeHint().height());
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
            place();
        return false;
    }
};

} // namespace

void show(QWidget *window, const QString &text)
{
    if (!window)
        return;
    auto *strip = window->findChild<Strip *>(kName, Qt::FindDirectChildrenOnly);
    if (text.isEmpty()) {
        if (strip)
            strip->hide();
        return;
    }
    if (!strip)
        strip = new Strip(window);
    strip->setText(text);
    strip->place();
    strip->show();
}

QString shown(const QWidget *window)
{
    const auto *strip = window ? window->findChild<const QLabel *>(kName, Qt::FindDirectChildrenOnly) : nullptr;
    return strip && !strip->isHidden() ? strip->text() : QString();
}

} // namespace stallnotice
