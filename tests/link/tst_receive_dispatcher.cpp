#include "link/ReceiveDispatcher.h"

#include <QTest>

// A state's handler is registered once: a second chain that claims the state is refused.
class ReceiveDispatcherTest : public QObject {
    Q_OBJECT
private slots:
    void secondRegistrationRefused()
    {
        // Test programs make a clash fatal; here its report and refusal are looked at.
        ReceiveDispatcher::setClashesFatal(false);
        ReceiveDispatcher dispatcher;
        QByteArray seenBy;
        dispatcher.setHandler(42, [&](QByteArray &) { seenBy = "first"; });
        QTest::ignoreMessage(QtWarningMsg, "ReceiveDispatcher: receive state 42 has a handler already; the second one is refused");
        dispatcher.setHandler(42, [&](QByteArray &) { seenBy = "second"; });
        QByteArray block("\xCF");
        dispatcher.dispatch(42, block);
        QCOMPARE(seenBy, QByteArray("first"));

        // A range that reaches into a taken state keeps the taken one and registers the rest.
        QTest::ignoreMessage(QtWarningMsg, "ReceiveDispatcher: receive state 42 has a handler already; the second one is refused");
        dispatcher.setHandlers(40, 43, [&](QByteArray &) { seenBy = "range"; });
        dispatcher.dispatch(42, block);
        QCOMPARE(seenBy, QByteArray("first"));
        dispatcher.dispatch(43, block);
        QCOMPARE(seenBy, QByteArray("range"));
        ReceiveDispatcher::setClashesFatal(true);
    }
};

QTEST_MAIN(ReceiveDispatcherTest)
#include "tst_receive_dispatcher.moc"
