#include "link/FrameStream.h"

#include <QTest>

// The stream reader's cost on bytes that hold many 0xFF: linear in the bytes received,
// whatever they hold, in one block or a byte at a time.
class FrameStreamBenchmarks : public QObject {
    Q_OBJECT
private slots:
    void ffRich_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("expectedCount");
        QByteArray strays(64 * 1024, char(0xFF));
        for (qsizetype i = 150; i < strays.size(); i += 300)
            strays[i] = char(0x37 + i % 50);
        QByteArray pairs(64 * 1024, char(0xFF));
        for (qsizetype i = 0; i + 1 < pairs.size(); i += 3)
            pairs[i + 1] = char(i % 200); // FF and a count-like byte everywhere
        for (int block : {64 * 1024, 1}) {
            QTest::addRow("FF, a stray byte every 300, blocks of %d", block) << strays << block << -1;
            QTest::addRow("FF and count-like bytes, blocks of %d", block) << pairs << block << -1;
            QTest::addRow("FF and count-like bytes, count 28, blocks of %d", block) << pairs << block << 28;
        }
    }
    void ffRich()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, blockSize);
        QFETCH(int, expectedCount);
        QBENCHMARK {
            frames::FrameStream s;
            for (qsizetype at = 0; at < bytes.size(); at += blockSize)
                s.take(bytes.mid(at, blockSize), expectedCount);
        }
    }
};

QTEST_MAIN(FrameStreamBenchmarks)
#include "tst_frame_stream_benchmarks.moc"
