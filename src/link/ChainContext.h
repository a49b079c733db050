#pragma once
#include <array>
#include <cstdint>

// What a command chain keeps between its receive states: where it stands in the list it walks
// (registers, addresses, probe records), the fault codes it decodes, and the memory-read command
// of the read under way. The link holds one for every chain; only one chain runs at a time.
class ChainContext {
public:
    // Where a chain that walks a list stands in it.
    std::uint8_t listIndex() const { return listIndex_; }
    void setListIndex(int index) { listIndex_ = std::uint8_t(index); }
    // The fault codes a chain decodes (cell 0 the count, then the codes).
    std::array<std::uint8_t, 256> &codeBuffer() { return codeBuffer_; }
    // The memory read command of the read under way, taken from the settings when it started
    // (0: none set, the settings or the built-in 0xC9 are read afresh).
    std::uint8_t memoryReadCommand() const { return memoryReadCommand_; }
    void setMemoryReadCommand(std::uint8_t command) { memoryReadCommand_ = command; }

private:
    std::uint8_t listIndex_ = 0;
    std::uint8_t memoryReadCommand_ = 0;
    std::array<std::uint8_t, 256> codeBuffer_{};
};
