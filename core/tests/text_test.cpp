/*
 * Pins how UTF-8 text is counted and cut by character, malformed bytes included.
 */
#include "text.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(TextTest, CountsCharactersNotBytes)
{
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_EQ(characterCount("Zoë"), 3u);
    EXPECT_EQ(characterCount("hits crassle at é arm"), 21u);
    EXPECT_EQ(characterCount("日本🙂"), 3u);
    // Malformed bytes count one each rather than swallowing what follows.
    EXPECT_EQ(characterCount("\xC3"), 1u);
    EXPECT_EQ(characterCount("\xE6\x97x"), 3u);
    // 0xED allows a second byte of 0x9F at most, so this encoded surrogate falls apart into three
    // single bytes.
    EXPECT_EQ(characterCount("\xED\xA0\x80"), 3u);
}

TEST(TextTest, TakesTextOutByCharacterPosition)
{
    EXPECT_EQ(characters("aéb🙂c", 1, 3), "éb🙂");
    EXPECT_EQ(characters("abc", 2, 5), "c");
    // A start past the end yields nothing.
    EXPECT_EQ(characters("abc", 7, 1), "");
    EXPECT_EQ(characters("Zoë arm", 0, 3), "Zoë");
}

} // namespace
} // namespace core
