// The exception the expression machinery throws: a message for the user and the text concerned.
#pragma once

#include <string>
#include <string_view>

// A plain copyable value with no base class, so only code that names it can catch it.
template <class CharT> class CParserException {
public:
    explicit CParserException(std::basic_string<CharT> message) : message(std::move(message)) {}
    CParserException(std::basic_string<CharT> message, std::basic_string<CharT> expression)
        : message(std::move(message)), expression(std::move(expression)) {}
    CParserException(const CParserException&) = default;
    CParserException& operator=(const CParserException&) = default;

    std::basic_string<CharT> message;    // the error text shown to the user
    std::basic_string<CharT> expression; // the (sub-)expression concerned; empty when not given
};

// A message text in the parser's character type (every fixed message is plain ASCII).
template <class CharT> std::basic_string<CharT> ParserText(std::string_view text) {
    return std::basic_string<CharT>(text.begin(), text.end());
}
