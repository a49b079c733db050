#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

// The engine ECU's fault-code frame and the fixed English texts of its codes.
namespace faults {

using DiagBuffer = std::array<std::uint8_t, 51>;

// Copies the fault-code frame of a streamed block into `diagData`: the frame
// starts at the first consistent header at positions 0 to 90; cell 0 = its
// count byte n, cells 1.. = its data bytes, up to cell 50; cells beyond keep
// what they held. Only a whole frame is copied; no frame or a frame cut off by
// the block's end changes nothing and gives false (the chain hands over frames
// taken across blocks).
bool getSelfDiagData(const QByteArray &Rdata, DiagBuffer &diagData);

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
