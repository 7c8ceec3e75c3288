// The resources as the built Tolvane.exe carries them: the version record read through
// version.dll, the icon and the manifest read through the module loader with the exe mapped
// as a data file (never started), and the icon image handed to user32 as the shell would.
#include "driver.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const WORD ICON_ID     = 1084;
const WORD MANIFEST_ID = 1;
const int ICON_SIZE    = 32;
const int ICON_COLOURS = 16;

// The on-disk layout of an icon group resource (word-packed, not in the platform headers).
#pragma pack(push, 2)
struct IconGroupHeader {
    WORD reserved, type, count;
};
struct IconGroupEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
#pragma pack(pop)

struct Rgb {
    BYTE r, g, b;
};

// The standard 16-colour VGA palette, in palette order.
static const Rgb VGA_PALETTE[ICON_COLOURS] = {
    {0x00, 0x00, 0x00}, // black
    {0x80, 0x00, 0x00}, // maroon
    {0x00, 0x80, 0x00}, // green
    {0x80, 0x80, 0x00}, // olive
    {0x00, 0x00, 0x80}, // navy
    {0x80, 0x00, 0x80}, // purple
    {0x00, 0x80, 0x80}, // teal
    {0xC0, 0xC0, 0xC0}, // silver
    {0x80, 0x80, 0x80}, // grey
    {0xFF, 0x00, 0x00}, // red
    {0x00, 0xFF, 0x00}, // lime
    {0xFF, 0xFF, 0x00}, // yellow
    {0x00, 0x00, 0xFF}, // blue
    {0xFF, 0x00, 0xFF}, // fuchsia
    {0x00, 0xFF, 0xFF}, // aqua
    {0xFF, 0xFF, 0xFF}, // white
};
const int TEAL = 6, SILVER = 7, GREY = 8;

std::string ExePath()
{
    return drv::ExeFolder() + "\\Tolvane.exe";
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

BOOL CALLBACK AddName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names)
{
    std::string text = IS_INTRESOURCE(name) ? "#" + std::to_string((ULONG_PTR)name) : name;
    ((std::vector<std::string>*)names)->push_back(text);
    return TRUE;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR languages)
{
    ((std::vector<WORD>*)languages)->push_back(language);
    return TRUE;
}

// Tolvane.exe mapped for reading its resources.
class ExeResources : public testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryExA(ExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, module_) << ExePath() << ": error " << GetLastError();
    }
    void TearDown() override
    {
        if (module_) FreeLibrary(module_);
    }

    // The bytes of one resource; empty when the exe has none of that type and name.
    std::string Bytes(LPCSTR type, WORD id) const
    {
        HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(id), type);
        if (!found) return std::string();
        HGLOBAL loaded    = LoadResource(module_, found);
        const char* bytes = loaded ? (const char*)LockResource(loaded) : nullptr;
        return bytes ? std::string(bytes, SizeofResource(module_, found)) : std::string();
    }

    // Every name of the type, "#<id>" for numeric ones.
    std::vector<std::string> Names(LPCSTR type) const
    {
        std::vector<std::string> names;
        EnumResourceNamesA(module_, type, AddName, (LONG_PTR)&names);
        return names;
    }

    // How many languages the resource comes in; the loader picks one, so more is ambiguous.
    size_t Languages(LPCSTR type, WORD id) const
    {
        std::vector<WORD> languages;
        EnumResourceLanguagesA(module_, type, MAKEINTRESOURCEA(id), AddLanguage,
                               (LONG_PTR)&languages);
        return languages.size();
    }

    // The image of icon group 1084, or empty unless the group holds exactly one.
    std::string IconImage() const
    {
        std::string group = Bytes(RT_GROUP_ICON, ICON_ID);
        if (group.size() != sizeof(IconGroupHeader) + sizeof(IconGroupEntry)) return std::string();
        IconGroupEntry entry;
        memcpy(&entry, group.data() + sizeof(IconGroupHeader), sizeof entry);
        return Bytes(RT_ICON, entry.id);
    }

    HMODULE module_ = nullptr;
};

class ResourceIcon : public ExeResources {};
class ResourceManifest : public ExeResources {};

TEST(ResourceVersion, FixedFileInfoIs2_1_2012_1002)
{
    std::string path = ExePath();
    DWORD ignored    = 0;
    DWORD size       = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_NE(0u, size) << path << ": no version record, error " << GetLastError();
    std::vector<char> record(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, record.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length             = 0;
    ASSERT_TRUE(VerQueryValueA(record.data(), "\\", (void**)&fixed, &length));
    ASSERT_EQ(sizeof *fixed, length);
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    EXPECT_EQ(MAKELONG(1, 2), (LONG)fixed->dwFileVersionMS);
    EXPECT_EQ(MAKELONG(1002, 2012), (LONG)fixed->dwFileVersionLS);
    EXPECT_EQ(MAKELONG(1, 2), (LONG)fixed->dwProductVersionMS);
    EXPECT_EQ(MAKELONG(1002, 2012), (LONG)fixed->dwProductVersionLS);
    EXPECT_EQ((DWORD)VFT_APP, fixed->dwFileType);
}

// The strings are looked up in the block the record's own translation names, as Explorer does,
// so a string block whose language does not match the translation fails here.
TEST(ResourceVersion, StringsInTheTranslatedBlock)
{
    static const struct {
        const char* name;
        const char* value;
    } STRINGS[] = {
        {"FileDescription",  "Tolvane"      },
        {"ProductName",      "Tolvane"      },
        {"FileVersion",      "2.1.2012.1002"},
        {"ProductVersion",   "2.1.2012.1002"},
        {"OriginalFilename", "Tolvane.exe"  },
    };

    std::string path = ExePath();
    DWORD ignored    = 0;
    DWORD size       = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_NE(0u, size) << path << ": no version record";
    std::vector<char> record(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, record.data()));

    WORD* translation = nullptr;
    UINT length       = 0;
    ASSERT_TRUE(
        VerQueryValueA(record.data(), "\\VarFileInfo\\Translation", (void**)&translation, &length));
    ASSERT_GE(length, 2 * sizeof(WORD));
    char block[64];
    snprintf(block, sizeof block, "\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);

    for (const auto& expected : STRINGS) {
        SCOPED_TRACE(expected.name);
        char* value = nullptr;
        length      = 0;
        ASSERT_TRUE(VerQueryValueA(record.data(), (std::string(block) + expected.name).c_str(),
                                   (void**)&value, &length))
            << "no " << expected.name << " under " << block;
        EXPECT_STREQ(expected.value, value);
    }
}

TEST_F(ResourceIcon, GroupIsTheOnlyOneAndHoldsOne32x32SixteenColourEntry)
{
    EXPECT_EQ(std::vector<std::string>{"#1084"}, Names(RT_GROUP_ICON));
    EXPECT_EQ(1u, Languages(RT_GROUP_ICON, ICON_ID));

    std::string group = Bytes(RT_GROUP_ICON, ICON_ID);
    ASSERT_GE(group.size(), sizeof(IconGroupHeader)) << "no icon group " << ICON_ID;
    IconGroupHeader header;
    memcpy(&header, group.data(), sizeof header);
    EXPECT_EQ(1, header.type);
    ASSERT_EQ(1, header.count);
    ASSERT_EQ(sizeof header + sizeof(IconGroupEntry), group.size());

    IconGroupEntry entry;
    memcpy(&entry, group.data() + sizeof header, sizeof entry);
    EXPECT_EQ(ICON_SIZE, entry.width);
    EXPECT_EQ(ICON_SIZE, entry.height);
    EXPECT_TRUE(entry.colourCount == ICON_COLOURS || entry.bitCount == 4)
        << "colour count " << (int)entry.colourCount << ", bits " << entry.bitCount;
    EXPECT_EQ(entry.bytesInRes, Bytes(RT_ICON, entry.id).size());
}

TEST_F(ResourceIcon, ImageIsA4BitDibWithTheVgaPalette)
{
    std::string image = IconImage();
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER info;
    memcpy(&info, image.data(), sizeof info);
    EXPECT_EQ(sizeof info, info.biSize);
    EXPECT_EQ(ICON_SIZE, info.biWidth);
    EXPECT_EQ(2 * ICON_SIZE, info.biHeight); // the colour bitmap and the mask together
    EXPECT_EQ(1, info.biPlanes);
    EXPECT_EQ(4, info.biBitCount);
    EXPECT_EQ((DWORD)BI_RGB, info.biCompression);
    EXPECT_TRUE(info.biClrUsed == 0 || info.biClrUsed == ICON_COLOURS) << info.biClrUsed;
    const size_t colourRows = ICON_SIZE * ICON_SIZE / 2, maskRows = ICON_SIZE * ICON_SIZE / 8;
    ASSERT_EQ(sizeof info + ICON_COLOURS * sizeof(RGBQUAD) + colourRows + maskRows, image.size());

    const RGBQUAD* palette = (const RGBQUAD*)(image.data() + sizeof info);
    for (int i = 0; i < ICON_COLOURS; i++) {
        SCOPED_TRACE("palette entry " + std::to_string(i));
        EXPECT_EQ(VGA_PALETTE[i].r, palette[i].rgbRed);
        EXPECT_EQ(VGA_PALETTE[i].g, palette[i].rgbGreen);
        EXPECT_EQ(VGA_PALETTE[i].b, palette[i].rgbBlue);
    }
}

// Where the mask lets the screen through, the colour bitmap must be black, or those pixels
// invert whatever lies below the icon. The picture is a grey computer with a teal screen.
TEST_F(ResourceIcon, MaskedPixelsAreBlackAndThePictureIsGreyAndTeal)
{
    std::string image         = IconImage();
    const size_t colourOffset = sizeof(BITMAPINFOHEADER) + ICON_COLOURS * sizeof(RGBQUAD);
    const size_t maskOffset   = colourOffset + ICON_SIZE * ICON_SIZE / 2;
    ASSERT_EQ(maskOffset + ICON_SIZE * ICON_SIZE / 8, image.size());
    const BYTE* colour = (const BYTE*)image.data() + colourOffset;
    const BYTE* mask   = (const BYTE*)image.data() + maskOffset;

    int uses[ICON_COLOURS] = {}, clear = 0, clearButColoured = 0;
    for (int y = 0; y < ICON_SIZE; y++) {
        for (int x = 0; x < ICON_SIZE; x++) {
            int pair        = colour[y * ICON_SIZE / 2 + x / 2];
            int index       = x % 2 ? pair & 0x0F : pair >> 4;
            bool seeThrough = (mask[y * ICON_SIZE / 8 + x / 8] >> (7 - x % 8)) & 1;
            if (seeThrough) {
                clear++;
                clearButColoured += index != 0;
            } else {
                uses[index]++;
            }
        }
    }
    EXPECT_EQ(0, clearButColoured);
    EXPECT_GT(clear, 0) << "the icon has no transparent pixels around the computer";
    EXPECT_GE(uses[TEAL], 100) << "teal screen";
    EXPECT_GE(uses[SILVER] + uses[GREY], 200) << "grey case and keyboard";
}

TEST_F(ResourceIcon, PlatformBuilds32x32IconFromTheImage)
{
    std::string image = IconImage();
    ASSERT_FALSE(image.empty());
    HICON icon = CreateIconFromResourceEx((BYTE*)image.data(), (DWORD)image.size(), TRUE,
                                          0x00030000, ICON_SIZE, ICON_SIZE, LR_DEFAULTCOLOR);
    ASSERT_NE(nullptr, icon) << "error " << GetLastError();
    ICONINFO parts = {};
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    BITMAP bitmap = {};
    EXPECT_TRUE(GetObjectA(parts.hbmColor, sizeof bitmap, &bitmap));
    EXPECT_EQ(ICON_SIZE, bitmap.bmWidth);
    EXPECT_EQ(ICON_SIZE, bitmap.bmHeight);
    EXPECT_TRUE(parts.fIcon);
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    DestroyIcon(icon);
}

// Side-by-side assembly names match regardless of case, so absent texts are looked for that way.
TEST_F(ResourceManifest, RequestsInvokerLevelAndNoCommonControls6)
{
    static const struct {
        const char* text;
        bool present;
    } TEXTS[] = {
        {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"", true },
        {"microsoft.windows.common-controls",                               false},
    };

    EXPECT_EQ(std::vector<std::string>{"#1"}, Names(RT_MANIFEST));
    EXPECT_EQ(1u, Languages(RT_MANIFEST, MANIFEST_ID));
    std::string manifest = Bytes(RT_MANIFEST, MANIFEST_ID);
    ASSERT_FALSE(manifest.empty()) << "no manifest resource " << MANIFEST_ID;
    for (const auto& expected : TEXTS) {
        SCOPED_TRACE(expected.text);
        if (expected.present)
            EXPECT_NE(std::string::npos, manifest.find(expected.text)) << manifest;
        else
            EXPECT_EQ(std::string::npos, Lower(manifest).find(expected.text)) << manifest;
    }
}

// The platform's own reading of the manifest, as the loader reads it when the
// tool starts: DPI aware, per monitor (version 2 first) where that is known.
TEST(ResourceManifestSettings, DeclareDpiAwarenessPerMonitor)
{
    const std::string path = ExePath();
    ACTCTXA context        = {};
    context.cbSize         = sizeof context;
    context.dwFlags        = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource       = path.c_str();
    context.lpResourceName = MAKEINTRESOURCEA(MANIFEST_ID);
    HANDLE activation      = CreateActCtxA(&context);
    ASSERT_NE(INVALID_HANDLE_VALUE, activation) << "error " << GetLastError();

    static const struct {
        const char* what;
        const wchar_t* space;
        const wchar_t* name;
        const wchar_t* value;
    } SETTINGS[] = {
        // clang-format off
        {"dpiAware",     L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware",     L"true"                    },
        {"dpiAwareness", L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness", L"PerMonitorV2, PerMonitor"},
        // clang-format on
    };
    for (const auto& expected : SETTINGS) {
        SCOPED_TRACE(expected.what);
        wchar_t value[64] = {};
        SIZE_T written    = 0;
        EXPECT_TRUE(
            QueryActCtxSettingsW(0, activation, expected.space, expected.name, value, 64, &written))
            << "error " << GetLastError();
        EXPECT_EQ(std::wstring(expected.value), std::wstring(value));
    }
    ReleaseActCtx(activation);
}

} // namespace
