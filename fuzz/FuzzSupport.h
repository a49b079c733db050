#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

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

} // namespace fuzz
