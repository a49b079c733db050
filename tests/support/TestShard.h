#pragma once
#include <QTest>
#include <QtGlobal>
#include <utility>

// A long test's rows can run as several programs side by side, since most of their time is the
// simulated line's pace rather than the processor: TORVANE_TEST_SHARD="k/n" runs the rows
// k, k + n, k + 2n, ... of the program (counted over its test functions in order, a function
// without data as one row) and skips the others, which the other shards run. Without it every
// row runs.
namespace testshard {

inline bool takesNextRow()
{
    static int next = 0;
    static const std::pair<int, int> shard = [] {
        const QStringList parts = qEnvironmentVariable("TORVANE_TEST_SHARD").split(QLatin1Char('/'));
        bool okIndex = false, okCount = false;
        const int k = parts.value(0).toInt(&okIndex);
        const int n = parts.value(1).toInt(&okCount);
        return okIndex && okCount && n > 0 && k >= 0 && k < n ? std::pair(k, n) : std::pair(0, 1);
    }();
    return next++ % shard.second == shard.first;
}

} // namespace testshard

// The first line of a test function whose rows are shared out among shards.
#define TORVANE_SHARDED_ROW()                                                                                \
    do {                                                                                                     \
        if (!testshard::takesNextRow())                                                                      \
            QSKIP("run by another shard");                                                                   \
    } while (false)
