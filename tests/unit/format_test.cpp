// Bounded formatting and the Shift_JIS encoding of the tool's own texts.
#include "core/app_state.h"
#include "core/text.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

TEST(FormatField, HandleTextIsEightLowerCaseDigits)
{
    char buffer[FIELD_LEN];
    FormatField(buffer, "0x%08x", 0xABCu);
    EXPECT_STREQ("0x00000abc", buffer);
}

TEST(FormatField, LongOutputIsCutAndTerminated)
{
    char buffer[FIELD_LEN + 8];
    memset(buffer, 'z', sizeof buffer);
    std::string longText(1000, 'a');
    FormatField(buffer, "%s", longText.c_str());
    EXPECT_EQ(FIELD_LEN - 1, (int)strlen(buffer));
    EXPECT_EQ('z', buffer[FIELD_LEN]); // nothing written past the field
}

TEST(Encoding, JapaneseTextsAreShiftJis)
{
    const unsigned char expected[] = {0x8F, 0x49, 0x97, 0xB9, 0x00}; // "終了"
    EXPECT_EQ(0, memcmp(expected, "終了", sizeof expected));
}
