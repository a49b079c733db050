#include "logs/DataLogFile.h"

#include "platform/WriteFully.h"

#include <QFile>
#include <QIODevice>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace datalog {
namespace {

DataLogFile::DeviceFactory &deviceFactory()
{
    static DataLogFile::DeviceFactory factory;
    return factory;
}

std::unique_ptr<QIODevice> openDevice(const QString &path)
{
    if (const auto &factory = deviceFactory())
        return factory(path);
    return std::make_unique<QFile>(path);
}

bool fitsLatin1(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

} // namespace

QString timeStamp(std::uint64_t ms)
{
    return QStringLiteral("%1.%2")
        .arg(QString::number(ms / 1000), 3, QLatin1Char('0'))
        .arg(QString::number(ms % 1000), 3, QLatin1Char('0'));
}

QString valueText(float value)
{
    // No reading (a value whose inputs the frame did not hold): an empty field, never "nan".
    if (std::isnan(value))
        return QString();
    // Negative zero would come out as "-0".
    if (value == 0.0f)
        return QStringLiteral("0");
    // ASCII digits, sign and exponent whatever the locale: a reader takes no other digits.
    QString text = QLocale::c().toString(double(value), 'g', 7);
    // The user's decimal comma, as the readers take both; a separator of another script
    // ("٫" in Arabic) would make the number a text to every reader.
    if (QLocale().decimalPoint() == QLatin1String(","))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString headerCaption(QString caption)
{
    caption.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    static const QRegularExpression separator(QStringLiteral(", +"));
    return caption.replace(separator, QStringLiteral(","));
}

QString headerLine(const QStringList &captions)
{
    QStringList fields{QStringLiteral("Time")};
    for (const QString &caption : captions)
        fields << headerCaption(caption);
    return fields.join(QLatin1String(kSeparator));
}

QString recordLine(std::uint64_t ms, const QStringList &fields)
{
    return (QStringList{timeStamp(ms)} + fields).join(QLatin1String(kSeparator));
}

QString suggestedName(const QDateTime &when)
{
    // Zero-padded: 12 January and 1 November, or 03:05 and 00:35, never give the same name.
    return when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString startFileName(const QString &shown, QString &suggested, const QDateTime &now)
{
    if (shown != suggested)
        return shown;
    suggested = suggestedName(now) + QStringLiteral(".log");
    return suggested;
}

void ElapsedClock::start(std::uint32_t tick)
{
    last_ = tick;
    total_ = 0;
}

std::uint64_t ElapsedClock::elapsed(std::uint32_t tick)
{
    total_ += std::uint32_t(tick - last_); // modulo 2^32: one wrap since the last reading
    last_ = tick;
    return total_;
}

DataLogFile::DataLogFile() = default;

DataLogFile::~DataLogFile() { close(); }

void DataLogFile::setDeviceFactory(DeviceFactory factory) { deviceFactory() = std::move(factory); }

bool DataLogFile::create(const QString &path, const QString &header)
{
    close();
    path_ = path;
    error_.clear();
    records_ = 0;
    wholeBytes_ = 0;
    cutLineLeft_ = false;
    auto device = openDevice(path);
    if (!device->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        error_ = device->errorString();
        return false;
    }
    device_ = std::move(device);
    // One byte a character, as the readers expect, unless a caption needs more: then the
    // whole file is UTF-8.
    latin1_ = fitsLatin1(header);
    if (!writeLine(header)) {
        device_->close();
        device_.reset();
        return false;
    }
    return true;
}

bool DataLogFile::writeRecord(const QString &line)
{
    if (!device_) {
        error_ = QStringLiteral("No log file open");
        return false;
    }
    if (!writeLine(line))
        return false;
    ++records_;
    return true;
}

bool DataLogFile::writeLine(const QString &line)
{
    const QString text = line + QStringLiteral("\r\n");
    const QByteArray bytes = latin1_ ? text.toLatin1() : text.toUtf8();
    const qint64 written = files::writeFully(*device_, bytes.constData(), bytes.size());
    if (written == bytes.size()) {
        wholeBytes_ += written;
        return true;
    }
    error_ = device_->errorString();
    if (error_.isEmpty() || error_ == QLatin1String("Unknown error"))
        error_ = QStringLiteral("Only %1 of %2 bytes written").arg(written).arg(bytes.size());
    cutBack(written);
    return false;
}

void DataLogFile::cutBack(qint64 lineBytesWritten)
{
    if (lineBytesWritten <= 0)
        return;
    // A reader would take the half line for a record cut by a crash, or read "87.5" cut to "8"
    // as a value.
    auto *file = qobject_cast<QFileDevice *>(device_.get());
    cutLineLeft_ = !(file && file->resize(wholeBytes_));
}

bool DataLogFile::close()
{
    if (!device_)
        return true;
    bool ok = true;
    if (auto *file = qobject_cast<QFileDevice *>(device_.get())) {
        ok = file->flush();
        if (!ok)
            error_ = file->errorString();
    }
    device_->close();
    device_.reset();
    return ok;
}

} // namespace datalog
