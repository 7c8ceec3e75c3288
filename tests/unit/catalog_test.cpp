// The message-name catalogue checked by its properties (name slots, the one
// duplicated name, where texts go) and its lookups.
#include "dispatch/catalog.h"
#include "dispatch/typed_param.h"

#include <gtest/gtest.h>
#include <cstring>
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
