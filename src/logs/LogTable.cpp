/*
 * Packs log records one after another into a single byte vector and decodes them again on demand.
 * append writes the field count and then one code per field, which is a number, an index into the
 * dictionary of short texts, or the length of text bytes that follow. Records differ in length, so
 * blockStart_ keeps the offset of the first record of each block, and recordStart skips forward
 * from there. field repeats that search on every call, while a Walker finds its place once and
 * then reads on. Decoded texts point into the table's own storage.
 */
#include "logs/LogTable.h"

#include <QStringDecoder>
#include <cstring>

namespace logs {
namespace {

// Dictionary: texts this short, up to this many different ones; others are kept inline.
constexpr std::uint32_t kDictionaryTextMax = 32;
constexpr std::uint32_t kDictionaryMax = 4096;

// Field codes, by their low bits: ..0 number, 01 dictionary text, 11 inline text.
constexpr std::uint64_t kDictionaryTag = 1;
constexpr std::uint64_t kInlineTag = 3;

// Writes seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC
// 02. Returns the position after the last byte.
std::uint8_t *putVarint(std::uint8_t *out, std::uint64_t v)
{
    while (v >= 0x80) {
        *out++ = std::uint8_t(v) | 0x80;
        v >>= 7;
    }
    *out++ = std::uint8_t(v);
    return out;
}

// 64 bits in groups of seven take at most ten bytes; append sizes its buffer by this.
constexpr std::size_t kMaxVarint = 10;

// Moves p past the value. Nothing marks the end of the data, so p must stand at the start of a
// value written by putVarint.
std::uint64_t getVarint(const std::uint8_t *&p)
{
    std::uint64_t v = 0;
    int shift = 0;
    for (;;) {
        const std::uint8_t b = *p++;
        v |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
        shift += 7;
    }
}

// Zigzag folds the sign into the lowest bit, so that small negative numbers stay short too.
// "-12,5" has mantissa -125, zigzag 249, payload 249 * 32 + 2 + 1 = 7971 and code 15942, which
// takes two bytes. Fifteen digits need 51 bits after zigzag and the whole code 57, so nothing is
// shifted out.
std::uint64_t numberCode(const PlainDecimal &d)
{
    const std::uint64_t zigzag = (std::uint64_t(d.mantissa) << 1) ^ std::uint64_t(d.mantissa >> 63);
    const std::uint64_t payload = (zigzag << 5) | (std::uint64_t(d.decimals) << 1) | (d.comma ? 1 : 0);
    return payload << 1;
}

PlainDecimal numberFromCode(std::uint64_t code)
{
    const std::uint64_t payload = code >> 1;
    PlainDecimal d;
    d.comma = payload & 1;
    d.decimals = std::uint8_t((payload >> 1) & 0x0F);
    const std::uint64_t zigzag = payload >> 5;
    // Undoes the zigzag: 249 gives 124 ^ -1 = -125.
    d.mantissa = std::int64_t(zigzag >> 1) ^ -std::int64_t(zigzag & 1);
    return d;
}

} // namespace

QString fieldBytesText(const char *bytes, std::size_t size, TextCoding coding)
{
    const QByteArrayView view(bytes, qsizetype(size));
    if (coding == TextCoding::Latin1)
        return QString::fromLatin1(view);
    bool ascii = true;
    for (std::size_t i = 0; i < size && ascii; ++i)
        ascii = (static_cast<unsigned char>(bytes[i]) & 0x80) == 0;
    if (ascii)
        return QString::fromLatin1(view);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    // Latin-1 gives every byte a character, so a field that is not valid UTF-8 still shows as
    // something.
    if (utf8.hasError())
        return QString::fromLatin1(view);
    return text;
}

TextCoding headerCoding(const char *bytes, std::size_t size)
{
    bool ascii = true;
    for (std::size_t i = 0; i < size && ascii; ++i)
        ascii = (static_cast<unsigned char>(bytes[i]) & 0x80) == 0;
    // An ASCII header settles nothing; with Guess, fieldBytesText tests each field by its own
    // bytes.
    if (ascii)
        return TextCoding::Guess;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes, qsizetype(size)));
    if (decoder.hasError())
        return TextCoding::Latin1;
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return TextCoding::Utf8;
    return TextCoding::Latin1;
}

QString LogField::text() const
{
    switch (kind) {
    case Kind::Missing:
        return QString();
    case Kind::Number:
        return decimalText(number);
    case Kind::Text:
        return fieldBytesText(bytes, size, coding);
    }
    return QString();
}

std::optional<float> LogField::value() const
{
    switch (kind) {
    case Kind::Missing:
        return std::nullopt;
    case Kind::Number:
        return decimalValue(number);
    case Kind::Text:
        // A field kept as text can still be a number in a form PlainDecimal does not hold, such as
        // "+5" or "1e3". It is parsed anew on each call.
        return numberFromBytes(bytes, size);
    }
    return std::nullopt;
}

bool LogField::textIs(const char *s) const
{
    const std::size_t n = std::strlen(s);
    return kind == Kind::Text && size == n && std::memcmp(bytes, s, n) == 0;
}

void LogTable::reserve(std::size_t bytes) { data_.reserve(bytes); }

std::uint32_t LogTable::dictionaryIndex(const char *bytes, std::uint32_t size, int column)
{
    // A column mostly repeats its last text.
    if (std::size_t(column) >= lastText_.size())
        lastText_.resize(std::size_t(column) + 1, 0);
    // Entries are index + 1, so that 0 can mean no text yet in this column.
    if (const std::uint32_t last = lastText_[std::size_t(column)]) {
        const QByteArray &known = dictionary_[last - 1];
        if (known.size() == qsizetype(size) && std::memcmp(known.constData(), bytes, size) == 0)
            return last - 1;
    }
    // fromRawData wraps the caller's bytes without a copy, which is enough for a lookup; the key
    // inserted below is the dictionary's own copy.
    const auto found = dictionaryLookup_.constFind(QByteArray::fromRawData(bytes, qsizetype(size)));
    std::uint32_t index;
    if (found != dictionaryLookup_.constEnd()) {
        index = found.value();
    } else {
        // A full dictionary still finds its known texts. For a new one kDictionaryMax, which is
        // never a valid index, tells append to keep it inline.
        if (dictionary_.size() >= kDictionaryMax)
            return kDictionaryMax;
        index = std::uint32_t(dictionary_.size());
        dictionary_.emplace_back(bytes, qsizetype(size));
        dictionaryLookup_.insert(dictionary_.back(), index);
    }
    lastText_[std::size_t(column)] = index + 1;
    return index;
}

void LogTable::append(const LogField *fields, int count)
{
    // Noted before the record's bytes go in, so entry k is the offset of record k * kBlock + 1.
    if (records_ % kBlock == 0)
        blockStart_.push_back(data_.size());
    // The record is put together in a buffer of its largest possible size, then copied once.
    std::size_t bound = kMaxVarint * (std::size_t(count) + 1);
    for (int c = 0; c < count; ++c)
        if (fields[c].kind == LogField::Kind::Text)
            bound += fields[c].size;
    std::uint8_t small[1024];
    std::vector<std::uint8_t> large;
    std::uint8_t *begin = small;
    // With numbers alone, 101 fields need 1020 bytes and fit the stack buffer; 102 need 1030 and
    // go to the vector.
    if (bound > sizeof small) {
        large.resize(bound);
        begin = large.data();
    }
    std::uint8_t *out = putVarint(begin, std::uint64_t(count));
    for (int c = 0; c < count; ++c) {
        const LogField &f = fields[c];
        if (f.kind == LogField::Kind::Number) {
            out = putVarint(out, numberCode(f.number));
            continue;
        }
        if (f.size <= kDictionaryTextMax) {
            const std::uint32_t index = dictionaryIndex(f.bytes, f.size, c);
            if (index < kDictionaryMax) {
                out = putVarint(out, (std::uint64_t(index) << 2) | kDictionaryTag);
                continue;
            }
        }
        // The length goes first so that readers can step over the text: 40 bytes give code 163,
        // then the bytes themselves.
        out = putVarint(out, (std::uint64_t(f.size) << 2) | kInlineTag);
        std::memcpy(out, f.bytes, f.size);
        out += f.size;
    }
    data_.insert(data_.end(), begin, out);
    ++records_;
}

// Returns the position of the next field. An inline text points into data_, so a later append may
// leave it dangling; out.coding is left for the caller to set.
const std::uint8_t *LogTable::decodeField(const std::uint8_t *p, const std::vector<QByteArray> &dictionary,
                                          LogField &out)
{
    const std::uint64_t code = getVarint(p);
    if ((code & 1) == 0) {
        out.kind = LogField::Kind::Number;
        out.number = numberFromCode(code);
        return p;
    }
    out.kind = LogField::Kind::Text;
    if ((code & 3) == kDictionaryTag) {
        const QByteArray &text = dictionary[std::size_t(code >> 2)];
        out.bytes = text.constData();
        out.size = std::uint32_t(text.size());
        return p;
    }
    out.bytes = reinterpret_cast<const char *>(p);
    out.size = std::uint32_t(code >> 2);
    return p + out.size;
}

std::uint64_t LogTable::readCount(const std::uint8_t *&p) { return getVarint(p); }

const std::uint8_t *LogTable::skipFields(const std::uint8_t *p, int n)
{
    for (int c = 0; c < n; ++c) {
        const std::uint64_t code = getVarint(p);
        // Only an inline text has bytes after its code; a number or dictionary index ends with the
        // code itself.
        if ((code & 3) == kInlineTag)
            p += code >> 2;
    }
    return p;
}

const std::uint8_t *LogTable::skipRecord(const std::uint8_t *p)
{
    const std::uint64_t count = getVarint(p);
    for (std::uint64_t c = 0; c < count; ++c) {
        const std::uint64_t code = getVarint(p);
        if ((code & 3) == kInlineTag)
            p += code >> 2;
    }
    return p;
}

// Records count from 1, and `record` must exist. At most kBlock - 1 records are skipped, so the
// cost does not grow with the length of the log.
const std::uint8_t *LogTable::recordStart(std::int32_t record) const
{
    const std::size_t index = std::size_t(record - 1);
    const std::uint8_t *p = data_.data() + blockStart_[index / kBlock];
    for (std::size_t k = 0; k < index % kBlock; ++k)
        p = skipRecord(p);
    return p;
}

int LogTable::fieldCount(std::int32_t record) const
{
    if (record < 1 || record > records_)
        return 0;
    const std::uint8_t *p = recordStart(record);
    return int(getVarint(p));
}

LogField LogTable::field(std::int32_t record, int column) const
{
    LogField out;
    out.coding = coding_;
    if (record < 1 || record > records_ || column < 0)
        return out;
    const std::uint8_t *p = recordStart(record);
    const int count = int(getVarint(p));
    if (column >= count)
        return out;
    for (int c = 0; c < column; ++c) {
        const std::uint64_t code = getVarint(p);
        if ((code & 3) == kInlineTag)
            p += code >> 2;
    }
    decodeField(p, dictionary_, out);
    return out;
}

// An estimate: sizes in use rather than reserved capacity, a flat extra for each dictionary text,
// and nothing for the lookup or lastText_.
std::size_t LogTable::storageBytes() const
{
    std::size_t n = data_.size() + blockStart_.size() * sizeof(std::uint64_t);
    for (const QByteArray &text : dictionary_)
        n += std::size_t(text.size()) + 32;
    return n;
}

LogTable::Walker::Walker(const LogTable &table, std::int32_t first) : table_(table)
{
    for (LogField &f : fields_)
        f.coding = table.coding_;
    missing_.coding = table.coding_;
    if (first < 1)
        first = 1;
    // Stands one before the first record, as next() steps forward before it decodes.
    record_ = first - 1;
    if (first <= table.records_)
        p_ = table.recordStart(first);
}

bool LogTable::Walker::next()
{
    if (!p_ || record_ >= table_.records_)
        return false;
    ++record_;
    count_ = int(getVarint(p_));
    for (int c = 0; c < count_; ++c) {
        if (c < kMaxFields) {
            p_ = decodeField(p_, table_.dictionary_, fields_[std::size_t(c)]);
        } else {
            // Fields past kMaxFields are decoded all the same, because that is what brings p_ to
            // the next record.
            LogField ignored;
            p_ = decodeField(p_, table_.dictionary_, ignored);
        }
    }
    return true;
}

// The reference is to the walker's own field, which the following next() overwrites. A column this
// record does not have gives missing_, not a value left from a longer record.
const LogField &LogTable::Walker::field(int column) const
{
    if (column < 0 || column >= count_ || column >= kMaxFields)
        return missing_;
    return fields_[std::size_t(column)];
}

} // namespace logs
