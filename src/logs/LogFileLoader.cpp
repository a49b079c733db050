#include "logs/LogFileLoader.h"

#include "common/Convert.h"
#include "lang/Texts.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <cmath>
#include <limits>
#include <new>

namespace logs {
namespace {

const QString kSeparator = QStringLiteral(", ");

// The writer uses one byte a character unless a caption needs more, and then UTF-8 for the
// whole file: bytes that are not valid UTF-8 are that single-byte text.
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

// Where the lines of the records lie in the decoded text.
class RecordLines {
public:
    explicit RecordLines(const QString &text) : text_(text)
    {
        const qsizetype cr = text.indexOf(QLatin1Char('\r'));
        const qsizetype firstLf = text.indexOf(QLatin1Char('\n'));
        end_ = text.size();
        lfFile_ = firstLf >= 0 && (cr < 0 || firstLf < cr);
        if (lfFile_) {
            // Everything up to the first CR is the file; the header ends at the first LF.
            end_ = cr < 0 ? text.size() : cr;
            header_ = QStringView(text).left(firstLf);
            first_ = firstLf + 1;
        } else {
            header_ = QStringView(text).left(cr < 0 ? text.size() : cr);
            first_ = cr < 0 ? text.size() : cr + 1;
            if (cr >= 0 && first_ < text.size() && text.at(first_) == QLatin1Char('\n'))
                ++first_;
        }
        pos_ = first_;
    }

    bool empty() const { return text_.isEmpty(); }
    QStringView header() const { return header_; }
    void rewind() { pos_ = first_; }
    qsizetype position() const { return pos_; }

    // The next record line; false at the end.
    bool next(QStringView &line)
    {
        if (lfFile_) {
            // A last record without its LF does not count.
            const qsizetype lf = text_.indexOf(QLatin1Char('\n'), pos_);
            if (lf < 0 || lf >= end_)
                return false;
            line = QStringView(text_).mid(pos_, lf - pos_);
            pos_ = lf + 1;
            return true;
        }
        if (pos_ >= end_)
            return false;
        const qsizetype cr = text_.indexOf(QLatin1Char('\r'), pos_);
        if (cr < 0) {
            line = QStringView(text_).mid(pos_);
            pos_ = end_;
            return true;
        }
        line = QStringView(text_).mid(pos_, cr - pos_);
        pos_ = cr + 1;
        if (pos_ < end_ && text_.at(pos_) == QLatin1Char('\n'))
            ++pos_;
        return true;
    }

private:
    const QString &text_;
    QStringView header_;
    qsizetype first_ = 0;
    qsizetype pos_ = 0;
    qsizetype end_ = 0;
    bool lfFile_ = false;
};

const QLocale &numberLocale()
{
    // Re-made when the default locale changes (tests switch it).
    static QLocale base;
    static QLocale locale = [] {
        QLocale l;
        l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
        return l;
    }();
    const QLocale current;
    if (!(current == base)) {
        base = current;
        locale = current;
        locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    }
    return locale;
}

} // namespace

QStringView LogTable::view(std::int32_t record, int column) const
{
    if (record < 0 || record > records_ || column < 0 || column >= columns_)
        return {};
    const std::size_t index = std::size_t(record) * std::size_t(columns_) + std::size_t(column);
    if (index >= cells_.size())
        return {};
    const Cell &cell = cells_[index];
    return QStringView(text_).mid(cell.offset, cell.length);
}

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
        return langText(texts::ReplayTooManyColumns);
    case Kind::NoColumns:
        return langText(texts::ReplayNoColumns);
    case Kind::TooManyFields:
        return langText(texts::ReplayTooManyFields).arg(line);
    case Kind::EmptyLine:
        return langText(texts::ReplayEmptyLine).arg(line);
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
    qsizetype p = line.indexOf(kSeparator);
    if (p < 0)
        return fields; // the time stamp alone
    qsizetype start = p + 2;
    for (;;) {
        const qsizetype q = line.indexOf(kSeparator, start);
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
    if (tooLarge)
        *tooLarge = false;
    const QStringView trimmed = field.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = numberLocale().toDouble(trimmed, &ok);
    if (!ok) {
        // Out of double range is still a number, only too large; "inf" and "nan" are texts.
        if (std::isinf(value) && tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    if (std::fabs(value) > double(std::numeric_limits<float>::max())) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    return float(value);
}

bool LogFileLoader::fail(LoadError::Kind kind, std::int64_t line)
{
    error_.kind = kind;
    error_.line = line;
    return false;
}

bool LogFileLoader::load(const QString &path, const Progress &progress)
{
    columns_.clear();
    table_ = LogTable();
    error_ = LoadError();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(LoadError::Kind::CannotOpen);
    if (file.size() > kMaxFileBytes)
        return fail(LoadError::Kind::TooLarge);
    try {
        table_.text_ = decode(file.readAll());
    } catch (const std::bad_alloc &) {
        return fail(LoadError::Kind::TooLarge);
    }
    file.close();

    RecordLines lines(table_.text_);
    const auto names = scanFields(lines.header());
    if (lines.empty() || !names)
        return fail(LoadError::Kind::NoHeader, 1);
    if (int(names->size()) > kMaxColumns)
        return fail(LoadError::Kind::TooManyColumns, 1);
    if (names->empty())
        return fail(LoadError::Kind::NoColumns, 1);
    columns_.resize(names->size());
    for (std::size_t c = 0; c < names->size(); ++c)
        columns_[c].setName((*names)[c].toString());

    LoadProgress where;
    where.total = table_.text_.size();

    // Counting first, so that the table is made once at its final size.
    std::int32_t count = 0;
    QStringView line;
    while (lines.next(line)) {
        if (count == std::numeric_limits<std::int32_t>::max())
            return fail(LoadError::Kind::TooLarge);
        ++count;
        where.record = count;
        where.done = lines.position();
        if (progress && !progress(where))
            return fail(LoadError::Kind::Cancelled);
    }

    table_.columns_ = int(columns_.size());
    try {
        table_.cells_.assign((std::size_t(count) + 1) * columns_.size(), LogTable::Cell{});
    } catch (const std::bad_alloc &) {
        return fail(LoadError::Kind::TooLarge);
    }
    table_.records_ = count;

    lines.rewind();
    where.pass = LoadProgress::Pass::Storing;
    std::int32_t record = 0;
    while (record < count && lines.next(line)) {
        ++record;
        if (!storeRecord(record, line))
            return false;
        where.record = record;
        where.done = lines.position();
        if (progress && !progress(where))
            return fail(LoadError::Kind::Cancelled);
    }
    return true;
}

bool LogFileLoader::storeRecord(std::int32_t record, QStringView line)
{
    const std::int64_t fileLine = std::int64_t(record) + 1;
    const auto fields = scanFields(line);
    if (!fields)
        return fail(LoadError::Kind::EmptyLine, fileLine);
    if (fields->size() > columns_.size())
        return fail(LoadError::Kind::TooManyFields, fileLine);
    const QChar *base = table_.text_.constData();
    LogTable::Cell *row = table_.cells_.data() + std::size_t(record) * columns_.size();
    for (std::size_t c = 0; c < fields->size(); ++c) {
        const QStringView field = (*fields)[c];
        row[c].offset = std::uint32_t(field.data() - base);
        row[c].length = std::uint32_t(field.size());
        LogData &column = columns_[c];
        bool tooLarge = false;
        const auto value = fieldNumber(field, &tooLarge);
        if (tooLarge)
            return fail(LoadError::Kind::NumberTooLarge, fileLine);
        if (value) {
            // The first record decides the kind; every number widens the range.
            if (record == 1) {
                column.setMin(*value);
                column.setMax(*value);
                column.setIsGauge(true);
            }
            if (*value < column.Min())
                column.setMin(*value);
            if (*value > column.Max())
                column.setMax(*value);
        } else if (record == 1) {
            column.setMin(0);
            column.setMax(1);
            column.setIsGauge(false);
        }
    }
    return true;
}

int applyCatalogue(std::vector<LogData> &columns, const std::array<GaugeInfo, kCatalogueSize> &catalogue)
{
    for (std::size_t c = 0; c < columns.size(); ++c) {
        LogData &column = columns[c];
        if (!column.isGauge())
            continue;
        for (const GaugeInfo &entry : catalogue) {
            if (entry.Name() != column.Name())
                continue;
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
            column.setTickerNum(5);
            column.setSubTickerNum(10);
            column.setDecPointNum(1);
            column.setVAlert(false);
        }
    }
    return -1;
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
