#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

// What every fuzz target needs around the program's code: an application object,
// a settings store of its own in a temporary folder, message boxes answered
// without a window, and waits that do not wait.
namespace fuzz {

// Once, from LLVMFuzzerInitialize; a target that draws creates its QApplication
// (with argCount() and arguments()) first, on the offscreen platform.
void initialise(char **argv);
int &argCount();
char **arguments(char **argv);

// The temporary folder of this run (settings file, written files).
QString folder();

// Handles events until `done` (work the program runs on the event loop or a worker has
// ended); a minute without it is a hang, and aborts.
void awaitEnd(const std::function<bool()> &done);

// The input as bytes, without copying.
inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Writes the input into a file of the temporary folder and returns its path.
QString writeFile(const QString &name, const QByteArray &content);

// Reads the input piece by piece; past the end every read gives 0 or an empty block.
class Reader {
public:
    Reader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    bool atEnd() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t int32()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return std::int32_t(v);
    }
    QByteArray block(std::size_t length);
    QByteArray rest() { return block(size_ - std::min(at_, size_)); }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A pseudo-terminal standing in for a device on a serial port: the program opens its far
// end by the path named in the settings' Ports section; the target writes the device's
// bytes and reads back what the program sent.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
    bool ready() const { return slave_ >= 0; }
    QString path() const { return path_; }
    // Names the device as port `number` (settings section Ports).
    void nameAsPort(int number) const;
    // Writes the bytes, then handles events until the program has taken them (or the
    // port is not open: then they are dropped).
    void send(const QByteArray &bytes);
    // Handles the events due now (queued receive events among them).
    static void pump(int rounds = 4);
    // Everything the program sent since the last call.
    QByteArray sent();
    // Drops whatever is waiting for the program.
    void drain();
    // From now on (until called with an empty function) what the program sends is handed
    // to `reply` as it comes, and the answer goes back to the program at once.
    void answer(std::function<QByteArray(const QByteArray &received)> reply);

private:
    int pending() const;
    std::unique_ptr<QSocketNotifier> notifier_;
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

} // namespace fuzz
