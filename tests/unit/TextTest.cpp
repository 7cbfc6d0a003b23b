// Source line text helpers: trimming, quote-aware splitting, comments, case, word search.
#include "helpers/Helpers.h"

#include <cctype>
#include <gtest/gtest.h>
#include <random>

using namespace Helpers;

// Each case is checked twice: in place through TrimSpaces and on a copy through Trimmed. The cases
// show that a '|' counts as a blank at either end, like tab, vertical tab, form feed, carriage
// return and newline, and that text of blanks only becomes empty.
TEST(TrimSpaces, RemovesBlanksAndBarsAtBothEndsOnly) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  LD A,1  ",  "LD A,1"},
        {"|\t NOP |",   "NOP"   },
        {"\v\f\r\nX\n", "X"     },
        {"A | B",       "A | B" }, // inner characters are never touched
        {"   ",         ""      },
        {"",            ""      },
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the input to every failure message, so a failing row can be told apart
        // from the others in the table.
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        TrimSpaces(text);
        EXPECT_EQ(text, c.out);
        EXPECT_EQ(Trimmed(c.in), c.out);
    }
}

// Each row gives the text, the delimiter set, whether delimiters stay at the end of their piece,
// the expected result and the expected pieces. On a missing quote the pieces finished before the
// opening quote are still expected.
TEST(SplitStatement, SplitsOutsideQuotesAndKeepsAfRegister) {
    struct Case {
        std::string text;
        std::string delimiters;
        // When true, each delimiter is appended to the piece it ends, so "A,B" with "," gives "A,"
        // and "B".
        bool keep;
        Err result;
        std::vector<std::string> pieces;
    };
    constexpr Err kOk = Err::kNone;
    constexpr Err kQuote = Err::kMissingQuote;
    // An apostrophe right after AF outside a string is the AF' register and opens nothing. Inside
    // a string the same apostrophe closes the string, as "'LEAF'" shows. Double quotes hold text
    // like single ones.
    const Case cases[] = {
        {"LD A,1 ! LD B,2", "!",   false, kOk,    {"LD A,1 ", " LD B,2"}},
        {"DB 'A!B'",        "!",   false, kOk,    {"DB 'A!B'"}          },
        {"EX AF,AF' ! NOP", "!",   false, kOk,    {"EX AF,AF' ", " NOP"}},
        {"DB 'IT''S'!X",    "!",   false, kOk,    {"DB 'IT''S'", "X"}   },
        {"A!!B",            "!",   false, kOk,    {"A", "B"}            }, // consecutive delimiters give no empty piece
        {"A!",              "!",   false, kOk,    {"A", ""}             }, // a trailing one gives a final empty piece
        {"",                "!",   false, kOk,    {""}                  },
        {"A,B",             ",",   true,  kOk,    {"A,", "B"}           },
        {"LD A,'x",         "!",   false, kQuote, {}                    },
        {"LD A,'x' ! DB '", "!",   false, kQuote, {"LD A,'x' "}         }, // pieces so far are kept
        {"EX AF,AF'!NOP",   "!",   false, kOk,    {"EX AF,AF'", "NOP"}  },
        {"DB 'LEAF',1!X",   "!",   false, kOk,    {"DB 'LEAF',1", "X"}  }, // inside a string it closes
        {"DB LEAF'!'",      "!",   false, kOk,    {"DB LEAF'!'"}        }, // AF ending a name is no AF'
        {"LABEL DB 1",      " \t", false, kOk,    {"LABEL", "DB", "1"}  },
        {"DB \"A!B\"!X",    "!",   false, kOk,    {"DB \"A!B\"", "X"}   }, // double quotes hold text too
        {"DB \"IT'S\"!X",
         "!",                      false,
         kOk,                                     {"DB \"IT'S\"", "X"}  }, // an apostrophe inside is a character
        {"DB '\"'!X",       "!",   false, kOk,    {"DB '\"'", "X"}      },
        {"M \"A B\",C",     " \t", false, kOk,    {"M", "\"A B\",C"}    },
        {"DB \"A",          "!",   false, kQuote, {}                    },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> pieces;
        EXPECT_EQ(SplitStatement(c.text, c.delimiters, c.keep, pieces), c.result);
        EXPECT_EQ(pieces, c.pieces);
    }
}

// The character-by-character splitter the range-based one replaced, kept as the reference.
Err ReferenceSplit(std::string_view text, std::string_view delimiters, bool keepDelimiter,
                   std::vector<std::string>& pieces) {
    // Tracks single-quoted strings only; the random texts this is compared against contain no
    // double quote.
    bool inQuote = false;
    // Position of the apostrophe that will close the current string, looked up once when the
    // string opens.
    size_t closePos = std::string_view::npos;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const bool isDelimiter = delimiters.find(ch) != std::string_view::npos;
        // Every character joins the current piece except a delimiter outside a string; apostrophes
        // are kept in the text.
        if (!isDelimiter || inQuote) {
            piece += ch;
        }
        // An apostrophe outside a string counts as AF' when it follows "AF" and the text starts
        // there or the character before the A is not A, F or X. For "EX AF,AF'" at i=8:
        // text[6]='A', text[7]='F', text[5]=',' gives true.
        const bool afRegister =
            !inQuote && i >= 2 && ch == '\'' && text[i - 2] == 'A' && text[i - 1] == 'F' &&
            (i == 2 || std::string_view("AFX").find(text[i - 3]) == std::string_view::npos);
        // Any other apostrophe toggles the string state. A doubled '' inside a string closes it
        // and at once opens it again, so "'IT''S'" stays one piece.
        if (ch == '\'' && !afRegister) {
            closePos = text.find('\'', i + 1);
            if (!inQuote) {
                inQuote = true;
                // An opening quote with no closing one ends the split at once. Pieces already
                // pushed stay, and the unfinished piece is dropped.
                if (closePos == std::string_view::npos) {
                    return Err::kMissingQuote;
                }
            } else {
                inQuote = false;
            }
            continue;
        }
        // Inside a string, delimiters were already appended above and end no piece.
        if (inQuote && i <= closePos) {
            continue;
        }
        if (isDelimiter) {
            if (keepDelimiter) {
                piece += ch;
            }
            // Empty pieces are skipped, so "A!!B" gives "A","B". With keepDelimiter the piece
            // holds at least the delimiter, so it is never empty here.
            if (!piece.empty()) {
                pieces.push_back(std::move(piece));
            }
            piece.clear();
        }
    }
    // The last piece is always pushed, even when empty: "" gives {""} and "A!" gives {"A",""}.
    pieces.push_back(std::move(piece));
    return Err::kNone;
}

// Compares SplitStatement, and SplitStatementViews, with ReferenceSplit on random texts, for every
// delimiter set and both keep settings.
TEST(SplitStatement, SameAsCharacterSplitterOnRandomTexts) {
    // Short texts over the characters that matter: quotes, the AF' rule and the delimiters.
    const std::string alphabet = "AF' !,\tX\xA1";
    // The fixed seed makes every run draw the same texts, so a failure can be reproduced from its
    // trace.
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Lengths run from 0 to 11, so empty text is among the inputs.
        const size_t length = random() % 12;
        for (size_t i = 0; i < length; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        SCOPED_TRACE(text);
        for (std::string_view delimiters : {"!", ",", " \t"}) {
            for (bool keep : {false, true}) {
                std::vector<std::string> expected;
                std::vector<std::string> pieces;
                const Err expectedResult = ReferenceSplit(text, delimiters, keep, expected);
                ASSERT_EQ(SplitStatement(text, delimiters, keep, pieces), expectedResult);
                ASSERT_EQ(pieces, expected) << delimiters << keep;
                // SplitStatementViews takes no keep flag and is only compared with the keep=false
                // reference. Its views are turned into strings so that the two vectors can be
                // compared.
                if (!keep) {
                    std::vector<std::string_view> views;
                    ASSERT_EQ(SplitStatementViews(text, delimiters, views), expectedResult);
                    ASSERT_EQ(std::vector<std::string>(views.begin(), views.end()), expected);
                }
            }
        }
    }
}

// Letters outside strings are uppercased; text inside single or double quotes keeps its case. The
// AF' apostrophe opens no string, so "af' ! nop" is uppercased whole.
TEST(UpperOutsideQuotes, KeepsQuotedCase) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"ld a,'x'",        "LD A,'x'"       },
        {"db 'ab',cd",      "DB 'ab',CD"     },
        {"ex af,af' ! nop", "EX AF,AF' ! NOP"}, // the apostrophe of AF' opens no string
        {"db 'leaf',x",     "DB 'leaf',X"    },
        {"db leaf',x'",     "DB LEAF',x'"    },
        {"nop",             "NOP"            },
        {"db \"Hi\",x",     "DB \"Hi\",X"    },
        {"db \"it's\",x",   "DB \"it's\",X"  },
        {"db '\"a',x",      "DB '\"a',X"     },
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        UpperOutsideQuotes(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
}

// Quotes are left out, so no string opens and every byte from 1 to 255 is outside quotes. Each
// must change exactly as std::toupper on its unsigned value.
TEST(UpperOutsideQuotes, ChangesEveryByteAsToupperDoes) {
    std::string text;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\'' && byte != '"') {
            text += static_cast<char>(byte);
        }
    }
    std::string expected = text;
    for (char& ch : expected) {
        // The cast to unsigned char keeps bytes from 0x80 up out of the negative range, which
        // std::toupper does not accept.
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    UpperOutsideQuotes(text);
    EXPECT_EQ(text, expected);
}

// SplitComment returns the text from the first ';' outside strings and leaves only the code before
// it in the argument. With an unclosed quote the ';' is hidden, and the comment is empty.
TEST(SplitComment, CutsAtFirstSemicolonOutsideQuotes) {
    struct Case {
        std::string in, code, comment;
    } cases[] = {
        {"LD A,1 ! LD B,2 ; load", "LD A,1 ! LD B,2 ", "; load"},
        {"DB 'A;B' ; x",           "DB 'A;B' ",        "; x"   },
        {"EX AF,AF' ; swap",       "EX AF,AF' ",       "; swap"}, // AF' opens no string
        {"ex af,af';x",            "ex af,af'",        ";x"    },
        {"DB 'LEAF' ; x",          "DB 'LEAF' ",       "; x"   },
        {"DB 'A ; x",              "DB 'A ; x",        ""      }, // a lone apostrophe hides the ';'
        {"NOP",                    "NOP",              ""      },
        {"; all",                  "",                 "; all" },
        {"DB ';',';' ;c;d",        "DB ';',';' ",      ";c;d"  },
        {"DB \"A;B\" ; x",         "DB \"A;B\" ",      "; x"   },
        {"DB \"IT'S;\" ; x",       "DB \"IT'S;\" ",    "; x"   },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        EXPECT_EQ(SplitComment(text), c.comment);
        EXPECT_EQ(text, c.code);
    }
}

// About 800000 characters of short strings before the comment. The test asserts only the result,
// so a walk that rescans from each quote shows up as a very slow run.
TEST(SplitComment, LongLineOfStringsIsLinear) {
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text += "'A',";
    }
    text += " ; end";
    std::string comment = SplitComment(text);
    EXPECT_EQ(comment, "; end");
}

TEST(ScanSourceLine, MatchesCommentCaseAndSplitMadeInTurn) {
    // The one walk must find what the three walks it replaces find, one after the other, on
    // any mix of quotes, AF', ';' and '!'.
    std::mt19937 random(7);
    // Lines of up to 40 characters, so that the eight-at-a-time walk meets every character at
    // every place of a block; the neighbours of a to z and a byte from 0x80 on stay as they are.
    const std::string_view alphabet = "aAfFx'\";! \t,z`{@[\xE1";
    std::string upper;
    std::vector<size_t> bangs;
    for (int n = 0; n < 20000; ++n) {
        // Lengths from 0 to 39; the empty line is covered.
        std::string text(random() % 40, ' ');
        for (char& ch : text) {
            ch = alphabet[random() % alphabet.size()];
        }
        SCOPED_TRACE(text);
        // upper and bangs are reused across rounds, so each call must replace their contents, not
        // add to them.
        const SourceLineScan scan = ScanSourceLine(text, upper, bangs);

        std::string code = text;
        const std::string comment = SplitComment(code);
        // commentStart is where the comment begins, and equals the length when there is none,
        // giving an empty substring.
        EXPECT_EQ(text.substr(scan.commentStart), comment);
        // hasQuote is compared with the code part only; a quote inside the comment does not count.
        EXPECT_EQ(scan.hasQuote, code.find_first_of("'\"") != std::string::npos);
        UpperOutsideQuotes(code);
        EXPECT_EQ(upper, code);
        std::vector<std::string_view> pieces;
        const Err split = SplitStatementViews(code, "!", pieces);
        EXPECT_EQ(scan.missingQuote, split == Err::kMissingQuote);
        if (split == Err::kNone) {
            std::vector<std::string_view> scanned;
            size_t begin = 0;
            // bangs hold positions of '!' outside strings in upper. Slicing between them and
            // skipping empty slices rebuilds SplitStatement's pieces. For "A!!B", bangs {1,2} give
            // "A" and then "B".
            for (size_t bang : bangs) {
                if (bang > begin) {
                    scanned.push_back(std::string_view(upper).substr(begin, bang - begin));
                }
                begin = bang + 1;
            }
            scanned.push_back(std::string_view(upper).substr(begin));
            EXPECT_EQ(scanned, pieces);
        }
    }
}

// In the first row the '!' inside the comment is not recorded and upper stops before the ';'. In
// the third, the open string hides ';' and '!', so commentStart is the full length and
// missingQuote is set.
TEST(ScanSourceLine, FindsCommentBangsAndOpenString) {
    struct Case {
        std::string_view in, upper;
        size_t commentStart;
        std::vector<size_t> bangs;
        bool missingQuote;
    } cases[] = {
        {"ld a,'x' ! nop ; c!", "LD A,'x' ! NOP ",     15, {9},  false},
        {"ex af,af' ! db ';!'", "EX AF,AF' ! DB ';!'", 19, {10}, false},
        {"db 'it\"s;!",         "DB 'it\"s;!",         10, {},   true },
        {"",                    "",                    0,  {},   false},
    };
    // Outputs start with stale contents to show that the call replaces them.
    std::string upper = "left over";
    std::vector<size_t> bangs{99};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const SourceLineScan scan = ScanSourceLine(c.in, upper, bangs);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(scan.commentStart, c.commentStart);
        EXPECT_EQ(bangs, c.bangs);
        EXPECT_EQ(scan.missingQuote, c.missingQuote);
    }
}

// A match must have no word character on either side. With from=1 the L1 at 0 is skipped and the
// one at 7 is found. Only the first occurrence from `from` is judged, so "XL1 L1" gives kNoPos.
// With drop set, a '&' right after the word is removed from the text.
TEST(FindDelimitedWord, AcceptsOnlyDelimitedWords) {
    struct Case {
        std::string text;
        TextPos from;
        std::string word;
        bool drop;
        TextPos result;
        std::string after;
    } cases[] = {
        {"LD A,&X",   0, "&X",   false, 5,      "LD A,&X"  },
        {"LD A,&XY",  0, "&X",   false, kNoPos, "LD A,&XY" },
        {"NAME&+1",   0, "NAME", true,  0,      "NAME+1"   }, // the '&' after the word goes
        {"NAME&+1",   0, "NAME", false, 0,      "NAME&+1"  },
        {"MYNAME",    0, "NAME", false, kNoPos, "MYNAME"   },
        {"L1: JP L1", 1, "L1",   false, 7,      "L1: JP L1"},
        {"(L1)",      0, "L1",   false, 1,      "(L1)"     },
        {"XL1 L1",    0, "L1",   false, kNoPos, "XL1 L1"   }, // only the first occurrence is examined
        {"",          0, "L1",   false, kNoPos, ""         },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.word);
        std::string text = c.text;
        EXPECT_EQ(FindDelimitedWord(text, c.from, c.word, c.drop), c.result);
        EXPECT_EQ(text, c.after);
    }
}

// Each pair of adjacent apostrophes becomes one: "''''" gives "''", and in "'''" the first pair
// collapses while the third stays. RemoveSpaces drops every blank, tab and newline, inside the
// text as well.
TEST(QuoteAndSpaceHelpers, CollapseQuotesAndRemoveSpaces) {
    struct Case {
        std::string in, out;
    } collapse[] = {
        {"'IT''S'", "'IT'S'"},
        {"''''",    "''"    },
        {"'''",     "''"    },
        {"AB",      "AB"    }
    };
    for (const Case& c : collapse) {
        std::string text = c.in;
        CollapseQuotes(text);
        EXPECT_EQ(text, c.out) << c.in;
    }
    std::string text = " 3 ,\tA \n";
    RemoveSpaces(text);
    EXPECT_EQ(text, "3,A");
}

// The full messages of known codes are fixed here, and the two missing-value codes share one text.
// Unknown codes still get a banner: ERROR for 99 and -3, WARNING for 5000.
TEST(ErrorText, BannerFollowsTheCodeNumber) {
    EXPECT_EQ(ErrorText(Err::kMissingQuote),
              "********** ERROR *********  MISSING A SINGLE QUOTE, OPEN AND CLOSE "
              "QUOTE MUST MATCH, EMBEDDED QUOTE MUST BE DOUBLE QUOTE\n");
    EXPECT_EQ(ErrorText(Err::kSyntax),
              "********** ERROR *********  SYNTAX ERROR (MAYBE UNKNOWN LABEL OR  HEX "
              "NUMBER NOT STARTING WITH DIGIT)\n");
    EXPECT_EQ(ErrorText(Err::kEndifWithoutIf), "********** WARNING *******  ENDIF WITHOUT IF\n");
    EXPECT_EQ(ErrorText(Err::kReservingZero),
              "********** WARNING *******  RESERVING ZERO BYTES!!\n");
    EXPECT_EQ(ErrorText(Err::kMissingValue), ErrorText(Err::kMissingValueAlt));
    EXPECT_EQ(ErrorText(static_cast<Err>(99)), "********** ERROR *********  UNKNOWN ERROR\n");
    EXPECT_EQ(ErrorText(static_cast<Err>(5000)), "********** WARNING *******  UNKNOWN ERROR\n");
    EXPECT_EQ(ErrorText(static_cast<Err>(-3)), "********** ERROR *********  UNKNOWN ERROR\n");
}
