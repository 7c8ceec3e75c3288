// The parsing of the wParam and lParam texts, numbers and quoted texts, by
// the product's own functions against the numbers' table and C's base-0 rules
// written out in the test support, over known and random texts.
#include "typed_numbers.h"

#include "core/text.h"
#include "dispatch/typed_param.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <random>
#include <string>
#include <vector>

namespace {

// The wide form of a narrow field's text, as the platform hands it over: at
// most FIELD_LEN - 1 units.
std::wstring WideOf(const std::string& text)
{
    std::vector<wchar_t> wide(text.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), (int)wide.size());
    return std::wstring(wide.data()).substr(0, FIELD_LEN - 1);
}

} // namespace

// The narrow parse and the field's parse both deliver the 32-bit value.
TEST(ParseNumber, DeliversStrtolBaseZeroClampedToThirtyTwoBits)
{
    for (const drv::NumberCase& c : drv::numberCases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - drv::numberCases));
        const long parsed = ParseNumber(drv::AnsiText(c.typed).c_str());
        EXPECT_EQ((uint32_t)c.value, (uint32_t)(WPARAM)parsed);
        EXPECT_EQ((uint32_t)c.value, (uint32_t)(LPARAM)parsed);
        TypedParam param;
        ParseParam(c.typed, &param);
        EXPECT_EQ((uint32_t)c.value, (uint32_t)(WPARAM)param.number);
    }
}

TEST(ParseNumber, FullFieldOfDigitsClamps)
{
    const std::string digits(FIELD_LEN - 1, '7');
    EXPECT_EQ(0x7FFFFFFFu, (uint32_t)(WPARAM)ParseNumber(digits.c_str()));
    EXPECT_EQ(0x80000000u, (uint32_t)(WPARAM)ParseNumber(("-" + digits).c_str()));
}

namespace {

struct TextCase {
    const wchar_t* typed;
    const wchar_t* text; // its units
};

// clang-format off
static const TextCase textCases[] = {
    // typed                               text units
    {L"\"Hello\"",                         L"Hello"},
    {L"\"Hello",                           L"Hello"},
    {L"\"\"",                              L""},
    {L"\"",                                L""},
    {L"\"Tolvane ✓ 한국어\"",              L"Tolvane ✓ 한국어"},
    {L"\"\U0001D11E\"",                    L"\U0001D11E"},
    {L"\"a\\\"b\"",                        L"a\"b"},
    {L"\"a\\\\b\"",                        L"a\\b"},
    {L"\"\\t\\r\\n\"",                     L"\t\r\n"},
    {L"\"\\\\\"",                          L"\\"},
    {L"\"\\\\\\\"\"",                      L"\\\""},
    {L"\"C:\\Windows\\x41\\0\"",           L"C:\\Windows\\x41\\0"},
    {L"\"end\\",                           L"end\\"},
    {L"\"done\" 12",                       L"done"},
    {L"\"a\"\"b\"",                        L"a"},
    {L"\"0x10\"",                          L"0x10"},
};
// clang-format on

} // namespace

// Every text of the texts' table as a text, every number of the numbers'
// table as a number: no quote first, no text.
TEST(ParseParam, QuotedTextsAndNumbersAsTyped)
{
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(testing::Message() << "text case #" << (&c - textCases));
        TypedParam param;
        ParseParam(c.typed, &param);
        EXPECT_TRUE(param.isText);
        EXPECT_EQ(std::wstring(c.text), std::wstring(param.text, param.length));
        EXPECT_EQ(wcslen(c.text), param.length);
        EXPECT_EQ(L'\0', param.text[param.length]);
        EXPECT_EQ(0, param.number);
    }
    for (const drv::NumberCase& c : drv::numberCases) {
        SCOPED_TRACE(testing::Message() << "number case #" << (&c - drv::numberCases));
        TypedParam param;
        ParseParam(c.typed, &param);
        EXPECT_FALSE(param.isText);
        EXPECT_EQ(0u, param.length);
        EXPECT_EQ(L'\0', param.text[0]);
        EXPECT_EQ(c.value, param.number);
    }
}

// A full field: the text is everything after the quote, a number clamps.
TEST(ParseParam, FullFieldOfTextOrDigits)
{
    const std::wstring letters(FIELD_LEN - 2, L'a'), digits(FIELD_LEN - 1, L'7');
    TypedParam param;
    ParseParam((L"\"" + letters).c_str(), &param);
    EXPECT_TRUE(param.isText);
    EXPECT_EQ(letters, std::wstring(param.text, param.length));
    ParseParam(digits.c_str(), &param);
    EXPECT_FALSE(param.isText);
    EXPECT_EQ(0x7FFFFFFFL, param.number);
}

// The oracle agrees with every known case; random texts then parse as it
// says, narrow and as the field hands them over.
TEST(ParseFuzz, RandomTextsParseByTheBase0RulesOfC)
{
    for (const drv::NumberCase& c : drv::numberCases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - drv::numberCases));
        EXPECT_EQ(c.value, drv::Base0Number(c.typed)) << "reference";
        EXPECT_EQ(c.value, drv::Base0Number(drv::AnsiText(c.typed).c_str())) << "reference";
    }
    std::mt19937 random(2012);
    for (int i = 0; i < 10000; ++i) {
        const std::string text = drv::RandomTypedText(random, 300, true);
        ASSERT_EQ(drv::Base0Number(text.c_str()), ParseNumber(text.c_str())) << "text #" << i;
        const std::wstring wide = WideOf(text);
        TypedParam param;
        ParseParam(wide.c_str(), &param);
        if (param.isText) continue; // a quote first: a text, not a number
        ASSERT_EQ(drv::Base0Number(wide.c_str()), param.number) << "text #" << i;
    }
}
