#pragma once
#include "logs/LogData.h"
#include "logs/LogTable.h"
#include "params/ParamRecords.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Reads a data log file (header "Time, <name>, ..." and one record a line, fields split at
// ", ") into one LogData per data column and the table of records, in one pass over the
// bytes. Lines end at LF, CR LF or CR, in any mix; empty lines are skipped. The writer ends
// every record, so a last line without its end is a record cut while it was written, by a
// crash or a full disk ("87.5" cut to "8" looks whole): it is left out and said so
// (droppedLine). A column is numeric when most of the fields it holds are numbers, whatever
// record 1 holds. The time stamps are not kept.
namespace logs {

// Where in the file a load is, for a progress display.
struct LoadProgress {
    std::int32_t record = 0; // records stored so far
    std::int64_t done = 0;   // bytes of the file behind
    std::int64_t total = 0;  // bytes of the file
};

// Why a load failed; `line` is the line of the file (the header is line 1) where it applies.
struct LoadError {
    enum class Kind {
        None,
        CannotOpen,     // missing or unreadable
        NoHeader,       // empty file or empty first line
        TooManyColumns, // more data fields in the header than the window can take
        NoColumns,      // header without any data field
        TooManyFields,  // a record with more fields than the header
        NumberTooLarge, // a number beyond single precision
        TooLarge,       // beyond what fits in memory
        Cancelled,      // the progress callback asked to stop
    };
    Kind kind = Kind::None;
    std::int64_t line = 0;
    int maxColumns = 0; // for TooManyColumns
    // The reason in the user's language (empty for None and Cancelled).
    QString text() const;
};

class LogFileLoader {
public:
    static constexpr int kMaxColumns = 51;
    // Files beyond this are refused before reading.
    static constexpr std::int64_t kMaxFileBytes = std::int64_t(1) << 30;

    // Called before the first byte and after every block read; false stops the load
    // (LoadError::Cancelled).
    using Progress = std::function<bool(const LoadProgress &)>;

    // More data columns than this are refused as soon as the header is read.
    void setMaxColumns(int columns) { maxColumns_ = columns < 1 ? 1 : columns > kMaxColumns ? kMaxColumns : columns; }
    int maxColumns() const { return maxColumns_; }
    // How much load() reads at a time (1 MiB); lines run on across blocks of any size.
    void setReadBlockBytes(std::size_t bytes) { readBlockBytes_ = bytes < 1 ? 1 : bytes; }

    // Reads the whole file, or a file's bytes without touching the disk. On failure what
    // was read up to the failure stays (the columns, the records stored so far); error()
    // tells why.
    bool load(const QString &path, const Progress &progress = {});
    bool loadBytes(const QByteArray &bytes, const Progress &progress = {});

    const std::vector<LogData> &columns() const { return columns_; }
    std::vector<LogData> &columns() { return columns_; }
    const LogTable &table() const { return table_; }
    std::int32_t recCount() const { return table_.recordCount(); }
    const LoadError &error() const { return error_; }
    // The line of a last record that was cut off and left out; 0 when none was.
    std::int64_t droppedLine() const { return droppedLine_; }
    // Fields of a column that read as numbers, over all records.
    std::int32_t numberCount(int column) const;

    // The data fields of one line: the time stamp (up to the first ", ") is skipped; a line
    // without ", " has none. nullopt for an empty line.
    static std::optional<std::vector<QStringView>> scanFields(QStringView line);
    // A field read as a number ("." or "," as the decimal separator, blanks around it
    // allowed); nullopt when it is not one. `tooLarge` is set for a number beyond single
    // precision.
    static std::optional<float> fieldNumber(QStringView field, bool *tooLarge = nullptr);

private:
    class Reader;
    friend class Reader;

    // What the records hold in one column, gathered while reading.
    struct ColumnCount {
        std::int32_t numbers = 0;
        std::int32_t texts = 0;       // fields that are no number, empty ones included
        bool inFirstRecord = false;   // record 1 has a field here
        float min = 0;                // of the numbers
        float max = 0;
        std::uint8_t decimals = 0;    // the most any number shows
    };

    bool loadFile(const QString &path, const Progress &progress);
    bool loadData(const QByteArray &bytes, const Progress &progress);
    // Each column's kind and range from its counts.
    void settleColumns();
    void reset();
    bool fail(LoadError::Kind kind, std::int64_t line = 0);
    bool takeHeader(const char *line, std::size_t size);
    // One record line; false on a failure. `last` marks a line without its line end.
    bool takeRecord(const char *line, std::size_t size, std::int64_t fileLine, bool last);

    std::vector<LogData> columns_;
    std::vector<ColumnCount> counts_;
    LogTable table_;
    LoadError error_;
    std::int64_t droppedLine_ = 0;
    int maxColumns_ = kMaxColumns;
    std::size_t readBlockBytes_ = std::size_t(1) << 20;
    std::vector<LogField> fields_;
};

// Gauge scales for the numeric columns from the parameter catalogue (exact name match, the
// last matching entry wins); a matched column with no divisions gets the defaults 5, 10, 1
// decimal, no alert and its rounded maximum as warning value. One that matches nothing gets its
// data's range widened out to whole numbers (see widenOutward), the decimals its numbers show
// (as the loader set them), no alert and no warning zone (a warning value above its maximum).
// A scale narrower than 5 whole numbers gets one division a whole number, so that no two dial
// numbers read alike. Returns the index of the first numeric column whose maximum does not
// round into 32 bits (nothing after it is changed), or -1.
int applyCatalogue(std::vector<LogData> &columns, const std::array<GaugeInfo, kCatalogueSize> &catalogue);
// A scale of whole numbers that no count of 1 to 10 divisions splits into whole numbers (13 wide)
// gets its top end raised to the next multiple of 5 wide, where its ends stay exact.
void widenToDivisions(LogData &column);
// The major divisions of a column's scale: whole-number values where the scale allows (see
// widenToDivisions), otherwise 5.
int wholeDivisions(const LogData &column);

// The decimals a number's text shows: digits after its separator less its exponent, 0 to 9.
std::uint8_t textDecimals(const char *text, std::size_t size);

// A column's Min and Max as whole numbers for a gauge (half to even); nullopt beyond 32 bits.
std::optional<std::pair<std::int32_t, std::int32_t>> gaugeRange(const LogData &column);

} // namespace logs
