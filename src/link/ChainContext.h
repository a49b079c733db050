#pragma once
#include <array>
#include <cstdint>
#include <vector>

// What a command chain keeps between its receive states: the request list it asks for and where
// it stands in the list it walks (registers, addresses, probe records), the fault codes it decodes, and the memory-read command
// of the read under way. The link holds one for every chain; only one chain runs at a time.
class ChainContext {
public:
    // The registers (or address bytes, or test code and value) the next stream or read asks for,
    // set before its chain starts.
    std::vector<std::uint8_t> &requestList() { return requestList_; }
    const std::vector<std::uint8_t> &requestList() const { return requestList_; }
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
    std::vector<std::uint8_t> requestList_;
};
