/*
 * Runs one scenario per table row against a text box: text is stored by code, shortened with
 * Backspace and typed into, and the text left in the box is compared. Typing has to stop at the
 * limit, while longer text that was set by code stays whole until the user shortens it.
 */
#include "settings/ui/DialogFields.h"

#include <QLineEdit>
#include <QTest>

// The typing limit that every settings dialog's text boxes share.
class DialogFieldsTest : public QObject {
    Q_OBJECT
private slots:
    void typingLimit_data()
    {
        QTest::addColumn<int>("maxChars");
        QTest::addColumn<bool>("upperCase");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("typing stops at the limit") << 3 << false << "" << 0 << "1234" << "123";
        QTest::newRow("hex byte upper-cased") << 2 << true << "" << 0 << "efa" << "EF";
        QTest::newRow("longer stored text shown whole") << 3 << false << "11000" << 0 << "" << "11000";
        QTest::newRow("longer stored text shortens key by key") << 3 << false << "11000" << 1 << "" << "1100";
        QTest::newRow("longer stored text shortens to the limit") << 3 << false << "11000" << 2 << "" << "110";
        // Three Backspaces leave "a", "e" fills the limit of 2 and "f" is dropped. The stored "a"
        // comes out as "A" too.
        QTest::newRow("shortened to the limit, typing stops there") << 2 << true << "abcd" << 3 << "ef" << "AE";
    }
    void typingLimit()
    {
        QFETCH(int, maxChars);
        QFETCH(bool, upperCase);
        QFETCH(QString, stored);
        QFETCH(int, backspaces);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QWidget owner;
        QLineEdit *box = dialog::textBox(&owner, "box", maxChars + 2);
        dialog::limitTyping(box, maxChars, upperCase ? dialog::Letters::UpperCase : dialog::Letters::AsTyped);
        box->setText(stored);
        // The cursor has to stand behind the last character, or Backspace would delete elsewhere.
        QTest::keyClick(box, Qt::Key_End);
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text(), shown);
    }
};

QTEST_MAIN(DialogFieldsTest)
#include "tst_dialog_fields.moc"
