// Numbers as a user types them into the wParam and lParam fields, with the
// values they stand for, and C's rules for strtol with base 0 and a 32-bit
// long written out on their own: what every test of the tool's number parsing
// checks against, so that none of them repeats the call the tool makes.
#pragma once

#include <climits>
#include <cstddef>
#include <random>
#include <string>

namespace drv {

struct NumberCase {
    const wchar_t* typed;
    long value;
};

// Fullwidth digits, Arabic-Indic digits and spaces outside ASCII end a number,
// as their bytes in any code page do.
// clang-format off
inline constexpr NumberCase numberCases[] = {
    {L"0x10",                            16        },
    {L"010",                             8         },
    {L"-1",                              -1        },
    {L"0xFFFFFFFF",                      LONG_MAX  },
    {L"",                                0         },
    {L"abc",                             0         },
    {L"  12xyz",                         12        },
    {L"\t\n 5",                          5         },
    {L" \t\n+12xyz",                     12        },
    {L"+7",                              7         },
    {L"-0x10",                           -16       },
    {L"0X1f",                            31        },
    {L"08",                              0         },
    {L"09",                              0         },
    {L"0x",                              0         },
    {L"0Xg",                             0         },
    {L"1e3",                             1         },
    {L"2147483647",                      LONG_MAX  },
    {L"2147483648",                      LONG_MAX  },
    {L"-2147483648",                     LONG_MIN  },
    {L"-2147483649",                     LONG_MIN  },
    {L"99999999999999999999999999999",   LONG_MAX  },
    {L"-99999999999999999999999999999",  LONG_MIN  },
    {L" \"text\"",                       0         },
    {L"12\"",                            12        },
    {L"12名前",                          12        },
    {L"１２",                            0         },
    {L"\u3000" L"12",                    0         },
    {L"\u00A0" L"12",                    0         },
    {L"-\u0661",                         0         },
};
// clang-format on
static_assert(sizeof(long) == 4, "the values are those of a 32-bit long");

// White space, a sign, "0x" or "0X" before a hexadecimal digit, else a
// leading 0 for octal, else decimal; the first character that is no digit of
// the base ends the number (every unit beyond ASCII does); values beyond the
// range saturate.
long Base0Number(const char* text);
long Base0Number(const wchar_t* text);

// The case's text in the system's ANSI code page, as a narrow field holds it.
std::string AnsiText(const wchar_t* text);

// Pieces a typed number is made of, and what stops one.
struct TextPieces {
    const char* const* pieces;
    size_t count;
};
extern const TextPieces numberPieces;

// A random text of up to maxLength bytes, made of the pieces and, with
// anyByte, of any single byte but NUL as well.
std::string RandomTypedText(std::mt19937& random, size_t maxLength, bool anyByte,
                            const TextPieces& pieces = numberPieces);

} // namespace drv
