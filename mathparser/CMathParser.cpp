// The expression-tree parser: compiling a text into nodes, splitting at the loosest operator.
#include "mathparser/CMathParser.h"

#include "mathparser/Operators.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <system_error>
#include <type_traits>

namespace {

template <class CharT> bool IsDigit(CharT c) {
    return c >= '0' && c <= '9';
}
template <class CharT> bool IsUpperLetter(CharT c) {
    return c >= 'A' && c <= 'Z';
}
// A name starts with "A" to "Z" or "_" and goes on with those and the digits.
template <class CharT> bool IsNameStart(CharT c) {
    return IsUpperLetter(c) || c == '_';
}
template <class CharT> bool IsNameChar(CharT c) {
    return IsNameStart(c) || IsDigit(c);
}
template <class CharT> bool IsBlankCode(CharT c) {
    if constexpr (sizeof(CharT) == 1) {
        return static_cast<signed char>(c) <= 32;
    } else {
        return static_cast<std::make_unsigned_t<CharT>>(c) <= 32;
    }
}
template <class CharT> CharT ToUpper(CharT c) {
    return c >= 'a' && c <= 'z' ? static_cast<CharT>(c - 'a' + 'A') : c;
}
template <class CharT> std::basic_string<CharT> Upper(std::basic_string_view<CharT> text) {
    std::basic_string<CharT> upper(text);
    for (CharT& c : upper) {
        c = ToUpper(c);
    }
    return upper;
}

constexpr int kPrefixLevel = 12;

// Binding levels of the operator characters, loosest first; 0 for any other character. "!"
// and ";" are the prefix operators HIGH and LOW, which bind tighter than every infix operator.
template <class CharT> int OperatorLevel(CharT c) {
    switch (c) {
    case '|':
    case '^':
        return 1;
    case '&':
        return 2;
    case '~':
        return 3;
    case '=':
        return 4;
    case '<':
    case '>':
        return 5;
    case '+':
    case '-':
        return 7;
    case '*':
    case '/':
    case '\\':
    case '%':
    case '#':
    case '@':
        return 9;
    case '!':
    case ';':
        return kPrefixLevel;
    default:
        return 0;
    }
}
constexpr int kNoLevel = 13;
constexpr int kMaxOperatorRun = 2;

// Decimal exponent of the leading digit of a number text plus its written exponent; positive
// for a value that overflows, negative for one that underflows.
template <class CharT> long long DecimalMagnitude(std::basic_string_view<CharT> text) {
    long long magnitude = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'E'; ++i) {
        const CharT c = text[i];
        if (c == '.') {
            afterPoint = true;
        } else if (IsDigit(c)) {
            if (!afterPoint && (seenNonZero || c != '0')) {
                ++magnitude;
            }
            if (afterPoint && !seenNonZero && c == '0') {
                --magnitude;
            }
            seenNonZero = seenNonZero || c != '0';
        }
    }
    long long exponent = 0;
    bool negative = false;
    for (++i; i < text.size(); ++i) {
        if (text[i] == '-') {
            negative = true;
        } else if (IsDigit(text[i]) && exponent < 1000000000) {
            exponent = exponent * 10 + (text[i] - '0');
        }
    }
    return magnitude + (negative ? -exponent : exponent);
}

} // namespace

namespace MathText {

template <class CharT>
std::basic_string_view<CharT> TrimBlanks(std::basic_string_view<CharT> text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlankCode(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlankCode(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

template <class CharT> std::ptrdiff_t FindBracketMismatch(std::basic_string_view<CharT> text) {
    std::ptrdiff_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')' && --depth < 0) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return depth == 0 ? -1 : static_cast<std::ptrdiff_t>(text.size());
}

// Peels one enclosing pair after another while the text inside still balances. For a balanced
// text that opens with a run of "(" (spaces between them allowed) and closes with a run of ")",
// layer j encloses a balanced text exactly when the depth between the two runs never falls below
// j, so the number of layers comes from one scan, without peeling them one by one.
template <class CharT> bool StripOuterBrackets(std::basic_string_view<CharT>& text) {
    const std::basic_string_view<CharT> t = text;
    if (t.size() <= 2 || t.front() != '(' || t.back() != ')' || FindBracketMismatch(t) != -1) {
        return false;
    }
    std::size_t opening = 0; // the run of "(" at the start
    std::size_t runEnd = 0;
    while (runEnd < t.size() && (t[runEnd] == '(' || t[runEnd] == ' ')) {
        opening += t[runEnd] == '(' ? 1 : 0;
        ++runEnd;
    }
    std::size_t closing = 0; // the run of ")" at the end
    std::size_t runStart = t.size();
    while (runStart > runEnd && (t[runStart - 1] == ')' || t[runStart - 1] == ' ')) {
        closing += t[runStart - 1] == ')' ? 1 : 0;
        --runStart;
    }
    std::size_t layers = std::min(opening, closing);
    std::size_t depth = opening;
    for (std::size_t i = runEnd; i < runStart; ++i) {
        if (t[i] == '(') {
            ++depth;
        } else if (t[i] == ')') {
            layers = std::min(layers, --depth);
        }
    }
    // Positions of the innermost pair peeled: the layers-th "(" and the layers-th ")" from the end.
    auto innermost = [&](std::size_t count, std::size_t& open, std::size_t& close) {
        open = 0;
        for (std::size_t seen = 0;; ++open) {
            if (t[open] == '(' && ++seen == count) {
                break;
            }
        }
        close = t.size() - 1;
        for (std::size_t seen = 0;; --close) {
            if (t[close] == ')' && ++seen == count) {
                break;
            }
        }
    };
    std::size_t open = 0;
    std::size_t close = 0;
    if (layers > 0) {
        innermost(layers, open, close);
        if (close == open + 1) { // "()" is too short to be peeled
            --layers;
            if (layers > 0) {
                innermost(layers, open, close);
            }
        }
    }
    if (layers == 0) {
        return false;
    }
    std::size_t begin = open + 1;
    std::size_t end = close;
    while (begin < end && t[begin] == ' ') {
        ++begin;
    }
    while (end > begin && t[end - 1] == ' ') {
        --end;
    }
    text = t.substr(begin, end - begin);
    return true;
}

template <class CharT, class ValueT>
bool ReadNumber(std::basic_string_view<CharT> text, ValueT& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    while (i < n && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        const std::size_t exponentDigits = j;
        while (j < n && IsDigit(text[j])) {
            ++j;
        }
        if (j == exponentDigits) {
            return false;
        }
        i = j;
    }
    if (i != n) {
        return false;
    }
    // from_chars reads the same decimal form in every locale; the sign is handled here.
    std::string narrowCopy;
    std::string_view narrow;
    if constexpr (std::is_same_v<CharT, char>) {
        narrow = text.substr(mantissa);
    } else {
        narrowCopy.assign(text.begin() + static_cast<std::ptrdiff_t>(mantissa), text.end());
        narrow = narrowCopy;
    }
    double magnitude = 0;
    const auto [end, error] =
        std::from_chars(narrow.data(), narrow.data() + narrow.size(), magnitude);
    if (error == std::errc::result_out_of_range) {
        // Beyond the range of a double: infinity when too large, zero when too small, as the
        // standard string-to-double conversion gives.
        magnitude = DecimalMagnitude(text.substr(mantissa)) > 0
                        ? std::numeric_limits<double>::infinity()
                        : 0.0;
    } else if (error != std::errc() || end != narrow.data() + narrow.size()) {
        return false;
    }
    value = static_cast<ValueT>(negative ? -magnitude : magnitude);
    return true;
}

} // namespace MathText

template <class CharT, class ValueT> CMathParser<CharT, ValueT>::CMathParser() {
    InitFunctions();
    InitVariables();
}

template <class CharT, class ValueT> CMathParser<CharT, ValueT>::~CMathParser() = default;

template <class CharT, class ValueT> void CMathParser<CharT, ValueT>::SetExpression(View text) {
    expressionText.assign(text);
    needsParse = true;
}

template <class CharT, class ValueT> ValueT CMathParser<CharT, ValueT>::Calculate() {
    if (needsParse) {
        Parse();
    }
    firstFraction = {};
    return root->Evaluate();
}

template <class CharT, class ValueT> void CMathParser<CharT, ValueT>::Parse() {
    String working = expressionText;
    if (working.empty()) {
        root.reset();
        throw Exception(ParserText<CharT>("Expression is empty."));
    }
    for (CharT& c : working) {
        c = ToUpper(c);
        if (c == '[' || c == '{') {
            c = '(';
        } else if (c == ']' || c == '}') {
            c = ')';
        }
    }
    root.reset();
    if (MathText::FindBracketMismatch(View(working)) != -1) {
        throw Exception(ParserText<CharT>("Brackets do not match in expression ") + expressionText,
                        working);
    }
    nestingDepth = 0;
    root = ParseNode(working);
    needsParse = false;
}

// node := number | variable | prefix-op node | node infix-op node | name "(" arguments ")"
//       | "(" node ")"
template <class CharT, class ValueT> NodePtr<ValueT> CMathParser<CharT, ValueT>::ParseNode(View s) {
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& depth) : depth(++depth) {}
        ~DepthGuard() { --depth; }
    } guard(nestingDepth);
    if (nestingDepth > kMaxNestingDepth) {
        ThrowNestingTooDeep();
    }

    View e = MathText::TrimBlanks(s);
    if (e.empty()) {
        ThrowEmptyExpression();
    }
    if (MathText::StripOuterBrackets(e)) {
        e = MathText::TrimBlanks(e);
        if (e.empty()) {
            ThrowEmptyExpression();
        }
    }
    ValueT number{};
    if (MathText::ReadNumber(e, number)) {
        return std::make_unique<CBasicNode<ValueT>>(number);
    }
    if (const auto variable = variables.find(e); variable != variables.end()) {
        return std::make_unique<CVarNode<ValueT>>(variable->second.get());
    }

    std::ptrdiff_t chainLength = 0;
    const std::ptrdiff_t w = FindSplitOperator(e, chainLength);
    View sub;
    View left;
    View right;
    Function function = nullptr;
    if (w <= 0 && MatchOneParam(e, w, sub, function)) {
        NodePtr<ValueT> child = ParseNode(sub);
        return std::make_unique<COneParamNode<CharT, ValueT>>(this, std::move(child), function);
    }
    if (MatchTwoParams(e, w, left, right, function)) {
        // The left operand holds the other operators of this level, each one level deeper than
        // the last: a chain too long for the limit fails here instead of after a descent that
        // rescans the text at every level.
        if (w > 0 && nestingDepth + chainLength - 1 > kMaxNestingDepth) {
            ThrowNestingTooDeep();
        }
        NodePtr<ValueT> leftNode = ParseNode(left);
        NodePtr<ValueT> rightNode = ParseNode(right);
        return std::make_unique<CTwoParamNode<CharT, ValueT>>(this, std::move(leftNode),
                                                              std::move(rightNode), function);
    }
    std::vector<View> arguments;
    if (MatchFunctionCall(e, arguments, function)) {
        std::vector<NodePtr<ValueT>> children;
        try {
            children.reserve(arguments.size());
            for (const View argument : arguments) {
                children.push_back(ParseNode(argument));
            }
        } catch (const Exception&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw; // ends the run: see Z80Parser::Run
        } catch (const std::exception&) {
            ThrowSyntaxError(s);
        }
        return std::make_unique<CNParamNode<CharT, ValueT>>(this, std::move(children), function);
    }
    ThrowSyntaxError(s);
}

// The rightmost operator of the loosest level at depth 0. An operator right after another one
// (the run count) belongs to the right operand as a prefix; three in a row are no expression.
template <class CharT, class ValueT>
std::ptrdiff_t CMathParser<CharT, ValueT>::FindSplitOperator(View e,
                                                             std::ptrdiff_t& chainLength) const {
    chainLength = 0;
    std::ptrdiff_t depth = 0;
    int best = kNoLevel;
    std::ptrdiff_t result = -1;
    std::ptrdiff_t run = 0;
    const auto n = static_cast<std::ptrdiff_t>(e.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        if (run > kMaxOperatorRun) {
            return -1;
        }
        const CharT c = e[i];
        if (c == '(') {
            ++depth;
            run = 0;
            continue;
        }
        if (c == ')') {
            --depth;
            run = 0;
            continue;
        }
        if (c == ' ') {
            continue;
        }
        if (int level = OperatorLevel(c); level != 0) {
            if (i == 0 && (c == '+' || c == '-')) {
                level = kPrefixLevel; // a leading sign binds to its own term: -1 SHR 8 is FFH
            }
            // The second character of "<=", ">=" and "<>" is part of the first one's operator.
            const CharT before = run > 0 && i >= run ? e[i - run] : CharT(0);
            if ((c == '=' && (before == '<' || before == '>')) || (c == '>' && before == '<')) {
                continue;
            }
            if (depth <= 0 && run == 0 && level <= best) {
                chainLength = level == best ? chainLength + 1 : 1;
                best = level;
                result = i;
            }
            ++run;
            continue;
        }
        if (c == 'E' && i > 0 && IsDigit(e[i - 1])) {
            // The exponent letter of a number: its sign is no operator. In a name such as X1E
            // the letter is an ordinary character.
            std::ptrdiff_t j = i - 1;
            while (j >= 0 && (IsDigit(e[j]) || e[j] == '.')) {
                --j;
            }
            const bool exponent = j < 0 ? IsDigit(e[0]) : !(IsUpperLetter(e[j]) || e[j] == '_');
            run = exponent ? 1 : 0;
            continue;
        }
        run = 0;
    }
    return result;
}

// The call form shared by the three matches: name, optional spaces, "(", ..., final ")".
template <class CharT, class ValueT>
const FunctionEntry<CharT, ValueT>* CMathParser<CharT, ValueT>::MatchCallForm(View e,
                                                                              std::size_t& open) {
    if (e.empty() || e.back() != ')' || !IsNameStart(e.front())) {
        return nullptr;
    }
    std::size_t i = 1;
    while (i < e.size() && IsNameChar(e[i])) {
        ++i;
    }
    if (i > kMaxNameLength) {
        throw Exception(ParserText<CharT>("Function name in ") + String(e) +
                        ParserText<CharT>(" is too long. Maximum possible name length is 255."));
    }
    nameBuffer.assign(e.substr(0, i));
    while (i < e.size() && e[i] == ' ') {
        ++i;
    }
    if (i >= e.size() || e[i] != '(') {
        return nullptr;
    }
    open = i;
    const auto found = functions.find(nameBuffer);
    return found == functions.end() ? nullptr : found->second.get();
}

template <class CharT, class ValueT>
bool CMathParser<CharT, ValueT>::MatchOneParam(View e, std::ptrdiff_t w, View& sub,
                                               Function& function) {
    if (w == 0) {
        if (e.size() < 2) {
            return false;
        }
        switch (e[0]) {
        case '+':
            function = &MathOps::Identity<CharT, ValueT>;
            break;
        case '-':
            function = &MathOps::Negate<CharT, ValueT>;
            break;
        case '~':
            function = &MathOps::BitNot<CharT, ValueT>;
            break;
        case '!':
            function = &MathOps::HighByte<CharT, ValueT>;
            break;
        case ';':
            function = &MathOps::LowByte<CharT, ValueT>;
            break;
        default:
            return false;
        }
        sub = e.substr(1);
        return true;
    }
    std::size_t open = 0;
    const FunctionEntry<CharT, ValueT>* entry = MatchCallForm(e, open);
    if (entry == nullptr || entry->paramCount != 1 || open + 2 >= e.size()) {
        return false;
    }
    sub = e.substr(open + 1, e.size() - open - 2);
    function = entry->function;
    return true;
}

template <class CharT, class ValueT>
bool CMathParser<CharT, ValueT>::MatchTwoParams(View e, std::ptrdiff_t w, View& left, View& right,
                                                Function& function) {
    if (w > 0) {
        const auto at = static_cast<std::size_t>(w);
        if (at + 1 >= e.size()) {
            return false;
        }
        std::size_t length = 1;
        switch (e[at]) {
        case '<':
            if (e[at + 1] == '>') {
                function = &MathOps::NotEqual<CharT, ValueT>;
                length = 2;
            } else if (e[at + 1] == '=') {
                function = &MathOps::LessEqual<CharT, ValueT>;
                length = 2;
            } else {
                function = &MathOps::Less<CharT, ValueT>;
            }
            break;
        case '>':
            if (e[at + 1] == '=') {
                function = &MathOps::GreaterEqual<CharT, ValueT>;
                length = 2;
            } else {
                function = &MathOps::Greater<CharT, ValueT>;
            }
            break;
        case '=':
            function = &MathOps::Equal<CharT, ValueT>;
            break;
        case '+':
            function = &MathOps::Add<CharT, ValueT>;
            break;
        case '-':
            function = &MathOps::Subtract<CharT, ValueT>;
            break;
        case '*':
            function = &MathOps::Multiply<CharT, ValueT>;
            break;
        case '/':
            function = &MathOps::Divide<CharT, ValueT>;
            break;
        case '\\':
            function = &MathOps::WholeDivide<CharT, ValueT>;
            break;
        case '%':
            function = &MathOps::Remainder<CharT, ValueT>;
            break;
        case '&':
            function = &MathOps::BitAnd<CharT, ValueT>;
            break;
        case '|':
            function = &MathOps::BitOr<CharT, ValueT>;
            break;
        case '^':
            function = &MathOps::BitXor<CharT, ValueT>;
            break;
        case '@':
            function = &MathOps::ShiftLeft<CharT, ValueT>;
            break;
        case '#':
            function = &MathOps::ShiftRight<CharT, ValueT>;
            break;
        default: // "~", "!" and ";" are prefix operators only
            return false;
        }
        left = e.substr(0, at);
        right = e.substr(std::min(at + length, e.size()));
        return !left.empty() && !right.empty();
    }
    std::size_t open = 0;
    const FunctionEntry<CharT, ValueT>* entry = MatchCallForm(e, open);
    if (entry == nullptr || entry->paramCount != 2 || open + 2 >= e.size()) {
        return false;
    }
    const View inside = e.substr(open + 1, e.size() - open - 2);
    std::ptrdiff_t depth = 1;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] == '(') {
            ++depth;
        } else if (inside[i] == ')') {
            --depth;
        } else if (inside[i] == ',' && depth == 1) {
            left = inside.substr(0, i);
            right = inside.substr(i + 1);
            function = entry->function;
            return true;
        }
    }
    return false;
}

template <class CharT, class ValueT>
bool CMathParser<CharT, ValueT>::MatchFunctionCall(View e, std::vector<View>& arguments,
                                                   Function& function) {
    std::size_t open = 0;
    const FunctionEntry<CharT, ValueT>* entry = MatchCallForm(e, open);
    if (entry == nullptr) {
        return false;
    }
    const View inside = e.substr(open + 1, e.size() - open - 2);
    std::ptrdiff_t depth = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < inside.size(); ++i) {
        if (inside[i] == '(') {
            ++depth;
        } else if (inside[i] == ')') {
            --depth;
        } else if (inside[i] == ',' && depth == 1) {
            arguments.push_back(inside.substr(start, i - start));
            start = i + 1;
        }
    }
    arguments.push_back(inside.substr(start));
    const auto count = static_cast<long long>(arguments.size());
    if (entry->paramCount != -1 && entry->paramCount != count) {
        const String countText = ParserText<CharT>(std::to_string(count));
        const String takesText = ParserText<CharT>(std::to_string(entry->paramCount));
        throw Exception(
            ParserText<CharT>("Function ") + nameBuffer + ParserText<CharT>(" does not take ") +
            countText + ParserText<CharT>(" parameters. ") + nameBuffer +
            ParserText<CharT>(" takes ") + takesText + ParserText<CharT>(" parameters."));
    }
    function = entry->function;
    return true;
}

template <class CharT, class ValueT>
void CMathParser<CharT, ValueT>::ThrowSyntaxError(View s) const {
    throw Exception(ParserText<CharT>("Syntax error in <") + String(s) +
                    ParserText<CharT>("> in expression <") + expressionText +
                    ParserText<CharT>(">"));
}

template <class CharT, class ValueT> void CMathParser<CharT, ValueT>::ThrowNestingTooDeep() const {
    throw Exception(ParserText<CharT>("Nesting too deep in expression ") + expressionText +
                    ParserText<CharT>(". Maximum possible nesting depth is ") +
                    ParserText<CharT>(std::to_string(kMaxNestingDepth)) + ParserText<CharT>("."));
}

template <class CharT, class ValueT> void CMathParser<CharT, ValueT>::ThrowEmptyExpression() const {
    throw Exception(ParserText<CharT>("Syntax error in expression ") + expressionText);
}

template <class CharT, class ValueT>
void CMathParser<CharT, ValueT>::AddFunction(int paramCount, Function function, View name) {
    const String upper = Upper(name);
    ValidateName(upper, name);
    if (functions.find(upper) != functions.end()) {
        throw Exception(ParserText<CharT>("Function ") + String(name) +
                        ParserText<CharT>(" already exists."));
    }
    auto entry = std::make_unique<FunctionEntry<CharT, ValueT>>();
    entry->function = function;
    entry->paramCount = paramCount;
    functions.emplace(upper, std::move(entry));
    needsParse = true;
}

template <class CharT, class ValueT>
void CMathParser<CharT, ValueT>::AddVariable(View name, ValueT value) {
    const String upper = Upper(name);
    if (const auto found = variables.find(upper); found != variables.end()) {
        *found->second = value;
        return;
    }
    ValidateName(upper, name);
    variables.emplace(upper, std::make_unique<ValueT>(value));
}

template <class CharT, class ValueT>
void CMathParser<CharT, ValueT>::ValidateName(const String& upper, View name) const {
    if (upper.size() > kMaxNameLength) {
        throw Exception(String(name) +
                        ParserText<CharT>(" is too long. Maximum possible function or variable "
                                          "name length is 255."));
    }
    bool valid = !upper.empty() && IsNameStart(upper.front());
    for (const CharT c : upper) {
        valid = valid && IsNameChar(c);
    }
    if (!valid) {
        throw Exception(String(name) +
                        ParserText<CharT>(" is not a valid function or variable name."));
    }
}

// The linear congruential generator of the C standard's example, started from 1.
template <class CharT, class ValueT> int CMathParser<CharT, ValueT>::NextRandom() {
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int>((randomState / 65536u) % 32768u);
}

template class CMathParser<char, double>;
template std::string_view MathText::TrimBlanks<char>(std::string_view);
template std::ptrdiff_t MathText::FindBracketMismatch<char>(std::string_view);
template bool MathText::StripOuterBrackets<char>(std::string_view&);
template bool MathText::ReadNumber<char, double>(std::string_view, double&);
