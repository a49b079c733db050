#pragma once
#include "logs/LogNumber.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The records of a loaded log, kept in about the room the file takes: each record is its
// field count and one short code per field present. A field in the writer's number form is
// kept as its digits, a text that repeats as an index into a small dictionary, any other
// text as its bytes. So a record costs what its line costs, however many columns the header
// names, and every field's text comes back exactly as it stood in the file.
namespace logs {

// How a file's bytes are read as text. The writer takes one byte a character unless a caption
// needs more, then UTF-8 for the whole file; its records are ASCII. A header with no byte
// beyond ASCII says nothing: each text field is then read as UTF-8 where it is valid UTF-8.
enum class TextCoding : std::uint8_t { Guess, Latin1, Utf8 };

// One field of a record.
struct LogField {
    enum class Kind : std::uint8_t { Missing, Number, Text };
    Kind kind = Kind::Missing;
    PlainDecimal number;         // Kind::Number
    const char *bytes = nullptr; // Kind::Text: the field's bytes as in the file
    std::uint32_t size = 0;
    TextCoding coding = TextCoding::Guess; // the file's

    // The text as it stood in the file (empty when missing).
    QString text() const;
    // The field read as a number, also a text that reads as one; nullopt otherwise.
    std::optional<float> value() const;
    // The text equals `s` exactly.
    bool textIs(const char *s) const;
};

// The bytes of a field to a text in the file's coding; bytes that are not valid UTF-8 are read
// one byte a character.
QString fieldBytesText(const char *bytes, std::size_t size, TextCoding coding);
// The coding a file was written in, from its header line: UTF-8 only when the header is valid
// UTF-8 and holds a character beyond one byte, so "Ã©" written one byte a character stays "Ã©".
TextCoding headerCoding(const char *bytes, std::size_t size);

class LogTable {
public:
    static constexpr int kMaxFields = 64;

    // Records are numbered 1 to recordCount(); column 0 is the first after the time.
    std::int32_t recordCount() const { return records_; }
    int columnCount() const { return columns_; }
    TextCoding coding() const { return coding_; }
    // Fields the record's line held (a short line holds fewer than the header); 0 out of range.
    int fieldCount(std::int32_t record) const;
    LogField field(std::int32_t record, int column) const;
    // Out of range (record 0 included) or missing reads as an empty text.
    QString text(std::int32_t record, int column) const { return field(record, column).text(); }
    std::optional<float> number(std::int32_t record, int column) const { return field(record, column).value(); }
    // Bytes held for the records.
    std::size_t storageBytes() const;

    // Calls f(field) for one column of every record in file order (Kind::Missing where a
    // short record has no such field); faster than reading the records whole.
    template <class F>
    void forEachInColumn(int column, F &&f) const
    {
        const std::uint8_t *p = data_.data();
        LogField field;
        field.coding = coding_;
        for (std::int32_t r = 0; r < records_; ++r) {
            const int count = int(readCount(p));
            if (column < 0 || column >= count) {
                p = skipFields(p, count);
                f(LogField());
                continue;
            }
            p = skipFields(p, column);
            p = decodeField(p, dictionary_, field);
            p = skipFields(p, count - column - 1);
            f(field);
        }
    }

    // Reads records in file order, one after the other, from `first` on.
    class Walker {
    public:
        Walker(const LogTable &table, std::int32_t first);
        // Moves to the next record (the first call to `first`); false past the last.
        bool next();
        std::int32_t record() const { return record_; }
        int fieldCount() const { return count_; }
        const LogField &field(int column) const;

    private:
        const LogTable &table_;
        const std::uint8_t *p_ = nullptr;
        std::int32_t record_ = 0;
        int count_ = 0;
        std::array<LogField, kMaxFields> fields_{};
        LogField missing_;
    };

private:
    friend class LogFileLoader;
    static constexpr int kBlock = 32; // records between two kept start positions

    void setColumns(int columns) { columns_ = columns; }
    void setCoding(TextCoding coding) { coding_ = coding; }
    void reserve(std::size_t bytes);
    // Appends one record; its text fields may point anywhere, they are copied.
    void append(const LogField *fields, int count);
    std::uint32_t dictionaryIndex(const char *bytes, std::uint32_t size, int column);
    const std::uint8_t *recordStart(std::int32_t record) const;
    static const std::uint8_t *decodeField(const std::uint8_t *p, const std::vector<QByteArray> &dictionary,
                                          LogField &out);
    static const std::uint8_t *skipRecord(const std::uint8_t *p);
    static std::uint64_t readCount(const std::uint8_t *&p);
    static const std::uint8_t *skipFields(const std::uint8_t *p, int n);

    std::vector<std::uint8_t> data_;
    std::vector<std::uint64_t> blockStart_;
    // Short texts that repeat (state texts such as On and Off), by index.
    std::vector<QByteArray> dictionary_;
    QHash<QByteArray, std::uint32_t> dictionaryLookup_;
    std::vector<std::uint32_t> lastText_; // per column: the index its last text had, +1
    std::int32_t records_ = 0;
    int columns_ = 0;
    TextCoding coding_ = TextCoding::Guess;
};

} // namespace logs
