#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The engine ECU's fault-code frame and the fixed English texts of its codes.
namespace faults {

// Room for every code a frame can carry: the count byte and up to 255 data bytes.
using DiagBuffer = std::array<std::uint8_t, 256>;

// Copies a whole fault-code frame, as the stream hands it over (0xFF, count n,
// n data bytes, from its first byte), into `codes`: cell 0 = n, cells 1 to n
// its data bytes; cells beyond keep what they held. Anything else (no header at
// the first byte, fewer than n data bytes) changes nothing and gives false.
bool getSelfDiagData(const QByteArray &receivedBlock, DiagBuffer &codes);

struct CodeText {
    std::uint8_t code;
    const char *text;
};

// The code texts, in the order the program holds them.
std::span<const CodeText> PetrolCodeTexts();
std::span<const CodeText> DieselCodeTexts();

// The row text of a code byte in the table of a petrol or a diesel ECU.
std::optional<QString> codeText(std::uint8_t code, bool diesel);

// The fault list of a buffer as the window shows it: the text (lines end in CR LF)
// and where the insertion point stands after it was written. Every reported code
// is listed in frame order, one the table lacks as "No description" on a diesel
// ECU; "Code 55: No Faults" only when no other code is reported.
struct Listing {
    QString text;
    int cursor = 0;
};
Listing listCodes(const DiagBuffer &diagCodes, bool diesel);

} // namespace faults
