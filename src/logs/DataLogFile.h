#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;

// The data log file: a header line "Time, <caption>, ..." and one record line per
// stream frame, fields separated by ", ", every line ended by CR LF.
namespace datalog {

inline constexpr const char *kSeparator = ", ";

// Elapsed time as seconds (at least three digits) '.' milliseconds (three digits);
// the full stop never follows the locale: 83 -> "000.083", 1234567 -> "1234.567".
QString timeStamp(std::uint64_t ms);
// A parameter value: at most seven significant digits in ASCII digits, the user's decimal
// separator when it is "." or "," (else "."), no grouping; zero (also negative zero) is "0",
// no reading (NaN) an empty field.
QString valueText(float value);
// A caption as the header holds it: one column whatever the language file says, so ", "
// (the field separator) becomes "," and a line end a blank.
QString headerCaption(QString caption);
QString headerLine(const QStringList &captions);
QString recordLine(std::uint64_t ms, const QStringList &fields);
// Year, month, day, hour, minute and second, zero-padded: 2024-03-05 09:07:04 -> "20240305090704".
QString suggestedName(const QDateTime &when);
// The file name to log into at START: a name still as last suggested is suggested afresh from
// the time now (so every START gets a file of its own); a name the user typed or chose stays.
// `suggested` keeps the last suggestion, with the ".log" extension.
QString startFileName(const QString &shown, QString &suggested, const QDateTime &now);

// Milliseconds since start from the 32-bit tick counter. Each reading adds the step
// since the previous one, so wraps of the counter are absorbed as long as readings
// come less than 49 days apart.
class ElapsedClock {
public:
    void start(std::uint32_t tick);
    std::uint64_t elapsed(std::uint32_t tick);

private:
    std::uint32_t last_ = 0;
    std::uint64_t total_ = 0;
};

// The open log: the header at creation, then one record per call, each line in one
// unbuffered write, so a record on disk is never held back in the program.
class DataLogFile {
public:
    // Opens the device for a path (the real file by default; tests give failing devices).
    using DeviceFactory = std::function<std::unique_ptr<QIODevice>(const QString &path)>;

    DataLogFile();
    ~DataLogFile();
    DataLogFile(const DataLogFile &) = delete;
    DataLogFile &operator=(const DataLogFile &) = delete;

    static void setDeviceFactory(DeviceFactory factory);

    // Replaces the file and writes the header; false (nothing open) when either failed.
    bool create(const QString &path, const QString &header);
    // One record line; false when it was not written in full (the file stays open). A line
    // that went out only in part is cut off again: the file ends in its last whole record.
    bool writeRecord(const QString &line);
    // False when closing lost data.
    bool close();

    bool isOpen() const { return device_ != nullptr; }
    QString path() const { return path_; }
    // Why the last write or close failed, as the system says it ("No space left on device").
    QString errorString() const { return error_; }
    // A line went out only in part and could not be cut off again: the file ends in it.
    bool endsInCutLine() const { return cutLineLeft_; }
    // Record lines written since create.
    std::int64_t records() const { return records_; }

private:
    bool writeLine(const QString &line);
    // Takes the file back to its last whole line after a line that went out in part.
    void cutBack(qint64 lineBytesWritten);

    std::unique_ptr<QIODevice> device_;
    QString path_;
    QString error_;
    std::int64_t records_ = 0;
    qint64 wholeBytes_ = 0; // the file's size up to the end of its last whole line
    bool cutLineLeft_ = false;
    bool latin1_ = true;
};

} // namespace datalog
