// Free text, number and pattern functions shared by every part of the assembler.
#pragma once

#include "helpers/ErrorCodes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Helpers {

// A position in a text, or kNoPos (-1) when there is none.
using TextPos = std::ptrdiff_t;
constexpr TextPos kNoPos = -1;

// ---- Character classes of the "C" locale the program runs in, without a library call ----

// isspace: space, tab, LF, VT, FF, CR.
constexpr bool IsCSpace(char ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}
// isalpha: A to Z and a to z.
constexpr bool IsCAlpha(char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
// isalnum: letters and 0 to 9.
constexpr bool IsCAlnum(char ch) {
    return IsCAlpha(ch) || (ch >= '0' && ch <= '9');
}
// A character of a symbol name: letters, digits, '$', '_', '?' and '@'.
constexpr bool IsNameChar(char ch) {
    return IsCAlnum(ch) || ch == '$' || ch == '_' || ch == '?' || ch == '@';
}

// ---- Source line text (helpers/Text.cpp) ----

// Removes leading and trailing runs of space, '|', tab, LF, CR, VT and FF.
void TrimSpaces(std::string& text);
// Returns a trimmed copy.
std::string Trimmed(std::string_view text);
// The file named after `keyword` in `statement` (MACLIB, INCLUDE, INCBIN). The statement was
// upper-cased outside quotes: a name in apostrophes or double quotes is taken exactly as written
// (`exact`), any other name may match a file whose name differs only in case.
// `asWritten`, when it is as long as `statement`, is the statement before upper-casing: the name
// is taken from it, so that an unquoted name keeps the case it was written in.
std::string FileOperand(std::string_view statement, std::string_view keyword, bool& exact,
                        std::string_view asWritten = {});
// The characters trimming removes at both ends: space, '|', tab, LF, VT, FF, CR.
constexpr bool IsTrimmedCharacter(char ch) {
    return ch == ' ' || ch == '|' || (ch >= '\t' && ch <= '\r');
}
// The part of `text` that trimming keeps, without copying. Inline: it is asked about every
// statement and word several times.
inline std::string_view TrimmedView(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && IsTrimmedCharacter(text[end - 1])) {
        --end;
    }
    size_t begin = 0;
    while (begin < end && IsTrimmedCharacter(text[begin])) {
        ++begin;
    }
    return text.substr(begin, end - begin);
}
// True when the apostrophe at `i` is the one of the register name AF' (either case, "AF" not
// the end of a longer name). Such an apostrophe opens no string; inside a string it closes it.
bool IsAfApostrophe(std::string_view text, size_t i);
// True when the character at `i` opens a string (`quote` 0: an apostrophe other than the one of
// AF', or a double quote) or closes the one open (`quote`: its quote character).
bool OpensOrClosesString(std::string_view text, size_t i, char quote);
// The code for a string of `text` left open: Err::kMissingDoubleQuote when the string that
// stays open starts with '"', Err::kMissingQuote otherwise.
Err UnclosedQuoteCode(std::string_view text);
// Splits at any of `delimiters` outside apostrophe-quoted strings (AF' excepted); appends the
// pieces to `pieces`. Returns Err::kNone, or Err::kMissingQuote when a quote is never closed.
Err SplitStatement(std::string_view text, std::string_view delimiters, bool keepDelimiter,
                   std::vector<std::string>& pieces);
// SplitStatement without keepDelimiter, giving the pieces as views of `text`.
Err SplitStatementViews(std::string_view text, std::string_view delimiters,
                        std::vector<std::string_view>& pieces);
// The texts between the commas after which the apostrophes are paired (commas outside quoted
// strings). An empty piece before a comma is kept; an empty last piece is not, unless the text
// has no separator at all (an empty text gives one empty piece).
std::vector<std::string> SplitAtUnquotedCommas(std::string_view text);
// Upper-cases everything outside apostrophe-quoted strings.
void UpperOutsideQuotes(std::string& text);
// Cuts `text` before its comment (the first ';' outside quotes) and returns the comment.
std::string SplitComment(std::string& text);
// What one walk over a source line finds: where its comment starts (the first ';' outside
// quotes, or the line's length), and its quotes.
struct SourceLineScan {
    size_t commentStart = 0;
    bool hasQuote = false;     // an apostrophe or a double quote before the comment
    bool missingQuote = false; // a string never closed
    size_t missingQuoteAt = 0; // where that string opens
};
// The walk of a source line that SplitComment, UpperOutsideQuotes and SplitStatementViews on
// '!' make in turn, made once: `upper` receives the text before the comment upper-cased outside
// quotes, and `bangs` (cleared first) the positions of every '!' outside quotes in it.
SourceLineScan ScanSourceLine(std::string_view text, std::string& upper,
                              std::vector<size_t>& bangs);
// True for the characters that may stand next to a delimited word: white space and
// ! & ' ( ) * + , - / : < = >.
bool IsWordDelimiter(char ch);
// Position of `word` at or after `from` when it stands as a delimited word, else kNoPos.
// With dropAmpersand, an '&' that follows the word is deleted from `text`.
TextPos FindDelimitedWord(std::string& text, TextPos from, std::string_view word,
                          bool dropAmpersand);
// Turns every doubled apostrophe into a single one.
void CollapseQuotes(std::string& text);
// Removes every white-space character.
void RemoveSpaces(std::string& text);
// The banner and message of a diagnostic code, ending with a line end: the listing's form.
std::string ErrorText(Err code);
// The message of a diagnostic code alone.
std::string_view ErrorMessage(Err code);
// Replaces every occurrence of `from` by `to`, each search continuing after the inserted text, in
// one pass over the text. False, with `text` unchanged, when the result would be longer than
// `limit` characters.
bool ReplaceAll(std::string& text, std::string_view from, std::string_view to,
                size_t limit = SIZE_MAX);
// The text up to the first space or tab (the whole text when there is none).
inline std::string_view FirstWord(std::string_view text) {
    size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
        ++end;
    }
    return text.substr(0, end);
}

// ---- Labels (helpers/Labels.cpp) ----

// True when the statement's first word has the shape of a label (with an optional ':').
bool IsValidLabel(std::string_view statement);
// The label field of a statement, '$' removed: the text before a ':' that stands in the first
// word, else the first word. Sets hasColon when it ended at a ':'.
std::string ExtractLabel(std::string_view statement, bool& hasColon);
// Position just after the first occurrence of `keyword` that stands as a word (at the start, or
// after white space or ':') and is followed by white space.
TextPos FindKeywordEnd(std::string_view text, std::string_view keyword);
// True when the statement starts with a label followed by ':' (instruction label prefix).
bool HasLabelPrefix(std::string_view text);

// ---- Numbers and character constants (helpers/Numbers.cpp) ----

// What ParseNumber made of a text.
enum class NumberStatus {
    kOk,         // a literal, converted
    kFailed,     // a literal whose digits do not convert
    kNotANumber, // no literal: the text does not start with a digit after its sign
};

// Reads one numeric literal into `value` (written only on kOk), keeping values above
// FFFFH. The whole text, after "$" separators and one sign, must be one notation: digits with a
// suffix H, O/Q, B or D, plain decimal digits, or a prefix 0X or 0B; anything else that starts
// with a digit is kFailed, never a partial value. `text` is left as the digits converted.
NumberStatus ParseNumber(std::string& text, int32_t& value);
// The notation part of ParseNumber on a text without "$", blanks or sign that starts with a
// digit: kOk with the value and the digits converted (`digits`), or kFailed.
NumberStatus ParseNotation(std::string_view text, int32_t& value, std::string_view& digits);
// Replaces a quoted text by the codes of its characters ("%02X" in mode 2, else "%d"); returns
// how many. Codes above 7FH are written as 128 to 255.
int QuotedToCodes(std::string& text, int mode);
// The quoted text opening at `open` (an apostrophe or a double quote), where a doubled quote
// character stands for one, the other quote character being ordinary: its characters, and `end`
// after the closing quote. False, with `end` at the end of the text, when it is not closed.
bool ReadQuoted(std::string_view text, std::size_t open, std::size_t& end, std::string& characters);
// True when the whole of `text` is one quoted string; `characters` are its characters.
bool IsWholeQuotedString(std::string_view text, std::string& characters);
// One graphic character between apostrophes, blanks around allowed.
bool IsOneCharConstant(std::string_view text);
// Deletes every '$' (defined in helpers/Text.cpp).
void RemoveDollars(std::string& text);

// ---- Data directives (helpers/Data.cpp) ----

// The operands of DB or DW: the pieces between the commas that stand outside quoted strings
// (apostrophes or double quotes) and outside brackets, so DW POW(2,10) is one operand. An empty
// piece after a final comma is not produced. False when a quoted string is not closed.
// The pieces are views of `field`.
bool SplitDataOperands(std::string_view field, std::vector<std::string_view>& pieces);

// ---- Operand text (helpers/Expression.cpp) ----

// Writes the location counter in decimal for every stand-alone "$" outside quotes.
void ReplaceLocationCounter(std::string& text, uint32_t locationCounter);
// The text with the "$" taken out of names such as MY$LABEL.
std::string StripDollarsInNames(const std::string& text);
// Operator numbers below this (NOT .. EQ) are the words ReplaceOperatorWord rewrites.
constexpr int kRewrittenOperatorWords = 11;
// For operator numbers 0 to 10 (NOT .. EQ): ReplaceWholeWord with that word's symbol.
void ReplaceOperatorWord(std::string& text, int number);
// When the first occurrence of `word` has fitting neighbours, replaces every occurrence from it
// on, except one directly after `exceptionLetter` ('\0' for none).
void ReplaceWholeWord(std::string& text, char exceptionLetter, std::string_view word,
                      std::string_view replacement);

// ---- Conditional assembly and macros (helpers/Macros.cpp) ----

// Position of a stand-alone NUL operator at or after the start, or kNoPos: not inside the quoted
// string that begins at or after `from`, not in a text holding IF before that quote, and with
// white space (or the text's ends) around it.
TextPos FindNulOperator(std::string_view text, TextPos from);
// True for a MACRO statement: a name, an optional ':', one white-space character and MACRO, with
// no apostrophe after it; leading white space is allowed when `allowLeadingSpace` is set.
bool IsMacroStatement(std::string_view text, bool allowLeadingSpace);
// True for a SET or DEFL statement with a name in front: NAME[:...] SET|DEFL followed by a blank.
bool IsSetLine(std::string_view text);
// True when the statement's second word is MACRO: a definition, never a call of its first word.
bool IsDefinitionStatement(std::string_view statement);
// True for a line that defines a label with ':' and is not a MACRO statement.
bool IsLabelLine(std::string_view text);
// The name of a MACRO statement, or the first word of any other statement, trimmed.
std::string MacroNameOf(std::string_view text);
// Replaces &DUMMY&, then &DUMMY, then DUMMY& by `value`; a dummy without '&' stays. False when
// a step would make the line longer than `limit` characters (the line is then incomplete).
bool SubstituteDummy(std::string& line, std::string_view dummy, std::string_view value,
                     size_t limit = SIZE_MAX);
// Writes `body` to `line` with names replaced as the assemblers of the 8080 era substitute
// macro parameters and repeat dummies: `put(word, at, line)` appends the replacement of the
// name `word` (found at `at` of `body`) and returns true, or returns false for a name that is
// none of them. A name is a whole word (name characters, not starting with a digit); an '&'
// next to a replaced name joins it to the text beside it and goes ("LB&DN", "CSV&DN:"); inside
// a quoted string only a name joined by '&' is looked up. Other '&' stay. A line holding the NUL
// operator is copied unchanged. False when `line` would grow longer than `limit`.
bool SubstituteNames(std::string_view body, std::string& line, size_t limit,
                     const std::function<bool(std::string_view, size_t, std::string&)>& put);
// Replaces every occurrence of `word` at or after `from` that stands as a delimited word (see
// FindDelimitedWord) by `replacement`; the search goes on after each inserted text. One pass
// over the line. False, with `line` unchanged, when the result would be longer than `limit`.
bool ReplaceDelimitedWords(std::string& line, std::string_view word, std::string_view replacement,
                           size_t from = 0, size_t limit = SIZE_MAX);

// ---- Instruction operand predicates (helpers/Operands.cpp) ----

bool IsPortC(std::string_view text);
bool IsIndirectHL(std::string_view text);
bool IsIndirectIX(std::string_view text);
bool IsIndirectIY(std::string_view text);

} // namespace Helpers
