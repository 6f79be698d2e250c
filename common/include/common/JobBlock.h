// The job block of the engine's first entry travels with every byte XORed with
// a one-byte key. Scrambling is its own inverse: the host scrambles a copy of
// its record, the engine unscrambles a copy of what it was handed.
#pragma once

#include <array>
#include <cstring>
#include <type_traits>

namespace common {

template <typename Record>
std::array<unsigned char, sizeof(Record)> ScrambleJobBlock(const Record& record, unsigned char key)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    std::array<unsigned char, sizeof(Record)> block;
    std::memcpy(block.data(), &record, sizeof(Record));
    for (unsigned char& byte : block)
        byte ^= key;
    return block;
}

// Reads sizeof(Record) bytes at block; block itself is left as it is.
template <typename Record> Record UnscrambleJobBlock(const void* block, unsigned char key)
{
    static_assert(std::is_trivially_copyable_v<Record> && std::is_default_constructible_v<Record>);
    std::array<unsigned char, sizeof(Record)> bytes;
    std::memcpy(bytes.data(), block, sizeof(Record));
    for (unsigned char& byte : bytes)
        byte ^= key;
    Record record;
    std::memcpy(&record, bytes.data(), sizeof(Record));
    return record;
}

}  // namespace common
