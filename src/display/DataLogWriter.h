#pragma once

// What a data log window offers the chain that feeds it.
class DataLogWriter {
public:
    virtual ~DataLogWriter() = default;
    virtual void saveLogData() = 0;
    // The stream that fed the log has ended (its display closed): the log ends cleanly.
    virtual void streamEnded() {}
};
