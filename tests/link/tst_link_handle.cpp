#include "link/ChainControl.h"
#include "link/EcuLink.h"
#include "link/LinkHandle.h"

#include <QTest>
#include <memory>

// What a window holds of the link: the interface it was given, none once the link is gone.

namespace {

// A stand-in for the link that is no QObject, as a test of a window may give.
class PlainChain : public ChainControl {
public:
    ReceiveState state() const override { return kStopped; }
    ReceiveState chainState() const override { return kStopped; }
    bool portOpen() const override { return false; }
    bool ending() const override { return false; }
    void endChain(std::function<void()>) override { ++ends; }
    void endChainInto(ReceiveState) override { ++ends; }
    void stopStream(ReceiveState, FrameGrid) override {}
    bool switchStream(ReceiveState, ReceiveState) override { return false; }
    int ends = 0;
};

} // namespace

class LinkHandleTest : public QObject {
    Q_OBJECT
private slots:
    void readsNoneOnceTheLinkIsGone()
    {
        auto link = std::make_unique<EcuLink>();
        const LinkHandle<ChainControl> handle(link.get());
        QVERIFY(handle);
        QCOMPARE(handle->state(), link->state());
        link.reset();
        QVERIFY(!handle);
        QCOMPARE(handle.get(), nullptr);
    }

    void holdsAPartThatIsNoQObject()
    {
        PlainChain chain;
        const LinkHandle<ChainControl> handle(&chain);
        QVERIFY(handle);
        handle->endChain();
        QCOMPARE(chain.ends, 1);
        QVERIFY(!LinkHandle<ChainControl>());
    }
};

QTEST_GUILESS_MAIN(LinkHandleTest)
#include "tst_link_handle.moc"
