// The expression-tree parser: compiles an expression text into nodes and evaluates it.
#pragma once

#include "mathparser/CParserException.h"
#include "mathparser/Nodes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A registered function: its callback and how many arguments it takes (-1: any number).
template <class CharT, class ValueT> struct FunctionEntry {
    ParserFunction<CharT, ValueT> function = nullptr;
    int paramCount = 0;
};

// Works top-down on text: the operator with the loosest binding at bracket depth 0 splits the
// text and both halves are parsed again; a text without one is a number, a variable, a prefix
// operation or a function call. Not re-entrant: one compile at a time.
template <class CharT, class ValueT> class CMathParser {
public:
    using String = std::basic_string<CharT>;
    using View = std::basic_string_view<CharT>;
    using Function = ParserFunction<CharT, ValueT>;
    using Exception = CParserException<CharT>;

    static constexpr std::size_t kMaxNameLength = 255;
    // Texts nested deeper than this (brackets around operators, calls, prefixes) are refused, so
    // no text can recurse without bound while it is compiled, evaluated or freed.
    static constexpr int kMaxNestingDepth = 256;

    // Registers the built-in functions, then the built-in variables.
    CMathParser();
    virtual ~CMathParser();
    CMathParser(const CMathParser&) = delete;
    CMathParser& operator=(const CMathParser&) = delete;

    virtual void InitVariables();
    virtual void InitFunctions();

    // The text the next Calculate() compiles.
    void SetExpression(View text);
    // Compiles the text when it changed, then evaluates it. Throws CParserException.
    ValueT Calculate();
    // Compiles expressionText into root.
    void Parse();
    void AddFunction(int paramCount, Function function, View name);
    // Creates a variable, or sets the value of an existing one.
    void AddVariable(View name, ValueT value);
    // The next number of the built-in generator, 0 to 32767; the same sequence in every run.
    int NextRandom();

    String nameBuffer; // the name of the call being matched
    String expressionText;
    bool needsParse = true;
    NodePtr<ValueT> root;
    std::map<String, std::unique_ptr<ValueT>, std::less<>> variables;
    std::map<String, std::unique_ptr<FunctionEntry<CharT, ValueT>>, std::less<>> functions;
    uint32_t randomState = 1;
    // The first division of the last Calculate() whose operands were whole numbers and whose
    // quotient was not: its operands, for a warning that the fraction went on.
    struct Fraction {
        bool seen = false;
        ValueT dividend{};
        ValueT divisor{};
    } firstFraction;

private:
    NodePtr<ValueT> ParseNode(View s);
    // `chainLength`: how many operators of the chosen level the scan met (those to the left of
    // the split become the spine of the left operand).
    std::ptrdiff_t FindSplitOperator(View e, std::ptrdiff_t& chainLength) const;
    [[noreturn]] void ThrowNestingTooDeep() const;
    bool MatchOneParam(View e, std::ptrdiff_t w, View& sub, Function& function);
    bool MatchTwoParams(View e, std::ptrdiff_t w, View& left, View& right, Function& function);
    bool MatchFunctionCall(View e, std::vector<View>& arguments, Function& function);
    const FunctionEntry<CharT, ValueT>* MatchCallForm(View e, std::size_t& openBracket);
    void ValidateName(const String& upper, View name) const;
    [[noreturn]] void ThrowSyntaxError(View s) const;
    [[noreturn]] void ThrowEmptyExpression() const;

    int nestingDepth = 0; // ParseNode levels active in the current compile
};

// Helpers of the parser that work on text alone; public so they can be tested directly.
namespace MathText {
// Removes every character with a code of at most 32 (as a signed byte) from both ends: control
// characters, the space and the codes 128 to 255.
template <class CharT> std::basic_string_view<CharT> TrimBlanks(std::basic_string_view<CharT> text);
// -1 when the text is empty or its brackets balance; else where the depth first goes below 0,
// or the length when it does not end at 0.
template <class CharT> std::ptrdiff_t FindBracketMismatch(std::basic_string_view<CharT> text);
// Removes brackets that enclose the whole text as long as what remains balances; true when it
// removed any. ((1+2)) becomes 1+2; (1)+(2) stays.
template <class CharT> bool StripOuterBrackets(std::basic_string_view<CharT>& text);
// True when the whole text is a decimal number (optional sign, digits with an optional point and
// fraction, optional exponent), and then its value.
template <class CharT, class ValueT>
bool ReadNumber(std::basic_string_view<CharT> text, ValueT& value);
} // namespace MathText
