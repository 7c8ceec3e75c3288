// The message-name catalogue checked by its properties (name slots, the one
// duplicated name, lookups), the "Msg" combo box it fills (a real user32 combo
// box in this process), and the parsing of the wParam and lParam texts: numbers
// and quoted texts.
#include "dispatch/catalog.h"
#include "dispatch/typed_param.h"

#include <gtest/gtest.h>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

// Checks the message table, the lookup by name, the combo box filled from the table and the
// parsers for typed parameters, calling them directly in the test process. The table tests walk
// messageCatalog row by row, and the lookup test compares LookupMessage with the row that a plain,
// case-sensitive scan finds. The combo tests build a new control for each test, fill it and read
// it back through window messages. The parser tests run tables of typed texts with their expected
// results, then try texts as long as a field can hold.
int IndexOf(const char* name)
{
    // The scan starts at row 0, so a name held twice gives its lower row; the lookup test relies
    // on this for WM_KEYLAST.
    for (size_t i = 0; i < MESSAGE_COUNT; ++i)
        if (strcmp(messageCatalog[i].name, name) == 0) return (int)i;
    // -1 is not a usable index: a caller must check for it or pass a name taken from the table.
    return -1;
}

} // namespace

TEST(CatalogTable, NameSlotsAreNulPaddedPrefixedAndAtMostTwentyFiveLong)
{
    size_t longest = 0;
    for (size_t i = 0; i < MESSAGE_COUNT; ++i) {
        const MessageEntry& entry = messageCatalog[i];
        SCOPED_TRACE(testing::Message() << "entry " << i);
        const size_t length = strnlen(entry.name, sizeof entry.name);
        // A slot without a NUL gives a length equal to the slot size. The fatal check then ends
        // the test before the name is used as a C string.
        ASSERT_LT(length, sizeof entry.name);
        // String comparisons stop at the first NUL, so leftover bytes behind a shorter name would
        // show up only here.
        for (size_t k = length; k < sizeof entry.name; ++k) EXPECT_EQ('\0', entry.name[k]);
        const bool prefixed =
            strncmp(entry.name, "WM_", 3) == 0 || strncmp(entry.name, "MN_", 3) == 0;
        EXPECT_TRUE(prefixed) << entry.name;
        for (size_t k = 0; k < length; ++k) {
            const char c = entry.name[k];
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') << entry.name;
        }
        if (length > longest) longest = length;
    }
    // An exact match, so the test fails both when a longer name is added and when the last
    // 25-character name goes.
    EXPECT_EQ(25u, longest);
}

TEST(CatalogTable, NamesAreUniqueExceptTheTwoKeyLastRows)
{
    std::map<std::string, std::vector<size_t>> rows;
    // Rows are visited in ascending order, so each list of indices is ascending too, and
    // keyLast[0] below is the earlier row.
    for (size_t i = 0; i < MESSAGE_COUNT; ++i) rows[messageCatalog[i].name].push_back(i);
    // One name fewer than rows means exactly one surplus row: 215 rows hold 214 names.
    EXPECT_EQ(MESSAGE_COUNT - 1, rows.size());
    for (const auto& name : rows) {
        if (name.first == "WM_KEYLAST") continue;
        EXPECT_EQ(1u, name.second.size()) << name.first;
    }
    const std::vector<size_t>& keyLast = rows["WM_KEYLAST"];
    // If the name were missing, the map access above would have made an empty list; this fatal
    // check keeps the indexing below in range.
    ASSERT_EQ(2u, keyLast.size());
    // The order of the two rows matters: a lookup returns the first one's code, so swapping them
    // would turn 0x0109 into 0x0108.
    EXPECT_EQ(0x0109u, messageCatalog[keyLast[0]].code);
    EXPECT_EQ(0x0108u, messageCatalog[keyLast[1]].code);
}

TEST(CatalogTable, WmAppIsTheLastRowAndNoCodeLiesInTheUserRange)
{
    // The count is fixed here, so adding or removing a row means changing this number as well.
    EXPECT_EQ(215u, MESSAGE_COUNT);
    EXPECT_STREQ("WM_APP", messageCatalog[MESSAGE_COUNT - 1].name);
    for (const MessageEntry& entry : messageCatalog) {
        // The excluded range is 0x0400 to 0x7FFF. WM_APP, at 0x8000, lies just outside it and is
        // the highest code the next check lets through.
        const bool userRange = entry.code >= 0x0400 && entry.code < 0x8000;
        EXPECT_FALSE(userRange) << entry.name;
        EXPECT_LE(entry.code, 0x8000u) << entry.name;
    }
}

TEST(CatalogTable, QuitFollowsEndSessionOutOfCodeOrder)
{
    const int endSession = IndexOf("WM_ENDSESSION");
    // Without this check a missing WM_ENDSESSION would give -1, and the comparison below would
    // pass if WM_QUIT stood in row 0.
    ASSERT_GE(endSession, 0);
    EXPECT_EQ(endSession + 1, IndexOf("WM_QUIT"));
}

namespace {

struct LookupCase {
    const char* name;
    bool found;
    uint32_t code;
};

// The hits include two names that share the code 0x001A, and the duplicated WM_KEYLAST, which must
// give its first row's code. The misses differ from a real name by case, by a blank before or
// after, or by a lost last letter, so neither trimming nor prefix matching is accepted.
static const LookupCase lookupCases[] = {
    {"WM_KEYLAST",         true,  0x0109},
    {"WM_APP",             true,  0x8000},
    {"WM_MOUSELAST",       true,  0x020D},
    {"WM_QUIT",            true,  0x0012},
    {"WM_NULL",            true,  0x0000},
    {"WM_SETTINGCHANGE",   true,  0x001A},
    {"WM_WININICHANGE",    true,  0x001A},
    {"MN_GETHMENU",        true,  0x01E1},
    {"WM_THEMECHANGED",    true,  0x031A},
    {"wm_null",            false, 0},
    {"",                   false, 0},
    {"WM_APP ",            false, 0},
    {" WM_APP",            false, 0},
    {"WM_AP",              false, 0},
    {"WM_USER",            false, 0},
};

} // namespace

TEST(CatalogLookup, FindsExactNamesOnly)
{
    for (const LookupCase& c : lookupCases) {
        SCOPED_TRACE(testing::Message() << "name \"" << c.name << "\"");
        // The marker is far above the highest code in the table. A failed lookup must leave it
        // untouched, and a successful one must overwrite it.
        uint32_t code = 0xDEADBEEF;
        EXPECT_EQ(c.found, LookupMessage(c.name, &code));
        EXPECT_EQ(c.found ? c.code : 0xDEADBEEF, code);
    }
}

TEST(CatalogLookup, EveryNameYieldsItsFirstRowsCode)
{
    for (size_t i = 0; i < MESSAGE_COUNT; ++i) {
        const MessageEntry& entry = messageCatalog[i];
        uint32_t code = 0xDEADBEEF;
        ASSERT_TRUE(LookupMessage(entry.name, &code)) << entry.name;
        // For the second WM_KEYLAST row this expects 0x0109 from the first row, not the 0x0108 of
        // the row being visited.
        EXPECT_EQ(messageCatalog[IndexOf(entry.name)].code, code) << entry.name;
    }
}

namespace {

// Gives each test its own filled combo box. If creation fails in SetUp, GoogleTest skips the test
// body but still runs TearDown.
class MessageCombo : public testing::Test {
protected:
    void SetUp() override
    {
        // CBS_SORT makes the control order the items itself, whatever order they are added in.
        // Without WS_VISIBLE the popup stays off the screen.
        combo = CreateWindowExA(0, "ComboBox", "", WS_POPUP | CBS_DROPDOWNLIST | CBS_SORT, 0, 0,
                                200, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, combo);
        FillMessageCombo(combo);
    }
    void TearDown() override { DestroyWindow(combo); }

    std::string Item(int index) const
    {
        char text[64] = {};
        const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
        // CB_GETLBTEXT takes no buffer size, so the length is checked first; it excludes the NUL,
        // hence 64 is already too long. CB_ERR is negative and ends here too. The "?" matches no
        // catalogue name, so the comparison of counts fails.
        if (length < 0 || length >= (LRESULT)sizeof text) return "?";
        SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)text);
        return text;
    }

    HWND combo = nullptr;
};

} // namespace

TEST_F(MessageCombo, HoldsEveryNameOnceInSortedOrder)
{
    ASSERT_EQ((LRESULT)MESSAGE_COUNT, SendMessageA(combo, CB_GETCOUNT, 0, 0));
    std::map<std::string, int> shown, expected;
    // Counts are compared rather than sets of names, so a dropped second WM_KEYLAST or a doubled
    // other name is noticed.
    for (const MessageEntry& entry : messageCatalog) ++expected[entry.name];
    for (int i = 0; i < (int)MESSAGE_COUNT; ++i) {
        ++shown[Item(i)];
        if (i > 0) {
            // lstrcmpiA follows the locale and ignores case, so it can place the underscore
            // differently from strcmp. Equality is allowed because the two WM_KEYLAST items are
            // neighbours.
            EXPECT_LE(lstrcmpiA(Item(i - 1).c_str(), Item(i).c_str()), 0) << "item " << i;
        }
    }
    EXPECT_EQ(expected, shown);
    EXPECT_EQ(2, shown["WM_KEYLAST"]);
}

TEST_F(MessageCombo, StartsWithNothingSelected)
{
    EXPECT_EQ(CB_ERR, SendMessageA(combo, CB_GETCURSEL, 0, 0));
    // Starting from "x" proves that the call really wrote an empty string.
    char text[FIELD_LEN] = "x";
    EXPECT_EQ(0, GetWindowTextA(combo, text, sizeof text));
    EXPECT_STREQ("", text);
}

namespace {

struct NumberCase {
    const char* text;
    uint32_t delivered; // the 32-bit wParam or lParam the text becomes
};

// The prefix picks the base: "010" is octal 8, and "08" stops at the 8 and gives 0. Parsing ends
// at the first character that does not fit, so "1e3" is 1. "0xFFFFFFFF" exceeds the largest signed
// 32-bit value and clamps to 0x7FFFFFFF, whereas "-1" delivers all bits set.
static const NumberCase numberCases[] = {
    {"0x10",                         16},
    {"010",                          8},
    {"-1",                           0xFFFFFFFF},
    {"0xFFFFFFFF",                   0x7FFFFFFF},
    {"",                             0},
    {"abc",                          0},
    {"  12xyz",                      12},
    {"\t\n 5",                       5},
    {"+7",                           7},
    {"-0x10",                        (uint32_t)-16},
    {"0X1f",                         31},
    {"08",                           0},
    {"0x",                           0},
    {"1e3",                          1},
    {"2147483647",                   0x7FFFFFFF},
    {"2147483648",                   0x7FFFFFFF},
    {"-2147483648",                  0x80000000},
    {"-2147483649",                  0x80000000},
    {"99999999999999999999999999999", 0x7FFFFFFF},
    {"-99999999999999999999999999999", 0x80000000},
};

} // namespace

TEST(ParseNumber, DeliversStrtolBaseZeroClampedToThirtyTwoBits)
{
    for (const NumberCase& c : numberCases) {
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
        const long parsed = ParseNumber(c.text);
        // Both casts are checked because the number may travel as either parameter; only the low
        // 32 bits are compared.
        EXPECT_EQ(c.delivered, (uint32_t)(WPARAM)parsed);
        EXPECT_EQ(c.delivered, (uint32_t)(LPARAM)parsed);
    }
}

TEST(ParseNumber, FullFieldOfDigitsClamps)
{
    const std::string digits(FIELD_LEN - 1, '7');
    EXPECT_EQ(0x7FFFFFFFu, (uint32_t)(WPARAM)ParseNumber(digits.c_str()));
    // The sign makes this text one character longer than the digits above, and it must clamp to
    // the lower limit.
    EXPECT_EQ(0x80000000u, (uint32_t)(WPARAM)ParseNumber(("-" + digits).c_str()));
}

// A text goes only where the platform follows lParam as an address; a typed
// number there keeps the address rules.
TEST(CatalogTable, TextsGoOnlyWhereLParamIsAnAddress)
{
    int texts = 0;
    for (const MessageEntry& entry : messageCatalog) {
        if (entry.textUse == TEXT_NONE) continue;
        ++texts;
        EXPECT_NE(PARAM_VALUE, entry.lParamUse) << entry.name;
        EXPECT_EQ(PARAM_VALUE, entry.wParamUse) << entry.name;
    }
    // The loop would pass with no text rows at all, so their number is checked as well.
    EXPECT_EQ(7, texts);
}

namespace {

// One typed text and its expected result. The half that does not apply is expected to be empty or
// 0, so a quoted "0x10" must leave the number at 0.
struct ParamCase {
    const wchar_t* typed;
    bool isText;
    const wchar_t* text; // a text's units
    long number;         // a number's value
};

// clang-format off
static const ParamCase paramCases[] = {
    // typed                               text   text units                    number
    {L"\"Hello\"",                         true,  L"Hello",                     0         },
    {L"\"Hello",                           true,  L"Hello",                     0         },
    {L"\"\"",                              true,  L"",                          0         },
    {L"\"",                                true,  L"",                          0         },
    {L"\"Tolvane ✓ 한국어\"",              true,  L"Tolvane ✓ 한국어",          0         },
    {L"\"\U0001D11E\"",                    true,  L"\U0001D11E",                0         },
    {L"\"a\\\"b\"",                        true,  L"a\"b",                      0         },
    {L"\"a\\\\b\"",                        true,  L"a\\b",                      0         },
    {L"\"\\t\\r\\n\"",                     true,  L"\t\r\n",                    0         },
    {L"\"\\\\\"",                          true,  L"\\",                        0         },
    {L"\"\\\\\\\"\"",                      true,  L"\\\"",                      0         },
    {L"\"C:\\Windows\\x41\\0\"",           true,  L"C:\\Windows\\x41\\0",       0         },
    {L"\"end\\",                           true,  L"end\\",                     0         },
    {L"\"done\" 12",                       true,  L"done",                      0         },
    {L"\"a\"\"b\"",                        true,  L"a",                         0         },
    {L"\"0x10\"",                          true,  L"0x10",                      0         },
    {L"0x10",                              false, L"",                          16        },
    {L"-1",                                false, L"",                          -1        },
    {L"0xFFFFFFFF",                        false, L"",                          0x7FFFFFFF},
    {L" \"text\"",                         false, L"",                          0         },
    {L"12\"",                              false, L"",                          12        },
    {L"",                                  false, L"",                          0         },
    {L"12名前",                            false, L"",                          12        },
    {L"１２",                              false, L"",                          0         },
    {L"\u3000" L"12",                      false, L"",                          0         },
    {L"\u00A0" L"12",                      false, L"",                          0         },
    {L"-\u0661",                           false, L"",                          0         },
};
// clang-format on

} // namespace

// Fullwidth digits, Arabic-Indic digits and spaces outside ASCII end a number,
// as their bytes in any code page do for strtol.
TEST(ParseParam, QuotedTextsAndNumbersAsTyped)
{
    // A quote counts only as the very first character: a blank before it makes the input a number,
    // here 0. The text ends at the next unescaped quote or at the end of the input, so "done"
    // followed by 12 gives just done. Backslash sequences the parser does not know, such as the
    // one in C:\Windows, keep both characters, as does a lone backslash at the end.
    for (const ParamCase& c : paramCases) {
        SCOPED_TRACE(testing::Message() << "case #" << (&c - paramCases));
        TypedParam param;
        ParseParam(c.typed, &param);
        EXPECT_EQ(c.isText, param.isText);
        EXPECT_EQ(std::wstring(c.text), std::wstring(param.text, param.length));
        // The length counts UTF-16 units, so U+1D11E counts as 2. wcslen can serve as the measure
        // because a typed \0 stays a backslash and a zero, and no expected text holds a real NUL.
        EXPECT_EQ(wcslen(c.text), param.length);
        EXPECT_EQ(L'\0', param.text[param.length]);
        EXPECT_EQ(c.number, param.number);
    }
}

// A full field: the text is everything after the quote, a number clamps.
TEST(ParseParam, FullFieldOfTextOrDigits)
{
    // The opening quote takes one place, so FIELD_LEN - 2 letters fill the field and leave no room
    // for a closing quote.
    const std::wstring letters(FIELD_LEN - 2, L'a'), digits(FIELD_LEN - 1, L'7');
    TypedParam param;
    ParseParam((L"\"" + letters).c_str(), &param);
    EXPECT_TRUE(param.isText);
    EXPECT_EQ(letters, std::wstring(param.text, param.length));
    // The same param is used again, so this parse must also clear the isText left by the first
    // one.
    ParseParam(digits.c_str(), &param);
    EXPECT_FALSE(param.isText);
    EXPECT_EQ(0x7FFFFFFFL, param.number);
}
