#include "logs/LogFileLoader.h"

#include "platform/Convert.h"
#include "lang/Texts.h"
#include "logs/DataLogFile.h"
#include "logs/GaugeFields.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace logs {
namespace {

// Bytes read at a time; progress and cancel are looked at after each block.
constexpr std::size_t kBlockBytes = 1 << 20;

// The next ", " in [p, end), or nullptr.
const char *findSeparator(const char *p, const char *end)
{
    while (p < end) {
        const auto *comma = static_cast<const char *>(std::memchr(p, ',', std::size_t(end - p)));
        if (!comma || comma + 1 >= end)
            return nullptr;
        if (comma[1] == ' ')
            return comma;
        p = comma + 1;
    }
    return nullptr;
}

bool isBlankLine(const char *line, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (line[i] != ' ' && line[i] != '\t')
            return false;
    return true;
}

} // namespace

// Cuts blocks of bytes into lines and hands them on; a line that runs past the block
// waits for the next one.
class LogFileLoader::Reader {
public:
    explicit Reader(LogFileLoader &loader) : loader_(loader) {}

    // The part of [begin, end) not yet taken, or nullptr after a failure. At the end of
    // the file the rest is the last line, which has no line end.
    const char *lines(const char *begin, const char *end, bool atEnd)
    {
        const char *p = begin;
        while (p < end) {
            // A long line that ran past earlier blocks is not searched again from its start.
            const char *from = p + std::min<std::size_t>(known_, std::size_t(end - p));
            const auto *lf = static_cast<const char *>(std::memchr(from, '\n', std::size_t(end - from)));
            const char *lineEnd = lf ? lf : end;
            const auto *cr = from < lineEnd
                                 ? static_cast<const char *>(std::memchr(from, '\r', std::size_t(lineEnd - from)))
                                 : nullptr;
            const char *next;
            if (cr) {
                if (lf && cr + 1 == lf)
                    next = lf + 1; // CR LF
                else if (cr + 1 < end || atEnd)
                    next = cr + 1; // a CR alone
                else
                    next = nullptr; // a CR at the end of the block: its LF may follow
                lineEnd = cr;
            } else {
                next = lf ? lf + 1 : nullptr;
            }
            if (!next) {
                known_ = std::size_t(end - p) - 1;
                break;
            }
            known_ = 0;
            ++line_;
            if (!take(p, std::size_t(lineEnd - p), false))
                return nullptr;
            p = next;
        }
        if (atEnd && p < end) {
            known_ = 0;
            ++line_;
            if (!take(p, std::size_t(end - p), true))
                return nullptr;
            p = end;
        }
        return p;
    }

    bool finish()
    {
        if (!headerTaken_)
            return loader_.fail(LoadError::Kind::NoHeader, 1);
        return true;
    }

private:
    bool take(const char *line, std::size_t size, bool last)
    {
        if (!headerTaken_) {
            headerTaken_ = true;
            return loader_.takeHeader(line, size);
        }
        return loader_.takeRecord(line, size, line_, last);
    }

    LogFileLoader &loader_;
    std::int64_t line_ = 0;
    std::size_t known_ = 0; // bytes at the start of the rest that hold no line end
    bool headerTaken_ = false;
};

QString LoadError::text() const
{
    const QString line = QString::number(this->line);
    switch (kind) {
    case Kind::None:
    case Kind::Cancelled:
        return {};
    case Kind::CannotOpen:
        return langText(texts::ReplayCannotOpen);
    case Kind::NoHeader:
        return langText(texts::ReplayNoHeader);
    case Kind::TooManyColumns:
        return langText(texts::ReplayTooManyColumns).arg(maxColumns);
    case Kind::NoColumns:
        return langText(texts::ReplayNoColumns);
    case Kind::TooManyFields:
        return langText(texts::ReplayTooManyFields).arg(line);
    case Kind::NumberTooLarge:
        return langText(texts::ReplayNumberTooLarge).arg(line);
    case Kind::TooLarge:
        return langText(texts::ReplayTooLarge);
    }
    return {};
}

std::optional<std::vector<QStringView>> LogFileLoader::scanFields(QStringView line)
{
    if (line.isEmpty())
        return std::nullopt;
    std::vector<QStringView> fields;
    const QLatin1StringView separator(datalog::kSeparator);
    qsizetype p = line.indexOf(separator);
    if (p < 0)
        return fields; // the time stamp alone
    qsizetype start = p + 2;
    for (;;) {
        const qsizetype q = line.indexOf(separator, start);
        if (q < 0) {
            fields.push_back(line.mid(start));
            return fields;
        }
        fields.push_back(line.mid(start, q - start));
        start = q + 2;
    }
}

std::optional<float> LogFileLoader::fieldNumber(QStringView field, bool *tooLarge)
{
    return numberFromText(field, tooLarge);
}

std::int32_t LogFileLoader::numberCount(int column) const
{
    return column >= 0 && column < int(counts_.size()) ? counts_[std::size_t(column)].numbers : 0;
}

void LogFileLoader::reset()
{
    columns_.clear();
    counts_.clear();
    table_ = LogTable();
    error_ = LoadError();
    droppedLine_ = 0;
}

bool LogFileLoader::fail(LoadError::Kind kind, std::int64_t line)
{
    error_.kind = kind;
    error_.line = line;
    error_.maxColumns = maxColumns_;
    return false;
}

bool LogFileLoader::load(const QString &path, const Progress &progress)
{
    reset();
    const bool read = loadFile(path, progress);
    settleColumns();
    return read;
}

bool LogFileLoader::loadBytes(const QByteArray &bytes, const Progress &progress)
{
    reset();
    const bool read = loadData(bytes, progress);
    settleColumns();
    return read;
}

bool LogFileLoader::loadFile(const QString &path, const Progress &progress)
{
    // A FIFO or a device would block the window for ever: refused as a file that cannot be read.
    if (!files::isRegularFile(path))
        return fail(LoadError::Kind::CannotOpen);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(LoadError::Kind::CannotOpen);
    LoadProgress where;
    where.total = file.size();
    if (where.total > kMaxFileBytes)
        return fail(LoadError::Kind::TooLarge);
    if (progress && !progress(where))
        return fail(LoadError::Kind::Cancelled);
    try {
        table_.reserve(std::size_t(where.total) + 64);
        Reader reader(*this);
        std::vector<char> buffer;
        std::size_t carried = 0; // the start of a line from the last block
        for (;;) {
            if (buffer.size() < carried + readBlockBytes_)
                buffer.resize(carried + readBlockBytes_);
            const qint64 got = file.read(buffer.data() + carried, qint64(readBlockBytes_));
            if (got < 0)
                return fail(LoadError::Kind::CannotOpen);
            const bool atEnd = got == 0 || file.atEnd();
            const char *end = buffer.data() + carried + std::size_t(got);
            const char *rest = reader.lines(buffer.data(), end, atEnd);
            if (!rest)
                return false;
            where.done += got;
            where.record = table_.recordCount();
            if (progress && !progress(where))
                return fail(LoadError::Kind::Cancelled);
            if (atEnd)
                break;
            carried = std::size_t(end - rest);
            std::memmove(buffer.data(), rest, carried);
        }
        return reader.finish();
    } catch (const std::bad_alloc &) {
        return fail(LoadError::Kind::TooLarge);
    }
}

bool LogFileLoader::loadData(const QByteArray &bytes, const Progress &progress)
{
    LoadProgress where;
    where.total = bytes.size();
    if (where.total > kMaxFileBytes)
        return fail(LoadError::Kind::TooLarge);
    if (progress && !progress(where))
        return fail(LoadError::Kind::Cancelled);
    try {
        table_.reserve(std::size_t(where.total) + 64);
        Reader reader(*this);
        const char *p = bytes.constData();
        const char *const end = p + bytes.size();
        const char *blockEnd = p;
        for (;;) {
            blockEnd = std::size_t(end - blockEnd) > kBlockBytes ? blockEnd + kBlockBytes : end;
            const bool atEnd = blockEnd == end;
            p = reader.lines(p, blockEnd, atEnd);
            if (!p)
                return false;
            where.done = blockEnd - bytes.constData();
            where.record = table_.recordCount();
            if (progress && !progress(where))
                return fail(LoadError::Kind::Cancelled);
            if (atEnd)
                break;
        }
        return reader.finish();
    } catch (const std::bad_alloc &) {
        return fail(LoadError::Kind::TooLarge);
    }
}

bool LogFileLoader::takeHeader(const char *line, std::size_t size)
{
    if (size == 0)
        return fail(LoadError::Kind::NoHeader, 1);
    const char *end = line + size;
    const char *sep = findSeparator(line, end);
    if (!sep)
        return fail(LoadError::Kind::NoColumns, 1);
    // One encoding for the whole file, as it was written: every caption and text read alike.
    const TextCoding coding = headerCoding(line, size);
    table_.setCoding(coding);
    const char *p = sep + 2;
    std::vector<QString> names;
    for (;;) {
        const char *next = findSeparator(p, end);
        const char *fieldEnd = next ? next : end;
        if (int(names.size()) >= maxColumns_)
            return fail(LoadError::Kind::TooManyColumns, 1);
        names.push_back(fieldBytesText(p, std::size_t(fieldEnd - p), coding));
        if (!next)
            break;
        p = next + 2;
    }
    columns_.resize(names.size());
    counts_.assign(names.size(), ColumnCount());
    for (std::size_t c = 0; c < names.size(); ++c)
        columns_[c].setName(names[c]);
    table_.setColumns(int(names.size()));
    fields_.reserve(names.size());
    return true;
}

bool LogFileLoader::takeRecord(const char *line, std::size_t size, std::int64_t fileLine, bool last)
{
    if (isBlankLine(line, size))
        return true;
    // The writer ends every line, so a last line without its end was cut while being written,
    // also where what is left looks whole.
    if (last) {
        droppedLine_ = fileLine;
        return true;
    }
    if (table_.recordCount() == std::numeric_limits<std::int32_t>::max())
        return fail(LoadError::Kind::TooLarge);

    fields_.clear();
    const char *end = line + size;
    if (const char *sep = findSeparator(line, end)) {
        const char *p = sep + 2;
        for (;;) {
            const char *next = findSeparator(p, end);
            const char *fieldEnd = next ? next : end;
            if (fields_.size() >= columns_.size())
                return fail(LoadError::Kind::TooManyFields, fileLine);
            LogField f;
            const std::size_t n = std::size_t(fieldEnd - p);
            if (const auto d = plainDecimal(p, n)) {
                f.kind = LogField::Kind::Number;
                f.number = *d;
            } else {
                f.kind = LogField::Kind::Text;
                f.bytes = p;
                f.size = std::uint32_t(n);
            }
            fields_.push_back(f);
            if (!next)
                break;
            p = next + 2;
        }
    }

    const std::int32_t record = table_.recordCount() + 1;
    const std::size_t count = fields_.size();
    std::array<std::optional<float>, kMaxColumns> values;
    std::array<std::uint8_t, kMaxColumns> decimals{};
    for (std::size_t c = 0; c < count; ++c) {
        const LogField &f = fields_[c];
        if (f.kind == LogField::Kind::Number) {
            values[c] = decimalValue(f.number);
            // As textDecimals: a gauge shows nine decimals at most (1.4142135623 is no 1).
            decimals[c] = std::min<std::uint8_t>(f.number.decimals, 9);
            continue;
        }
        // A number beyond single precision ("1e39") is a bad field of its column, as a text
        // is; the rest of the log stays readable.
        values[c] = numberFromBytes(f.bytes, f.size);
        if (values[c])
            decimals[c] = textDecimals(f.bytes, f.size);
    }

    for (std::size_t c = 0; c < count; ++c) {
        ColumnCount &counted = counts_[c];
        if (record == 1)
            counted.inFirstRecord = true;
        if (const auto &v = values[c]) {
            if (counted.numbers == 0) {
                counted.min = *v;
                counted.max = *v;
            } else if (*v < counted.min) {
                counted.min = *v;
            } else if (*v > counted.max) {
                counted.max = *v;
            }
            ++counted.numbers;
            counted.decimals = std::max(counted.decimals, decimals[c]);
        } else {
            ++counted.texts;
        }
    }
    table_.append(fields_.data(), int(count));
    return true;
}

void LogFileLoader::settleColumns()
{
    for (std::size_t c = 0; c < columns_.size() && c < counts_.size(); ++c) {
        const ColumnCount &counted = counts_[c];
        LogData &column = columns_[c];
        // A stray text ("ERR" in record 1) does not turn a column of numbers into a lamp.
        const bool numeric = counted.numbers > 0 && counted.numbers >= counted.texts;
        column.setIsGauge(numeric);
        if (numeric) {
            column.setMin(counted.min);
            column.setMax(counted.max);
            // What a gauge shows of a column no catalogue entry describes: its numbers as written.
            column.setDecPointNum(counted.decimals);
            continue;
        }
        // A text column spans 0 to 1 (0 to 0 when record 1 has no field for it), widened by
        // the numbers it holds.
        float min = 0;
        float max = counted.inFirstRecord ? 1.0f : 0.0f;
        if (counted.numbers > 0) {
            min = std::min(min, counted.min);
            max = std::max(max, counted.max);
        }
        column.setMin(min);
        column.setMax(max);
    }
}

namespace {

// The whole-number divisions of a scale, close to five: 1 to 4 for a scale under 5 wide,
// otherwise the first of 5, 4, 6, 3, 7, 8, 9, 10 that divides it; 0 when none does.
int wholeDivisionCount(double span)
{
    if (!(span >= 1) || span != std::floor(span))
        return 0;
    if (span < 5)
        return int(span);
    for (const int n : {5, 4, 6, 3, 7, 8, 9, 10})
        if (std::fmod(span, double(n)) == 0)
            return n;
    return 0;
}

// Every whole number below this is held exactly by a column's single-precision ends.
constexpr double kExactEnds = 16777216.0;

} // namespace

void widenToDivisions(LogData &column)
{
    const double low = column.Min();
    const double high = column.Max();
    const double span = high - low;
    if (wholeDivisionCount(span) > 0 || !(span >= 1) || span != std::floor(span))
        return;
    // A scale 13 wide goes to 15, five divisions of 3: only the top end moves, by at most 4.
    const double extra = 5 - std::fmod(span, 5.0);
    if (std::fabs(low) < kExactEnds && std::fabs(high + extra) < kExactEnds)
        column.setMax(float(high + extra));
}

int wholeDivisions(const LogData &column)
{
    const int n = wholeDivisionCount(double(column.Max()) - double(column.Min()));
    return n > 0 ? n : 5;
}

int applyCatalogue(std::vector<LogData> &columns, const std::array<GaugeInfo, kCatalogueSize> &catalogue)
{
    for (std::size_t c = 0; c < columns.size(); ++c) {
        LogData &column = columns[c];
        if (!column.isGauge())
            continue;
        bool matched = false;
        for (const GaugeInfo &entry : catalogue) {
            // The writer keeps a caption holding ", " in one column (see headerCaption).
            if (entry.Name() != column.Name() && datalog::headerCaption(entry.Name()) != column.Name())
                continue;
            matched = true;
            column.setMin(float(entry.minVal()));
            column.setMax(float(entry.maxVal()));
            column.setWarn(entry.warnVal());
            column.setTickerNum(entry.tickerNum());
            column.setSubTickerNum(entry.subTickerNum());
            column.setDecPointNum(entry.decPointNum());
            column.setVAlert(entry.vAlert());
        }
        if (column.tickerNum() == 0) {
            const auto warn = convert::roundToInt32(column.Max());
            if (!warn)
                return int(c);
            column.setWarn(*warn);
            column.setSubTickerNum(10);
            column.setVAlert(false);
            if (matched) {
                column.setDecPointNum(1);
            } else {
                // Rounding the data's own range to the nearest whole numbers could collapse it
                // (13.6 to 14.16 would read 14 at every record).
                widenOutward(column);
                widenToDivisions(column);
                // Nobody set a warning for it: none inside its scale.
                if (const auto top = convert::roundToInt32(column.Max()))
                    column.setWarn(*top < std::numeric_limits<std::int32_t>::max() ? *top + 1 : *top);
            }
            // Divisions whose values are whole numbers, as the dial prints them: five of a scale
            // 2 wide would number it 13 13 14 14 15 15, five of 0 to 6 would put "4" at 3.6.
            column.setTickerNum(wholeDivisions(column));
        }
    }
    return -1;
}

std::uint8_t textDecimals(const char *text, std::size_t size)
{
    int fraction = 0;
    bool inFraction = false;
    std::size_t i = 0;
    for (; i < size; ++i) {
        const char ch = text[i];
        if (ch == '.' || ch == ',')
            inFraction = true;
        else if (ch == 'e' || ch == 'E')
            break;
        else if (inFraction && ch >= '0' && ch <= '9')
            ++fraction;
    }
    int exponent = 0;
    if (i < size) {
        const QByteArray digits(text + i + 1, qsizetype(size - i - 1));
        bool ok = false;
        exponent = digits.trimmed().toInt(&ok);
        if (!ok)
            exponent = 0;
    }
    return std::uint8_t(std::clamp(fraction - exponent, 0, 9));
}

std::optional<std::pair<std::int32_t, std::int32_t>> gaugeRange(const LogData &column)
{
    const auto min = convert::roundToInt32(column.Min());
    const auto max = convert::roundToInt32(column.Max());
    if (!min || !max)
        return std::nullopt;
    return std::make_pair(*min, *max);
}

} // namespace logs
