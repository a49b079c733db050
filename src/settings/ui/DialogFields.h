#pragma once
#include <QAnyStringView>
#include <QChar>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

// The named controls the settings dialogs are built from (a test finds each by its name).
namespace dialog {

QGroupBox *frame(QWidget *parent, QAnyStringView name, QAnyStringView caption = {});
// Shows its caption as plain text: a language file may hold '<' or '&'.
QLabel *label(QWidget *parent, QAnyStringView name, QAnyStringView caption = {});
QCheckBox *checkBox(QWidget *parent, QAnyStringView name, QAnyStringView caption = {});
QComboBox *list(QWidget *parent, QAnyStringView name, const QStringList &items = {});
// A text box as wide as `widthChars` times the glyph.
QLineEdit *textBox(QWidget *parent, QAnyStringView name, int widthChars, QChar widthGlyph = u'0');

enum class Letters { AsTyped, UpperCase };
// Limits typing only: a longer text from the store is shown whole and may be
// shortened, but no key makes a text longer than the limit.
void limitTyping(QLineEdit *edit, int maxChars, Letters letters = Letters::AsTyped);

} // namespace dialog
