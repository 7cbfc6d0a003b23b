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
        NumberStatus status;
        int32_t value;
    } cases[] = {
        {"0FFFFH",                  NumberStatus::kOk,         65535     },
        {"65535",                   NumberStatus::kOk,         65535     },
        {"177777Q",                 NumberStatus::kOk,         65535     },
        {"8000H",                   NumberStatus::kOk,         32768     },
        {"10000H",                  NumberStatus::kOk,         65536     }, // kept: a word then reports it
        {"65536",                   NumberStatus::kOk,         65536     },
        {"2147483647",              NumberStatus::kOk,         2147483647},
        {"80000000H",               NumberStatus::kFailed,     kUntouched}, // outside 32 bits
        {"4294967296",              NumberStatus::kFailed,     kUntouched},
        {"1$000$0000B",             NumberStatus::kOk,         128       }, // "$" separates digits
        {"0FF$FFH",                 NumberStatus::kOk,         65535     },
        {"12D",                     NumberStatus::kOk,         12        },
        {"12",                      NumberStatus::kOk,         12        },
        {"9H",                      NumberStatus::kOk,         9         },
        {"0BH",                     NumberStatus::kOk,         11        },
        {"01BH",                    NumberStatus::kOk,         27        },
        {"0B1H",                    NumberStatus::kOk,         0xB1      }, // a final H makes it hexadecimal
        {"0BEEFH",                  NumberStatus::kOk,         0xBEEF    },
        {"101B",                    NumberStatus::kOk,         5         },
        {"0B",                      NumberStatus::kOk,         0         }, // 0 with the suffix B
        {"0B1010",                  NumberStatus::kOk,         10        }, // prefix 0B
        {"0B102",                   NumberStatus::kFailed,     kUntouched},
        {"0B1D",                    NumberStatus::kFailed,     kUntouched},
        {"0X1F",                    NumberStatus::kOk,         0x1F      },
        {"0XC000",                  NumberStatus::kOk,         0xC000    },
        {"0X",                      NumberStatus::kFailed,     kUntouched},
        {"0XG",                     NumberStatus::kFailed,     kUntouched},
        {"11Q",                     NumberStatus::kOk,         9         },
        {"17O",                     NumberStatus::kOk,         15        },
        {"97Q",                     NumberStatus::kFailed,     kUntouched},
        {"12G",                     NumberStatus::kFailed,     kUntouched},
        {"1ABD",                    NumberStatus::kFailed,     kUntouched}, // no partial value
        {"0FF",                     NumberStatus::kFailed,     kUntouched}, // hexadecimal without its suffix
        {"1E5",                     NumberStatus::kFailed,     kUntouched},
        {"1.5",                     NumberStatus::kFailed,     kUntouched},
        {"FFH",                     NumberStatus::kNotANumber, kUntouched},
        {"'A'",                     NumberStatus::kNotANumber, kUntouched},
        {"",                        NumberStatus::kNotANumber, kUntouched},
        {"-+5",                     NumberStatus::kNotANumber, kUntouched},
        {"+-5",                     NumberStatus::kOk,         -5        },
        {"-5",                      NumberStatus::kOk,         -5        },
        {"-0FFFFH",                 NumberStatus::kOk,         -65535    },
        {" | 7\t",                  NumberStatus::kOk,         7         },
        {"00000000000000000000001", NumberStatus::kOk,         1         },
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

TEST(CharacterConstants, OneCharacterPredicate) {
    struct Case {
        std::string text;
        bool one;
    } cases[] = {
        {"'A'",     true },
        {"  'A'  ", true }, // the one-character test trims
        {"'AB'",    false},
        {" 'AB' ",  false},
        {"' '",     false}, // a space is no graphic character
        {"'  '",    false},
        {"'''",     true },
        {"'\xE9'",  false},
        {"'A",      false},
        {"A",       false},
        {"'ABC'",   false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsOneCharConstant(c.text), c.one);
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
