#pragma once
#include "logs/LogData.h"
#include "params/ParamRecords.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Reads a data log file (header "Time, <name>, ..." and one record a line, fields split at
// ", ") into one LogData per data column and a table of the field texts by record and column.
// Lines end at CR or CR LF; a file whose first line holds LFs is read as an LF file, whose
// last record counts only when an LF ends it. The time stamps are not kept.
namespace logs {

// The field texts, record 1 to recordCount() in file order, column 0 = first after the time.
// Out of range (record 0 included) reads as an empty text.
class LogTable {
public:
    std::int32_t recordCount() const { return records_; }
    int columnCount() const { return columns_; }
    QString text(std::int32_t record, int column) const { return view(record, column).toString(); }
    QStringView view(std::int32_t record, int column) const;

private:
    friend class LogFileLoader;
    struct Cell {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    QString text_; // the decoded file; cells point into it
    std::vector<Cell> cells_;
    std::int32_t records_ = 0;
    int columns_ = 0;
};

// Where in the file a load is, for a progress display.
struct LoadProgress {
    enum class Pass { Counting, Storing };
    Pass pass = Pass::Counting;
    std::int32_t record = 0;  // records counted or stored so far
    std::int64_t done = 0;    // characters of the file behind
    std::int64_t total = 0;   // characters of the file
};

// Why a load failed; `line` is the line of the file (the header is line 1) where it applies.
struct LoadError {
    enum class Kind {
        None,
        CannotOpen,     // missing or unreadable
        NoHeader,       // empty file or empty first line
        TooManyColumns, // more than kMaxColumns data fields in the header
        NoColumns,      // header without any data field
        TooManyFields,  // a record with more fields than the header
        EmptyLine,      // an empty line among the records
        NumberTooLarge, // a number beyond single precision
        TooLarge,       // beyond what fits in memory
        Cancelled,      // the progress callback asked to stop
    };
    Kind kind = Kind::None;
    std::int64_t line = 0;
    // The reason in the user's language (empty for None and Cancelled).
    QString text() const;
};

class LogFileLoader {
public:
    static constexpr int kMaxColumns = 51;
    // Files beyond this are refused before reading: the table points into the text with 32 bits.
    static constexpr std::int64_t kMaxFileBytes = std::int64_t(1) << 30;

    // Called after every record of both passes; false stops the load (LoadError::Cancelled).
    using Progress = std::function<bool(const LoadProgress &)>;

    // Reads the whole file. On failure what was read up to the failure stays (the columns named
    // so far, the texts stored so far); error() tells why.
    bool load(const QString &path, const Progress &progress = {});

    const std::vector<LogData> &columns() const { return columns_; }
    std::vector<LogData> &columns() { return columns_; }
    const LogTable &table() const { return table_; }
    std::int32_t recCount() const { return table_.records_; }
    const LoadError &error() const { return error_; }

    // The data fields of one line: the time stamp (up to the first ", ") is skipped; a line
    // without ", " has none. nullopt for an empty line.
    static std::optional<std::vector<QStringView>> scanFields(QStringView line);
    // A field read as a number under the user's locale (surrounding blanks allowed);
    // nullopt when it is not one. `tooLarge` is set for a number beyond single precision.
    static std::optional<float> fieldNumber(QStringView field, bool *tooLarge = nullptr);

private:
    bool fail(LoadError::Kind kind, std::int64_t line = 0);
    bool storeRecord(std::int32_t record, QStringView line);

    std::vector<LogData> columns_;
    LogTable table_;
    LoadError error_;
};

// Gauge scales for the numeric columns from the parameter catalogue (exact name match, the
// last matching entry wins); a column with no divisions gets the defaults 5, 10, 1 decimal,
// no alert and its rounded maximum as warning value. Returns the index of the first numeric
// column whose maximum does not round into 32 bits (nothing after it is changed), or -1.
int applyCatalogue(std::vector<LogData> &columns, const std::array<GaugeInfo, kCatalogueSize> &catalogue);

// A column's Min and Max as whole numbers for a gauge (half to even); nullopt beyond 32 bits.
std::optional<std::pair<std::int32_t, std::int32_t>> gaugeRange(const LogData &column);

} // namespace logs
