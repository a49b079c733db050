#include "lang/LangTable.h"
#include "support/TestEnv.h"

#include <QtTest>

class LangTableTest : public QObject {
    Q_OBJECT
private slots:
    void placeholder() { TestEnv env; QCOMPARE(lang::getLangStr(69, "x"), QString("x")); }
};

QTEST_GUILESS_MAIN(LangTableTest)
#include "tst_langtable.moc"
