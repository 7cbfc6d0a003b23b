// The operand evaluator: turns an operand into parser text, lets its own expression parser
// compute it and reduces the result to 16 bits, answering with an Evaluation value.
#pragma once

#include "helpers/ErrorCodes.h"
#include "mathparser/CMathParser.h"

#include <cstdint>
#include <string>
#include <string_view>

struct OpcodeTables;
class SymbolTable;

// What one evaluation found. Nothing is recorded anywhere: the caller decides what to do with
// the diagnostic and the parser's console message.
// The start of the detail of an undefined name: the name follows, then an apostrophe.
inline constexpr std::string_view kUndefinedSymbol = "undefined symbol '";

struct Evaluation {
    uint16_t value = 0;   // the value reduced to 16 bits (0 when a name was missing in pass 1)
    double unreduced = 0; // the value rounded, before reduction; 0 when none was computed
    // False when a name was not defined, or the value could not be had: a malformed number,
    // a parser failure or a value above 0FFFFH.
    bool defined = true;
    bool labelReferenced = false; // some label of the symbol table was named
    Err error = Err::kNone;       // the first diagnostic of the evaluation
    std::string detail;           // its detail text (the undefined name, the parser's message)
    std::string parserMessage;    // the parser's failure as the console shows it, or empty

    // True when the rounded value lies in -256..255, the range a byte operand keeps whole.
    bool FitsInByte() const { return unreduced >= -256 && unreduced <= 255; }
};

class Evaluator {
public:
    // Reads `tables` (operator words, register letters) and `symbols` (label values); both
    // must outlive the evaluator.
    Evaluator(const OpcodeTables& tables, const SymbolTable& symbols)
        : tables(tables), symbols(symbols) {}

    // Evaluates `operand` at `locationCounter` in `pass` (a name not yet defined is an error
    // only in pass 2). `prepared`, when given, receives the operand with the location counter,
    // labels, numbers and operator words already replaced: the text a later pass evaluates
    // again with the values of this moment. It is filled whenever the value is not defined;
    // for a defined value it may be left as it was.
    Evaluation Evaluate(std::string_view operand, uint32_t locationCounter, int32_t pass,
                        std::string* prepared = nullptr);

    // In the historical dialects "/" is integer division (7/2 is 3).
    void SetIntegerDivision(bool on) { integerDivision = on; }
    // The names of the historical dialects: the 8080 register names are values (B 0, C 1, D 2,
    // E 3, H 4, L 5, M 6, A 7, SP 6, PSW 6; elsewhere a register letter is its character code),
    // and an operator word that is a whole operand is a name (JZ LT, OUT LOW).
    void SetHistoricalNames(bool on) { historicalNames = on; }

private:
    // Prepares `text` in place; Err::kNone, Err::kBadNumber (`text` keeps what was done before
    // the bad number) or Err::kSyntax (a name that is no label, the first one in `undefinedName`).
    Err Prepare(std::string& text, uint32_t locationCounter, bool& labelReferenced,
                std::string& undefinedName);
    // The value of an operand made of numbers and labels joined by "+", "-" and "*", as the
    // general way would find it (`prepared` receiving the same text), computed in one scan;
    // false, with `evaluation` untouched, for any other operand.
    bool EvaluateDirect(std::string_view operand, int32_t pass, Evaluation& evaluation,
                        std::string* prepared);
    // EvaluateDirect's answer for an operand that is one number or one name, the operand written
    // most often, without its scan for operators; false, with `evaluation` untouched, for any
    // other operand and for a number above 0FFFFH or a name that is no label in the second pass.
    bool EvaluateWord(std::string_view operand, int32_t pass, Evaluation& evaluation,
                      std::string* prepared);
    // Rounds the computed value `x` of the prepared `text` and reduces it to 16 bits.
    static void Reduce(double x, std::string_view text, Evaluation& evaluation);
    // Computes a prepared text with the parser; false, with its message, when it fails.
    bool Calculate(const std::string& text, double& value, std::string& message);

public:
    // A parser message as shown: a long one (it quotes the expression) cut in its middle.
    static std::string ShortenedMessage(const std::string& message);

private:
    const OpcodeTables& tables;
    const SymbolTable& symbols;
    bool integerDivision = false;
    bool historicalNames = false;
    // The value a register name stands for, as its decimal text, or null for a name that is no
    // register name.
    const char* RegisterValue(std::string_view name) const;
    CMathParser<char, double> parser;
    // Buffers reused from one evaluation to the next.
    std::string preparedText;
    std::string work;
    std::string result;
};
