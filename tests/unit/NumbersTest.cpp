// Numeric literals and character constants, and the scanners that stand for their patterns.
#include "helpers/ExpressionScanners.h"
#include "helpers/Helpers.h"

#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace Helpers;

namespace {

// Short random strings from `alphabet`, the same ones in every run.
std::vector<std::string> RandomStrings(const std::string& alphabet, int count, int maxLength) {
    std::mt19937 random(12345);
    std::vector<std::string> strings;
    for (int i = 0; i < count; ++i) {
        std::string text(random() % (maxLength + 1), ' ');
        for (char& c : text) {
            c = alphabet[random() % alphabet.size()];
        }
        strings.push_back(std::move(text));
    }
    return strings;
}

} // namespace

TEST(ParseNumber, RadixSuffixesSignsAndReduction) {
    constexpr int16_t kUntouched = 12345;
    struct Case {
        std::string text;
        int status;
        int16_t value;
        std::string rewritten;
    } cases[] = {
        {"0FFFFH",                  kNumberOk,     -1,         "0FFFF"                  },
        {"65535",                   kNumberOk,     -1,         "65535"                  },
        {"177777Q",                 kNumberOk,     -1,         "177777"                 },
        {"8000H",                   kNumberOk,     -32768,     "8000"                   },
        {"10000H",                  kNumberOk,     0,          "10000"                  }, // reduced to 16 bits
        {"2147483647",              kNumberOk,     -1,         "2147483647"             },
        {"80000000H",               kNumberFailed, kUntouched, "80000000"               }, // outside 32 bits
        {"4294967296",              kNumberFailed, kUntouched, "4294967296"             },
        {"1$000$0000B",             kNumberOk,     128,        "10000000"               }, // "$" separates digits
        {"0FF$FFH",                 kNumberOk,     -1,         "0FFFF"                  },
        {"12D",                     kNumberOk,     12,         "12"                     },
        {"12",                      kNumberOk,     12,         "12"                     },
        {"1ABD",                    kNumberOk,     1,          "1AB"                    }, // decimal up to the first non-digit
        {"1.5",                     kNumberOk,     1,          "1.5"                    },
        {"97Q",                     kNumberFailed, kUntouched, "97"                     }, // the Q form is found, 9 is no octal digit
        {"11Q",                     kNumberOk,     9,          "11"                     }, // octal is tried before base 2
        {"17O",                     kNumberOk,     15,         "17"                     },
        {"0BH",                     kNumberOk,     11,         "0B"                     },
        {"01BH",                    kNumberOk,     27,         "01B"                    }, // hexadecimal before base 2
        {"101B",                    kNumberOk,     5,          "101"                    },
        {"9H",                      kNumberOk,     9,          "9H"                     }, // one digit: read as decimal
        {"FFH",                     kNotANumber,   kUntouched, "FFH"                    },
        {"'A'",                     kNotANumber,   kUntouched, "'A'"                    },
        {"",                        kNotANumber,   kUntouched, ""                       },
        {"-+5",                     kNotANumber,   kUntouched, "+5"                     },
        {"+-5",                     kNumberOk,     -5,         "5"                      },
        {"-5",                      kNumberOk,     -5,         "5"                      },
        {"-0FFFFH",                 kNumberOk,     1,          "0FFFF"                  },
        {"-32768",                  kNumberOk,     -32768,     "32768"                  },
        {" | 7\t",                  kNumberOk,     7,          "7"                      },
        {"00000000000000000000001", kNumberOk,     1,          "00000000000000000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        int16_t value = kUntouched;
        EXPECT_EQ(ParseNumber(text, value), c.status);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(text, c.rewritten);
    }
}

TEST(QuotedToCodes, CodesInDecimalOrHex) {
    struct Case {
        std::string text;
        int mode;
        int count;
        std::string result;
    } cases[] = {
        {"'A'",        2, 1, "41"        },
        {"'A'",        1, 1, "65"        },
        {"'AB'",       2, 2, "4142"      },
        {"X'AB'Y",     1, 2, "6566"      }, // what stands outside the quotes is dropped
        {"' '",        1, 1, "32"        },
        {"'\t'",       2, 1, "09"        },
        {"'\xE9'",     1, 1, "233"       }, // above 7FH: unsigned codes
        {"'\xE9\x80'", 2, 2, "E980"      },
        {"'IT''S'",    1, 5, "7384393983"},
        {"'",          1, 0, ""          }, // a single quote leaves nothing
        {"''",         1, 0, ""          },
        {"ABC",        1, 0, "ABC"       }, // no quote: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(QuotedToCodes(text, c.mode), c.count);
        EXPECT_EQ(text, c.result);
    }
}

TEST(CharacterConstants, OneAndTwoCharacterPredicates) {
    struct Case {
        std::string text;
        bool one;
        bool two;
    } cases[] = {
        {"'A'",     true,  false},
        {"  'A'  ", true,  false}, // the one-character test trims
        {"'AB'",    false, true },
        {" 'AB' ",  false, false}, // the two-character test does not
        {"' '",     false, false}, // a space is no graphic character
        {"'  '",    false, false},
        {"'''",     true,  false},
        {"'\xE9'",  false, false},
        {"'A",      false, false},
        {"A",       false, false},
        {"'ABC'",   false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsOneCharConstant(c.text), c.one);
        EXPECT_EQ(IsTwoCharConstant(c.text), c.two);
    }
}

TEST(NumberScanners, AgreeWithTheirPatterns) {
    struct Pattern {
        const char* regex;
        bool (*scanner)(std::string_view);
    } patterns[] = {
        {"^[[:digit:]]+[0-9A-F]+H",      &Scan::IsHexLiteral                 },
        {"^[0-7]+O|[0-7]+Q",             &Scan::IsOctalLiteral               },
        {"^[0-1]+B",                     &Scan::IsBinaryLiteral              },
        {"^[[:digit:]]+D|^[[:digit:]]+", &Scan::IsDecimalLiteral             },
        {"^['][[:graph:]]{1}[']$",
         [](std::string_view text) { return Scan::IsQuotedGraphic(text, 1); }},
        {"^['][[:graph:]]{2}[']$",
         [](std::string_view text) { return Scan::IsQuotedGraphic(text, 2); }},
    };
    std::vector<std::string> inputs = {"0FFH", "FFH",  "9H",  "0H",   "12AH",  "1G",   "17O", "18O",
                                       "97Q",  "X7Q",  "Q",   "101B", "12B",   "B",    "12D", "",
                                       "'A'",  "'AB'", "' '", "'''",  "'A'\n", "\n'A'"};
    for (std::string& text : RandomStrings("0178AFHOQBDX' \n\xE9", 4000, 6)) {
        inputs.push_back(std::move(text));
    }
    for (const Pattern& pattern : patterns) {
        const std::regex regex(pattern.regex);
        for (const std::string& text : inputs) {
            SCOPED_TRACE(std::string(pattern.regex) + " on \"" + text + "\"");
            ASSERT_EQ(pattern.scanner(text), std::regex_search(text, regex));
        }
    }
}
