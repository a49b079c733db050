/*
 * Makes the named controls of the settings dialogs and caps what can be typed into a text box.
 * Each factory goes through one template that creates the widget, hands it to its parent and names
 * it, so callers need not delete it. The cap is a validator that belongs to its own box.
 */
#include "settings/ui/DialogFields.h"

#include "common/ui/PlainLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QValidator>

namespace dialog {
namespace {

class TypingLimit : public QValidator {
public:
    TypingLimit(int maxChars, Letters letters, QLineEdit *edit)
        : QValidator(edit), max_(maxChars), letters_(letters), edit_(edit)
    {
    }
    State validate(QString &input, int &) const override
    {
        if (letters_ == Letters::UpperCase)
            input = input.toUpper();
        // Over-long text passes only if it is shorter than what the box holds: with a limit of 3
        // and five characters in the box, four pass and six do not.
        return input.size() <= max_ || input.size() < edit_->text().size() ? Acceptable : Invalid;
    }

private:
    int max_;
    Letters letters_;
    QLineEdit *edit_;
};

template <typename Widget, typename... Args>
Widget *named(QWidget *parent, QAnyStringView name, Args &&...args)
{
    // The parent goes last because the constructors used here take it after any caption.
    auto *widget = new Widget(std::forward<Args>(args)..., parent);
    widget->setObjectName(name.toString());
    return widget;
}

} // namespace

QGroupBox *frame(QWidget *parent, QAnyStringView name, QAnyStringView caption)
{
    return named<QGroupBox>(parent, name, caption.toString());
}

QLabel *label(QWidget *parent, QAnyStringView name, QAnyStringView caption)
{
    return named<PlainLabel>(parent, name, caption.toString());
}

QCheckBox *checkBox(QWidget *parent, QAnyStringView name, QAnyStringView caption)
{
    return named<QCheckBox>(parent, name, caption.toString());
}

QComboBox *list(QWidget *parent, QAnyStringView name, const QStringList &items)
{
    auto *box = named<QComboBox>(parent, name);
    box->addItems(items);
    return box;
}

QLineEdit *textBox(QWidget *parent, QAnyStringView name, int widthChars, QChar widthGlyph)
{
    auto *edit = named<QLineEdit>(parent, name);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(widthGlyph) * widthChars);
    return edit;
}

void limitTyping(QLineEdit *edit, int maxChars, Letters letters)
{
    edit->setValidator(new TypingLimit(maxChars, letters, edit));
}

} // namespace dialog
