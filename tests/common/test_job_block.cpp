// The job block's scrambling: every byte keyed, and undone by the same key.
#include "common/JobBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

struct Record {
    std::uint32_t a;
    const void* pointer;
    std::uint16_t b;
};

TEST(JobBlock, KeysEveryByteAndUnscramblesToTheSameRecord)
{
    int target = 0;
    Record record{};
    std::memset(&record, 0x5A, sizeof record);  // padding bytes too
    record.a = 0x01020304;
    record.pointer = &target;
    record.b = 0xFFFF;
    const auto* plain = reinterpret_cast<const unsigned char*>(&record);

    const auto block = common::ScrambleJobBlock(record, 0xA7);
    ASSERT_EQ(block.size(), sizeof record);
    for (std::size_t i = 0; i < block.size(); ++i)
        EXPECT_EQ(block[i], plain[i] ^ 0xA7) << "byte " << i;

    const Record back = common::UnscrambleJobBlock<Record>(block.data(), 0xA7);
    EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
    EXPECT_EQ(back.pointer, &target);
    // A wrong key does not give the record back.
    EXPECT_NE(common::UnscrambleJobBlock<Record>(block.data(), 0xA6).a, record.a);
}

}  // namespace
