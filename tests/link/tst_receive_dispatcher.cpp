#include "link/ReceiveDispatcher.h"

#include <QTest>

#include <type_traits>

namespace {

// Two chains whose steps have the same values.
enum class FirstChain { kEntry, kEcho, kStream, kNext };
constexpr const char *receiveChainName(FirstChain) { return "first"; }
enum class SecondChain { kEntry, kEcho, kStream, kNext };
constexpr const char *receiveChainName(SecondChain) { return "second"; }
// An enumeration that names no chain.
enum class NoChain { kEntry };

// Two chains' states are never the same, whatever their steps' values; a number, or an
// enumeration that names no chain, is no receive state.
static_assert(ReceiveState(FirstChain::kEcho) != ReceiveState(SecondChain::kEcho));
static_assert(ReceiveState(FirstChain::kEcho) == ReceiveState(FirstChain::kEcho));
static_assert(ReceiveState(FirstChain::kEntry) != ReceiveState());
static_assert(ReceiveState(FirstChain::kEntry).in<FirstChain>() && !ReceiveState(FirstChain::kEntry).in<SecondChain>());
static_assert(!std::is_convertible_v<int, ReceiveState> && !std::is_constructible_v<ReceiveState, int>);
static_assert(!std::is_convertible_v<NoChain, ReceiveState>);
static_assert(!std::is_convertible_v<FirstChain, SecondChain>);

} // namespace

// A state's handler is registered once: a chain that registers a step twice is refused.
class ReceiveDispatcherTest : public QObject {
    Q_OBJECT
private slots:
    void secondRegistrationRefused()
    {
        // Test programs make a second registration fatal; here its report and refusal are looked at.
        ReceiveDispatcher::setClashesFatal(false);
        ReceiveDispatcher dispatcher;
        QByteArray seenBy;
        dispatcher.setHandler(FirstChain::kStream, [&](QByteArray &) { seenBy = "first"; });
        QTest::ignoreMessage(QtWarningMsg,
                             "ReceiveDispatcher: receive state first/2 has a handler already; the second one is refused");
        dispatcher.setHandler(FirstChain::kStream, [&](QByteArray &) { seenBy = "second"; });
        QByteArray block("\xCF");
        dispatcher.dispatch(FirstChain::kStream, block);
        QCOMPARE(seenBy, QByteArray("first"));

        // A list that reaches into a taken state keeps the taken one and registers the rest.
        QTest::ignoreMessage(QtWarningMsg,
                             "ReceiveDispatcher: receive state first/2 has a handler already; the second one is refused");
        dispatcher.setHandlers({FirstChain::kEntry, FirstChain::kEcho, FirstChain::kStream, FirstChain::kNext},
                               [&](QByteArray &) { seenBy = "list"; });
        dispatcher.dispatch(FirstChain::kStream, block);
        QCOMPARE(seenBy, QByteArray("first"));
        dispatcher.dispatch(FirstChain::kNext, block);
        QCOMPARE(seenBy, QByteArray("list"));
        ReceiveDispatcher::setClashesFatal(true);
    }

    // The same step of another chain is another state: its handler is its own.
    void chainsKeepTheirOwnSteps()
    {
        ReceiveDispatcher dispatcher;
        QByteArray seenBy;
        dispatcher.setHandler(FirstChain::kEcho, [&](QByteArray &) { seenBy = "first"; });
        dispatcher.setHandler(SecondChain::kEcho, [&](QByteArray &) { seenBy = "second"; });
        QByteArray block("\xCF");
        dispatcher.dispatch(SecondChain::kEcho, block);
        QCOMPARE(seenBy, QByteArray("second"));
        dispatcher.dispatch(FirstChain::kEcho, block);
        QCOMPARE(seenBy, QByteArray("first"));
        QVERIFY(!dispatcher.hasHandler(SecondChain::kEntry));
        QVERIFY(!dispatcher.hasHandler(ReceiveState()));
        const std::vector<ReceiveState> registered{FirstChain::kEcho, SecondChain::kEcho};
        QCOMPARE(dispatcher.states(), registered);
    }
};

QTEST_MAIN(ReceiveDispatcherTest)
#include "tst_receive_dispatcher.moc"
