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

// Every notation, its look-alikes and the tokens that are no number in any of them.
TEST(ParseNumber, NotationsSignsAndLookAlikes) {
    constexpr int32_t kUntouched = 12345;
    struct Case {
        std::string text;
        int status;
        int32_t value;
    } cases[] = {
        {"0FFFFH",                  kNumberOk,     65535     },
        {"65535",                   kNumberOk,     65535     },
        {"177777Q",                 kNumberOk,     65535     },
        {"8000H",                   kNumberOk,     32768     },
        {"10000H",                  kNumberOk,     65536     }, // kept: a word then reports it
        {"65536",                   kNumberOk,     65536     },
        {"2147483647",              kNumberOk,     2147483647},
        {"80000000H",               kNumberFailed, kUntouched}, // outside 32 bits
        {"4294967296",              kNumberFailed, kUntouched},
        {"1$000$0000B",             kNumberOk,     128       }, // "$" separates digits
        {"0FF$FFH",                 kNumberOk,     65535     },
        {"12D",                     kNumberOk,     12        },
        {"12",                      kNumberOk,     12        },
        {"9H",                      kNumberOk,     9         },
        {"0BH",                     kNumberOk,     11        },
        {"01BH",                    kNumberOk,     27        },
        {"0B1H",                    kNumberOk,     0xB1      }, // a final H makes it hexadecimal
        {"0BEEFH",                  kNumberOk,     0xBEEF    },
        {"101B",                    kNumberOk,     5         },
        {"0B",                      kNumberOk,     0         }, // 0 with the suffix B
        {"0B1010",                  kNumberOk,     10        }, // prefix 0B
        {"0B102",                   kNumberFailed, kUntouched},
        {"0B1D",                    kNumberFailed, kUntouched},
        {"0X1F",                    kNumberOk,     0x1F      },
        {"0XC000",                  kNumberOk,     0xC000    },
        {"0X",                      kNumberFailed, kUntouched},
        {"0XG",                     kNumberFailed, kUntouched},
        {"11Q",                     kNumberOk,     9         },
        {"17O",                     kNumberOk,     15        },
        {"97Q",                     kNumberFailed, kUntouched},
        {"12G",                     kNumberFailed, kUntouched},
        {"1ABD",                    kNumberFailed, kUntouched}, // no partial value
        {"0FF",                     kNumberFailed, kUntouched}, // hexadecimal without its suffix
        {"1E5",                     kNumberFailed, kUntouched},
        {"1.5",                     kNumberFailed, kUntouched},
        {"FFH",                     kNotANumber,   kUntouched},
        {"'A'",                     kNotANumber,   kUntouched},
        {"",                        kNotANumber,   kUntouched},
        {"-+5",                     kNotANumber,   kUntouched},
        {"+-5",                     kNumberOk,     -5        },
        {"-5",                      kNumberOk,     -5        },
        {"-0FFFFH",                 kNumberOk,     -65535    },
        {" | 7\t",                  kNumberOk,     7         },
        {"00000000000000000000001", kNumberOk,     1         },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        int32_t value = kUntouched;
        EXPECT_EQ(ParseNumber(text, value), c.status);
        EXPECT_EQ(value, c.value);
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
