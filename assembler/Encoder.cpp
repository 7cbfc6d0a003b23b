// Z80 operand analysis and encoding: turns one instruction's text into its known opcode bytes,
// its length and the text of the one operand byte or word still to be evaluated.
#include "assembler/Encoder.h"

#include "assembler/EncoderForms.h"
#include "helpers/Helpers.h"

#include <algorithm>
#include <array>
#include <functional>

namespace {

using namespace EncoderForms;
using Helpers::TextPos;

bool IsIndexHalf(int32_t code) {
    return code >= Reg::kIXH && code <= Reg::kIYL;
}
// The prefix of a half's index register, and the register it stands for after the prefix.
int64_t HalfPrefix(int32_t code) {
    return code <= Reg::kIXL ? kPrefixIX : kPrefixIY;
}
const char* HalfStandIn(int32_t code) {
    return code == Reg::kIXH || code == Reg::kIYH ? "H" : "L";
}

// The first position of the operands: just after the mnemonic's blank, within the text.
size_t OperandStart(std::string_view text, TextPos mnemonicEnd) {
    return std::min(static_cast<size_t>(std::max<TextPos>(mnemonicEnd + 1, 0)), text.size());
}

// True when `operands` may name an index register half: IXH, IXL, IYH or IYL stands in it. An
// operand can be one of these names only then, so the operands need not be split otherwise.
bool MayNameIndexHalf(std::string_view operands) {
    for (size_t i = 0; i + 2 < operands.size(); ++i) {
        if (operands[i] == 'I' && (operands[i + 1] == 'X' || operands[i + 1] == 'Y') &&
            (operands[i + 2] == 'H' || operands[i + 2] == 'L')) {
            return true;
        }
    }
    return false;
}

// True for the mnemonics whose H and L forms an index half can stand in: the 8-bit loads, the
// arithmetic and INC/DEC.
bool TakesIndexHalf(int32_t code) {
    switch (code) {
    case Code::kLd:
    case Code::kAdd:
    case Code::kAdc:
    case Code::kSub:
    case Code::kSbc:
    case Code::kAnd:
    case Code::kXor:
    case Code::kOr:
    case Code::kCp:
    case Code::kInc:
    case Code::kDec:
        return true;
    default:
        return false;
    }
}

// Position of the first ',' at or after `from` that stands outside an apostrophe-quoted
// string, or npos. The apostrophe of AF' opens no string.
size_t FindOperandComma(std::string_view text, size_t from) {
    bool quoted = false;
    for (size_t i = from; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\'') {
            const bool afterAF = !quoted && i >= 2 && text.substr(i - 2, 2) == "AF";
            if (!afterAF) {
                quoted = !quoted;
            }
        } else if (ch == ',' && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

// True when `text` holds a ',' outside quotes and brackets: a second operand where the form
// takes one.
bool HasOperandComma(std::string_view text) {
    if (text.find(',') == std::string_view::npos) {
        return false; // the common case, without the walk
    }
    bool quoted = false;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\'') {
            if (quoted || !Helpers::IsAfApostrophe(text, i)) {
                quoted = !quoted;
            }
        } else if (quoted) {
            continue;
        } else if (ch == '(') {
            ++depth;
        } else if (ch == ')') {
            depth = std::max(depth - 1, 0);
        } else if (ch == ',' && depth == 0) {
            return true;
        }
    }
    return false;
}

// Position of the ')' that closes the '(' at `open`, or npos. Quoted text is skipped.
size_t MatchingParenthesis(std::string_view text, size_t open) {
    int depth = 0;
    bool quoted = false;
    for (size_t i = open; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\'') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (ch == '(') {
            ++depth;
        } else if (ch == ')' && --depth == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// True when the trimmed operand is one parenthesised term, "(...)" with the closing ')' as its
// last character; `inner` receives the trimmed text between. Anything written before the '(' or
// after the ')' (HIGH(X), (X)+1) makes the operand an expression instead.
bool IsParenthesised(std::string_view operand, std::string_view& inner) {
    const std::string_view trimmed = Helpers::TrimmedView(operand);
    if (trimmed.size() < 2 || trimmed.front() != '(' || trimmed.back() != ')' ||
        MatchingParenthesis(trimmed, 0) != trimmed.size() - 1) {
        return false;
    }
    inner = Helpers::TrimmedView(trimmed.substr(1, trimmed.size() - 2));
    return true;
}

// The register part of a memory operand. Only IX and IY take a displacement: (IX+5) gives IX,
// while (HL+1) or (BC+1) name no register (they are then an address expression).
std::string_view RegisterPartOf(std::string_view inner) {
    size_t sign = 0;
    while (sign < inner.size() && inner[sign] != '+' && inner[sign] != '-') {
        ++sign;
    }
    if (sign == inner.size()) {
        return Helpers::TrimmedView(inner);
    }
    const std::string_view part = Helpers::TrimmedView(inner.substr(0, sign));
    return part == "IX" || part == "IY" ? part : inner;
}

// The characters the operand split looks for: '(', the apostrophe and ','.
constexpr auto kSplitMarks = [] {
    std::array<bool, 256> marks{};
    marks['('] = true;
    marks['\''] = true;
    marks[','] = true;
    return marks;
}();

} // namespace

// ---- Operand analysis ----

std::string_view Encoder::OperandRest(std::string_view text, std::ptrdiff_t mnemonicEnd) {
    const size_t start = static_cast<size_t>(mnemonicEnd) + 1;
    if (mnemonicEnd < 0 || start >= text.size()) {
        return {};
    }
    return Helpers::TrimmedView(text.substr(start));
}

std::string_view Encoder::RegisterName(int32_t code) {
    switch (code) {
    case Reg::kB:
        return "B";
    case Reg::kC:
        return "C";
    case Reg::kD:
        return "D";
    case Reg::kE:
        return "E";
    case Reg::kH:
        return "H";
    case Reg::kL:
        return "L";
    case Reg::kA:
        return "A";
    default:
        return {};
    }
}

std::string Encoder::DisplacementText(std::string_view text) {
    // The memory operand that names IX or IY, up to the ')' that closes it: whatever follows
    // the register is the displacement, brackets included ((IX+(K*2)) gives (K*2)).
    bool quoted = false;
    for (size_t open = 0; open < text.size(); ++open) {
        if (text[open] == '\'') {
            if (quoted || !Helpers::IsAfApostrophe(text, open)) {
                quoted = !quoted;
            }
            continue;
        }
        if (quoted || text[open] != '(') {
            continue;
        }
        const size_t close = MatchingParenthesis(text, open);
        if (close == std::string_view::npos) {
            return {};
        }
        const std::string_view inner =
            Helpers::TrimmedView(text.substr(open + 1, close - open - 1));
        if (!inner.starts_with("IX") && !inner.starts_with("IY")) {
            continue;
        }
        std::string_view displacement = Helpers::TrimmedView(inner.substr(2));
        if (displacement.empty() || (displacement[0] != '+' && displacement[0] != '-')) {
            return {};
        }
        // The signs written after the register make one: (IX--5) is (IX+5).
        bool negative = false;
        while (!displacement.empty() &&
               (displacement.front() == '+' || displacement.front() == '-' ||
                displacement.front() == ' ')) {
            negative = negative != (displacement.front() == '-');
            displacement.remove_prefix(1);
        }
        std::string result(displacement);
        if (negative) {
            result.insert(0, 1, '-');
        }
        return result;
    }
    return {};
}

Encoder::OperandPair Encoder::SplitOperands(std::string_view text,
                                            std::ptrdiff_t mnemonicEnd) const {
    OperandPair pair;
    const std::string_view view(text);
    const size_t start = OperandStart(view, mnemonicEnd);
    // The first '(', apostrophe and comma, in one walk.
    constexpr size_t kNone = std::string_view::npos;
    size_t open = kNone;
    size_t quote = kNone;
    size_t comma = kNone;
    for (size_t i = start; i < view.size(); ++i) {
        const char ch = view[i];
        if (!kSplitMarks[static_cast<unsigned char>(ch)]) {
            continue; // most characters are none of the three
        }
        if (ch == '(' && open == kNone) {
            open = i;
        } else if (ch == '\'' && quote == kNone) {
            quote = i;
        } else if (ch == ',' && comma == kNone) {
            comma = i;
        }
    }
    if (quote < open) {
        open = std::string_view::npos; // the parenthesis belongs to a character constant
    }
    const std::string_view first =
        view.substr(start, comma == std::string_view::npos ? comma : comma - start);
    const std::string_view second =
        comma == std::string_view::npos ? std::string_view() : view.substr(comma + 1);
    pair.first = Helpers::TrimmedView(first);
    pair.second = Helpers::TrimmedView(second);

    if (open != std::string_view::npos) {
        const bool inSecond = comma != std::string_view::npos && comma < open;
        std::string_view inner;
        if (IsParenthesised(inSecond ? second : first, inner)) {
            (inSecond ? pair.second : pair.first) = inner;
            (inSecond ? pair.secondIsMemory : pair.firstIsMemory) = true;
            pair.memoryPosition = static_cast<std::ptrdiff_t>(open);
        }
    }
    pair.firstCode = RegisterCode(pair.firstIsMemory ? RegisterPartOf(pair.first) : pair.first);
    pair.secondCode = RegisterCode(pair.secondIsMemory ? RegisterPartOf(pair.second) : pair.second);
    pair.hasRegister = pair.firstCode != kNoRegister || pair.secondCode != kNoRegister;
    return pair;
}

Encoder::SingleOperand Encoder::AnalyseOperand(std::string_view text,
                                               std::ptrdiff_t mnemonicEnd) const {
    SingleOperand operand;
    const std::string_view rest = OperandRest(text, mnemonicEnd);
    std::string_view inner;
    if (IsParenthesised(rest, inner)) {
        operand.isMemory = true;
        operand.code = RegisterCode(RegisterPartOf(inner));
    } else {
        operand.code = RegisterCode(rest);
    }
    return operand;
}

Encoder::BitOperands Encoder::AnalyseBitOperands(std::string_view text,
                                                 std::ptrdiff_t mnemonicEnd) const {
    BitOperands operands;
    const std::string_view view(text);
    const size_t start = OperandStart(view, mnemonicEnd);
    const size_t comma = view.find(',', start);
    if (comma == std::string_view::npos) {
        return operands;
    }
    operands.hasComma = true;
    // A decimal number 0 to 7; anything else (an expression, a label) is no bit number.
    const std::string_view number = Helpers::TrimmedView(view.substr(start, comma - start));
    int32_t bit = number.empty() ? -1 : 0;
    for (const char ch : number) {
        if (ch < '0' || ch > '9') {
            bit = -1;
            break;
        }
        bit = 10 * bit + (ch - '0');
        if (bit > 7) {
            bit = -1;
            break;
        }
    }
    operands.bit = bit;
    operands.bitText = number;
    const std::string_view after = view.substr(comma + 1);
    std::string_view inner;
    if (IsParenthesised(after, inner)) {
        operands.isMemory = true;
        operands.code = RegisterCode(RegisterPartOf(inner));
    } else {
        operands.code = RegisterCode(Helpers::TrimmedView(after));
    }
    return operands;
}

// ---- Results ----

Err Encoder::DisplacementRangeError(uint16_t value, bool relative) {
    const int32_t displacement = static_cast<int16_t>(value);
    if (displacement >= -128 && displacement <= 127) {
        return Err::kNone;
    }
    return relative ? Err::kRelativeJumpRange : Err::kIndexDisplacementRange;
}

void Encoder::SetForm(int64_t value, int32_t length) {
    result.opcode = static_cast<uint64_t>(value);
    result.length = static_cast<uint8_t>(length);
}

void Encoder::SetByteOperand(int64_t value, int32_t length, std::string_view text) {
    if (HasOperandComma(text)) {
        FailEncoding(); // more operands than the form takes
        return;
    }
    SetForm(value, length);
    result.operand = OperandKind::kByte;
    KeepOperandText(Helpers::TrimmedView(text));
}

void Encoder::SetWordOperand(int64_t value, int32_t length, std::string_view text) {
    if (HasOperandComma(text)) {
        FailEncoding();
        return;
    }
    SetForm(value, length);
    result.operand = OperandKind::kWord;
    KeepOperandText(Helpers::TrimmedView(text));
}

void Encoder::SetDisplacementOperand(int64_t value, int32_t length, std::string_view text) {
    const std::string displacement = DisplacementText(text);
    if (displacement.empty()) {
        FailEncoding(); // (IX) alone: the form needs its displacement
        return;
    }
    SetByteOperand(value, length, displacement);
    result.role = ByteRole::kDisplacement;
}

void Encoder::KeepOperandText(std::string_view operand) {
    const std::less<const char*> before;
    const char* const begin = encodedText.data();
    const char* const end = begin + encodedText.size();
    if (operand.empty() ||
        (!before(operand.data(), begin) && !before(end, operand.data() + operand.size()))) {
        result.operandText = operand;
        return;
    }
    operandCopy.assign(operand);
    result.operandText = operandCopy;
}

void Encoder::Report(Err code) {
    if (result.error == Err::kNone) {
        result.error = code;
    }
}

void Encoder::FailEncoding(Err code) {
    Report(code);
    result.failed = true;
}

// The displacement of the indexed forms that carry it inside the opcode bytes (LD (IX+d),n and
// the CB forms). It is evaluated like any operand; one not yet defined in the first pass makes
// the whole instruction wait for the second pass, which encodes it again.
int64_t Encoder::FixedDisplacement(std::string_view text) {
    return FixedDisplacementOf(DisplacementText(text));
}

int64_t Encoder::FixedDisplacementOf(std::string_view displacement) {
    if (displacement.empty()) {
        Report(Err::kBadNumber); // (IX) alone has no displacement to read
        return 0;
    }
    const ExpressionValues::Value value = values.Evaluate(displacement);
    if (!value.defined) {
        deferred = deferred || firstPass;
        return 0;
    }
    Report(DisplacementRangeError(value.value, false));
    return static_cast<uint8_t>(value.value);
}

// ---- Dispatch ----

Encoding Encoder::Encode(std::string_view text, std::string_view mnemonic, int32_t mnemonicCode,
                         std::ptrdiff_t mnemonicEnd, bool inFirstPass) {
    Begin(text, inFirstPass);
    if (!EncodeCommon(text, mnemonicCode, mnemonicEnd)) {
        Dispatch(text, mnemonic, mnemonicCode, mnemonicEnd);
    }
    return Finish();
}

Encoding Encoder::EncodeGenerally(std::string_view text, std::string_view mnemonic,
                                  int32_t mnemonicCode, std::ptrdiff_t mnemonicEnd,
                                  bool inFirstPass) {
    Begin(text, inFirstPass);
    Dispatch(text, mnemonic, mnemonicCode, mnemonicEnd);
    return Finish();
}

void Encoder::Begin(std::string_view text, bool inFirstPass) {
    result = Encoding();
    encodedText = text;
    firstPass = inFirstPass;
    deferred = false;
}

Encoding Encoder::Finish() {
    if (deferred && !result.failed) {
        // Zero placeholders of the full length stand for it until the second pass.
        result.operand = OperandKind::kDeferredIndexed;
        result.opcode = 0;
        result.role = ByteRole::kPlain;
        result.operandText = {};
    }
    return std::move(result);
}

void Encoder::Dispatch(std::string_view text, std::string_view mnemonic, int32_t mnemonicCode,
                       std::ptrdiff_t mnemonicEnd) {
    // CP, JP and CPI read as 8080 instructions under the 8080 option.
    if (options.Mnemonics8080() && EncodeOption8080(text, mnemonic, mnemonicCode, mnemonicEnd)) {
        return;
    }
    if ((mnemonicCode & 0xFF00) == Mnemonic::k8080Marker) {
        Encode8080(text, mnemonicCode, mnemonicEnd);
        return;
    }
    // Only a few mnemonics take an index half, and only operands that hold "IXH", "IXL",
    // "IYH" or "IYL" can name one: most statements need no closer look.
    if (TakesIndexHalf(mnemonicCode) &&
        MayNameIndexHalf(text.substr(OperandStart(text, mnemonicEnd))) &&
        EncodeIndexHalves(text, mnemonic, mnemonicCode, mnemonicEnd)) {
        return;
    }
    switch (mnemonicCode) {
    case Code::kLd:
        EncodeLoad(text, mnemonicEnd);
        return;
    case Code::kAdd:
    case Code::kAdc:
    case Code::kSbc:
        EncodeAddCarry(text, mnemonicCode, mnemonicEnd);
        return;
    case Code::kSub:
        EncodeSub(text, mnemonicEnd);
        return;
    case Code::kAnd:
    case Code::kXor:
    case Code::kOr:
    case Code::kCp:
        EncodeLogic(text, mnemonicCode, mnemonicEnd);
        return;
    case Code::kInc:
    case Code::kDec:
        EncodeIncDec(text, mnemonicCode, mnemonicEnd);
        return;
    case Code::kEx:
        EncodeExchange(text, mnemonicEnd);
        return;
    case Code::kPush:
    case Code::kPop:
        EncodePushPop(text, mnemonicCode, mnemonicEnd);
        return;
    case Code::kJp:
    case Code::kCall:
        EncodeJumpCall(text, mnemonicCode, mnemonicEnd);
        return;
    case Code::kRet:
        EncodeReturn(text, mnemonicEnd);
        return;
    case Code::kJr:
    case Mnemonic::kDjnz:
        EncodeRelative(text, mnemonicCode, mnemonicEnd);
        return;
    case Code::kRst:
        EncodeRestart(text, mnemonicEnd);
        return;
    case Code::kIn:
    case Code::kOut:
        EncodeInOut(text, mnemonicCode, mnemonicEnd);
        return;
    case Code::kIm:
        EncodeInterruptMode(text, mnemonicEnd);
        return;
    case Code::kRlc:
    case Code::kRrc:
    case Code::kRl:
    case Code::kRr:
    case Code::kSla:
    case Code::kSra:
    case Code::kSrl:
    case Code::kSll:
        EncodeRotate(text, mnemonicCode, mnemonicEnd);
        return;
    case Code::kBit:
    case Code::kRes:
    case Code::kSet:
        EncodeBit(text, mnemonicCode, mnemonicEnd);
        return;
    case kCodeCpi:
        // The Z80 block compare takes no operand; with one, CPI is the 8080 compare immediate.
        if (OperandRest(text, mnemonicEnd).empty()) {
            SetForm(kCodeCpi, 2);
        } else {
            SetByteOperand(0xFE, 2, OperandRest(text, mnemonicEnd));
        }
        return;
    default:
        EncodeNoOperand(text, mnemonicCode, mnemonicEnd);
        return;
    }
}

// ---- Forms ----

// The index register halves IXH, IXL, IYH and IYL stand where H and L stand in the 8-bit loads,
// the arithmetic and INC/DEC: the CPU reads the H/L form after a DD (FD) prefix as the same
// operation on the half of IX (IY). The statement is encoded with H or L in place of the half
// and the prefix is put in front. Both halves of one statement must belong to the same index
// register, and the other operand may be neither H, L nor memory, which the prefix would change
// too. False when no operand names a half.
bool Encoder::EncodeIndexHalves(std::string_view text, std::string_view mnemonic, int32_t code,
                                std::ptrdiff_t mnemonicEnd) {
    if (!TakesIndexHalf(code) || !MayNameIndexHalf(text.substr(OperandStart(text, mnemonicEnd)))) {
        return false;
    }
    const OperandPair ops = SplitOperands(text, mnemonicEnd);
    const bool firstHalf = !ops.firstIsMemory && IsIndexHalf(ops.firstCode);
    const bool secondHalf = !ops.secondIsMemory && IsIndexHalf(ops.secondCode);
    if (!firstHalf && !secondHalf) {
        return false;
    }
    const int64_t prefix = HalfPrefix(firstHalf ? ops.firstCode : ops.secondCode);
    auto spoilsTheHalf = [](int32_t other) {
        return other == Reg::kH || other == Reg::kL || other == Reg::kM;
    };
    if (options.Mnemonics8080() || ops.memoryPosition >= 0 ||
        (firstHalf && secondHalf && HalfPrefix(ops.secondCode) != prefix) ||
        (!firstHalf && spoilsTheHalf(ops.firstCode)) ||
        (!secondHalf && spoilsTheHalf(ops.secondCode))) {
        FailEncoding();
        return true;
    }
    std::string plain(mnemonic);
    plain += ' ';
    plain += firstHalf ? HalfStandIn(ops.firstCode) : ops.first;
    if (FindOperandComma(text, OperandStart(text, mnemonicEnd)) != std::string_view::npos) {
        plain += ',';
        plain += secondHalf ? HalfStandIn(ops.secondCode) : ops.second;
    }
    Dispatch(plain, mnemonic, code, static_cast<std::ptrdiff_t>(mnemonic.size()));
    if (result.failed) {
        return true;
    }
    if (result.opcode > 0xFF) { // only the unprefixed H/L forms take a half
        FailEncoding();
        return true;
    }
    result.opcode |= static_cast<uint64_t>(prefix) << 8;
    ++result.length;
    return true;
}

// LD: the forms are told apart by which operand is a memory reference and which operands are
// register names.
void Encoder::EncodeLoad(std::string_view text, std::ptrdiff_t mnemonicEnd) {
    const OperandPair ops = SplitOperands(text, mnemonicEnd);
    const int32_t first = ops.firstCode;
    const int32_t second = ops.secondCode;
    if (!ops.hasRegister) {
        FailEncoding();
        return;
    }

    if (!ops.firstIsMemory && !ops.secondIsMemory) {
        if (second == kNoRegister) { // LD r,n / LD rr,nn / LD IX,nn
            if (IsRegister8(first)) {
                SetByteOperand(8 * first + 6, 2, ops.second);
            } else if (IsPair(first)) {
                SetWordOperand(0x01 + PairField(first), 3, ops.second);
            } else if (IsIndexRegister(first)) {
                SetWordOperand(IndexPrefix(first) << 8 | 0x21, 4, ops.second);
            } else {
                FailEncoding();
            }
        } else if (first == Reg::kSP && second == Reg::kHL) {
            SetForm(0xF9, 1);
        } else if (first == Reg::kSP && IsIndexRegister(second)) {
            SetForm(IndexPrefix(second) << 8 | 0xF9, 2);
        } else if (first == Reg::kA && second == Reg::kI) {
            SetForm(0xED57, 2);
        } else if (first == Reg::kA && second == Reg::kR) {
            SetForm(0xED5F, 2);
        } else if (first == Reg::kI && second == Reg::kA) {
            SetForm(0xED47, 2);
        } else if (first == Reg::kR && second == Reg::kA) {
            SetForm(0xED4F, 2);
        } else if (IsRegister8(first) && IsRegister8(second) &&
                   !(first == Reg::kM && second == Reg::kM)) {
            SetForm(0x40 + 8 * first + second, 1);
        } else {
            FailEncoding();
        }
        return;
    }

    if (ops.secondIsMemory) {
        if (first != kNoRegister && second != kNoRegister) { // LD r,(HL) / (IX+d) / A,(BC)
            if (second == Reg::kHL && IsPlainRegister8(first)) {
                SetForm(0x46 + 8 * first, 1);
            } else if (IsIndexRegister(second) && IsPlainRegister8(first)) {
                SetDisplacementOperand(IndexPrefix(second) << 8 | (0x46 + 8 * first), 3, text);
            } else if (first == Reg::kA && second == Reg::kBC) {
                SetForm(0x0A, 1);
            } else if (first == Reg::kA && second == Reg::kDE) {
                SetForm(0x1A, 1);
            } else {
                FailEncoding();
            }
        } else if (first == Reg::kA) { // LD A,(nn)
            SetWordOperand(0x3A, 3, ops.second);
        } else if (first == Reg::kHL) {
            SetWordOperand(0x2A, 3, ops.second);
        } else if (IsPair(first)) {
            SetWordOperand(0xED4B + PairField(first), 4, ops.second);
        } else if (IsIndexRegister(first)) {
            SetWordOperand(IndexPrefix(first) << 8 | 0x2A, 4, ops.second);
        } else {
            FailEncoding();
        }
        return;
    }

    // The first operand is the memory reference.
    if (first != kNoRegister && second != kNoRegister) { // LD (HL),r / (IX+d),r / (BC),A
        if (first == Reg::kHL && IsPlainRegister8(second)) {
            SetForm(0x70 + second, 1);
        } else if (IsIndexRegister(first) && IsPlainRegister8(second)) {
            SetDisplacementOperand(IndexPrefix(first) << 8 | (0x70 + second), 3, text);
        } else if (first == Reg::kBC && second == Reg::kA) {
            SetForm(0x02, 1);
        } else if (first == Reg::kDE && second == Reg::kA) {
            SetForm(0x12, 1);
        } else {
            FailEncoding();
        }
    } else if (first != kNoRegister) { // LD (HL),n / LD (IX+d),n
        if (first == Reg::kHL) {
            SetByteOperand(0x36, 2, ops.second);
        } else if (IsIndexRegister(first)) {
            const int64_t value = (IndexPrefix(first) << 16 | 0x3600) | FixedDisplacement(text);
            SetByteOperand(value, 4, ops.second);
        } else {
            FailEncoding();
        }
    } else if (second == Reg::kA) { // LD (nn),A / HL / rr / IX
        SetWordOperand(0x32, 3, ops.first);
    } else if (second == Reg::kHL) {
        SetWordOperand(0x22, 3, ops.first);
    } else if (IsPair(second)) {
        SetWordOperand(0xED43 + PairField(second), 4, ops.first);
    } else if (IsIndexRegister(second)) {
        SetWordOperand(IndexPrefix(second) << 8 | 0x22, 4, ops.first);
    } else {
        FailEncoding();
    }
}

// ADD, ADC and SBC, with the 8080's one-operand ADD r and ADC r.
void Encoder::EncodeAddCarry(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    const int64_t registerBase = code == Code::kAdd ? 0x80 : code; // ADC 0x88, SBC 0x98
    if (code != Code::kSbc && text.find(',') == std::string::npos) {
        const std::string_view rest = OperandRest(text, mnemonicEnd);
        if (rest.empty()) {
            FailEncoding();
            return;
        }
        const int32_t r = RegisterCode(rest);
        if (IsRegister8(r)) {
            SetForm(registerBase + r, 1);
            return;
        }
    }
    const OperandPair ops = SplitOperands(text, mnemonicEnd);
    const int32_t first = ops.firstCode;
    const int32_t second = ops.secondCode;
    if (!ops.hasRegister) {
        FailEncoding();
        return;
    }
    if (first == Reg::kA && second == kNoRegister) {
        SetByteOperand(registerBase + 0x46, 2, ops.second);
    } else if (ops.memoryPosition >= 0) {
        if (first == Reg::kA && ops.secondIsMemory && second == Reg::kHL) {
            SetForm(registerBase + 6, 1);
        } else if (first == Reg::kA && ops.secondIsMemory && IsIndexRegister(second)) {
            SetDisplacementOperand(IndexPrefix(second) << 8 | (registerBase + 6), 3, text);
        } else {
            FailEncoding();
        }
    } else if (first == Reg::kA && IsRegister8(second)) {
        SetForm(registerBase + second, 1);
    } else if (first == Reg::kHL && IsPair(second)) {
        if (code == Code::kAdd) {
            SetForm(0x09 + PairField(second), 1);
        } else {
            SetForm((code == Code::kAdc ? 0xED4A : 0xED42) + PairField(second), 2);
        }
    } else if (code == Code::kAdd && IsIndexRegister(first) &&
               (second == Reg::kBC || second == Reg::kDE || second == Reg::kSP ||
                second == first)) {
        // ADD IX,IX takes the HL slot of the pair field.
        const int32_t pair = second == first ? Reg::kHL : second;
        SetForm(IndexPrefix(first) << 8 | (0x09 + PairField(pair)), 2);
    } else {
        FailEncoding();
    }
}

// SUB takes one operand; "SUB A,x" is read as SUB x.
void Encoder::EncodeSub(std::string_view text, std::ptrdiff_t mnemonicEnd) {
    const std::string_view view(text);
    const size_t start = OperandStart(view, mnemonicEnd);
    const size_t comma = FindOperandComma(view, start);
    if (comma != std::string_view::npos) {
        const std::string operand = Helpers::Trimmed(view.substr(comma + 1));
        if (Helpers::TrimmedView(view.substr(start, comma - start)) != "A" ||
            FindOperandComma(operand, 0) != std::string::npos) {
            FailEncoding();
            return;
        }
        EncodeSub("SUB " + operand, 3); // has no comma: goes no deeper
        return;
    }
    const OperandPair ops = SplitOperands(text, mnemonicEnd);
    const int32_t first = ops.firstCode;
    if (first == kNoRegister) {
        const std::string_view rest = OperandRest(text, mnemonicEnd);
        if (rest.empty()) {
            FailEncoding();
        } else {
            SetByteOperand(0xD6, 2, rest);
        }
    } else if (!ops.firstIsMemory) {
        if (IsRegister8(first)) {
            SetForm(0x90 + first, 1);
        } else {
            FailEncoding();
        }
    } else if (first == Reg::kHL) {
        SetForm(0x96, 1);
    } else if (IsIndexRegister(first)) {
        SetDisplacementOperand(IndexPrefix(first) << 8 | 0x96, 3, text);
    } else {
        FailEncoding();
    }
}

// AND, XOR, OR and CP (and the 8080's ANA, XRA, ORA, CMP with the same codes).
void Encoder::EncodeLogic(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    // The accumulator may be written out, as in Zilog's own manual: AND A,x is AND x.
    const std::string_view view(text);
    const size_t start = OperandStart(view, mnemonicEnd);
    const size_t comma = FindOperandComma(view, start);
    if (comma != std::string_view::npos &&
        Helpers::TrimmedView(view.substr(start, comma - start)) == "A") {
        const std::string operand = Helpers::Trimmed(view.substr(comma + 1));
        if (operand.empty() || HasOperandComma(operand)) {
            FailEncoding();
            return;
        }
        const std::string shorter = std::string(view.substr(0, start)) + operand;
        EncodeLogic(shorter, code, mnemonicEnd);
        return;
    }
    const SingleOperand op = AnalyseOperand(text, mnemonicEnd);
    if (op.code == kNoRegister) {
        const std::string_view rest = OperandRest(text, mnemonicEnd);
        if (rest.empty() && code != Code::kCp) {
            FailEncoding();
        } else {
            SetByteOperand(code + 0x46, 2, rest); // CP without operand: missing operand
        }
    } else if (!op.isMemory && IsRegister8(op.code)) {
        SetForm(code + op.code, 1);
    } else if (op.isMemory && IsIndexRegister(op.code)) {
        SetDisplacementOperand(IndexPrefix(op.code) << 8 | (code + 6), 3, text);
    } else if (op.isMemory && Helpers::IsIndirectHL(text)) {
        SetForm(code + 6, 1);
    } else {
        FailEncoding();
    }
}

void Encoder::EncodeIncDec(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    const bool inc = code == Code::kInc;
    const SingleOperand op = AnalyseOperand(text, mnemonicEnd);
    if (op.code == kNoRegister) {
        FailEncoding();
    } else if (!op.isMemory && IsRegister8(op.code)) {
        SetForm(8 * op.code + (inc ? 0x04 : 0x05), 1);
    } else if (!op.isMemory && IsPair(op.code)) {
        SetForm((inc ? 0x03 : 0x0B) + PairField(op.code), 1);
    } else if (!op.isMemory && IsIndexRegister(op.code)) {
        SetForm(IndexPrefix(op.code) << 8 | (inc ? 0x23 : 0x2B), 2);
    } else if (op.isMemory && op.code == Reg::kHL) {
        SetForm(inc ? 0x34 : 0x35, 1);
    } else if (op.isMemory && IsIndexRegister(op.code)) {
        SetDisplacementOperand(IndexPrefix(op.code) << 8 | (inc ? 0x34 : 0x35), 3, text);
    } else {
        FailEncoding();
    }
}

void Encoder::EncodeExchange(std::string_view text, std::ptrdiff_t mnemonicEnd) {
    const OperandPair ops = SplitOperands(text, mnemonicEnd);
    const int32_t first = ops.firstCode;
    const int32_t second = ops.secondCode;
    if (first == kNoRegister || second == kNoRegister) {
        FailEncoding();
    } else if (ops.memoryPosition < 0 && first == Reg::kDE && second == Reg::kHL) {
        SetForm(0xEB, 1);
    } else if (ops.memoryPosition < 0 && first == Reg::kAF && second == Reg::kAFAlt) {
        SetForm(0x08, 1);
    } else if (ops.firstIsMemory && first == Reg::kSP && second == Reg::kHL) {
        SetForm(0xE3, 1);
    } else if (ops.firstIsMemory && first == Reg::kSP && IsIndexRegister(second)) {
        SetForm(IndexPrefix(second) << 8 | 0xE3, 2);
    } else {
        FailEncoding();
    }
}

// PUSH and POP take the Z80 pair names and the 8080 names B, D, H and PSW.
void Encoder::EncodePushPop(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    const int32_t reg = RegisterCode(OperandRest(text, mnemonicEnd));
    switch (reg) {
    case Reg::kB:
    case Reg::kBC:
        SetForm(code, 1);
        return;
    case Reg::kD:
    case Reg::kDE:
        SetForm(code + 0x10, 1);
        return;
    case Reg::kH:
    case Reg::kHL:
        SetForm(code + 0x20, 1);
        return;
    case Reg::kAF: // also PSW
        SetForm(code + 0x30, 1);
        return;
    case Reg::kIX:
    case Reg::kIY:
        SetForm(IndexPrefix(reg) << 8 | (code + 0x20), 2);
        return;
    default:
        FailEncoding();
        return;
    }
}

// JP and CALL: unconditional, conditional, and JP (HL)/(IX)/(IY).
void Encoder::EncodeJumpCall(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    const bool jump = code == Code::kJp;
    const std::string_view view(text);
    const size_t start = OperandStart(view, mnemonicEnd);
    const size_t comma = view.find(',', start);
    if (comma == std::string_view::npos) {
        const std::string_view rest = OperandRest(text, mnemonicEnd);
        std::string_view inner;
        const bool parenthesised = jump && IsParenthesised(rest, inner);
        if (rest.empty()) {
            FailEncoding();
        } else if (parenthesised && Helpers::IsIndirectHL(rest)) {
            SetForm(0xE9, 1);
        } else if (parenthesised && Helpers::IsIndirectIX(rest)) {
            SetForm(0xDDE9, 2);
        } else if (parenthesised && Helpers::IsIndirectIY(rest)) {
            SetForm(0xFDE9, 2);
        } else {
            SetWordOperand(jump ? 0xC3 : 0xCD, 3, rest);
        }
        return;
    }
    const int32_t cc =
        tables.ConditionCode(Helpers::TrimmedView(view.substr(start, comma - start)));
    if (cc < 0) {
        FailEncoding();
        return;
    }
    SetWordOperand((jump ? 0xC2 : 0xC4) + 8 * cc, 3, view.substr(comma + 1));
}

void Encoder::EncodeReturn(std::string_view text, std::ptrdiff_t mnemonicEnd) {
    if (Helpers::TrimmedView(text) == "RET") {
        SetForm(0xC9, 1);
        return;
    }
    const int32_t cc = tables.ConditionCode(OperandRest(text, mnemonicEnd));
    if (cc < 0) {
        FailEncoding();
        return;
    }
    SetForm(0xC0 + 8 * cc, 1);
}

// JR, JR cc (NZ, Z, NC, C only) and DJNZ; the displacement byte is worked out by the
// instruction handler.
void Encoder::EncodeRelative(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    const std::string_view view(text);
    const size_t start = OperandStart(view, mnemonicEnd);
    const size_t comma = view.find(',', start);
    if (code == Mnemonic::kDjnz || comma == std::string_view::npos) {
        const std::string_view rest = OperandRest(text, mnemonicEnd);
        if (rest.empty()) {
            FailEncoding();
            return;
        }
        SetByteOperand(code == Mnemonic::kDjnz ? 0x10 : 0x18, 2, rest);
        result.role = ByteRole::kRelative;
        return;
    }
    const int32_t cc =
        tables.ConditionCode(Helpers::TrimmedView(view.substr(start, comma - start)));
    if (cc < 0 || cc > 3) { // JR knows NZ, Z, NC and C only
        FailEncoding();
        return;
    }
    SetByteOperand(0x20 + 8 * cc, 2, view.substr(comma + 1));
    result.role = ByteRole::kRelative;
}

// RST takes a restart number 0 to 7 or a restart address 0, 8, 10H ... 38H, written or as the
// value of an expression; one not yet defined in the first pass waits for the second.
void Encoder::EncodeRestart(std::string_view text, std::ptrdiff_t mnemonicEnd) {
    const std::string_view rest = OperandRest(text, mnemonicEnd);
    if (rest.empty()) {
        FailEncoding();
        return;
    }
    const int32_t written = tables.RestartNumber(rest);
    std::optional<int32_t> number;
    if (written >= 0) {
        number = written;
    } else {
        const ExpressionValues::Value evaluated = values.Evaluate(rest);
        if (!evaluated.defined) {
            if (firstPass) {
                // One byte, whose value the second pass gives by encoding the statement again.
                result.operand = OperandKind::kDeferredRestart;
                SetForm(0, 1);
            } else {
                FailEncoding();
            }
            return;
        }
        const uint16_t value = evaluated.value;
        // A restart number 0 to 7, or the restart's address 8, 10H ... 38H.
        if (value <= 7) {
            number = value;
        } else if (value % 8 == 0 && value <= 0x38) {
            number = value / 8;
        }
    }
    if (!number) {
        FailEncoding();
        return;
    }
    SetForm(Code::kRst + 8 * *number, 1);
}

// IN and OUT: the 8080 port form without register, the (C) forms, and A with a port number.
void Encoder::EncodeInOut(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    const bool in = code == Code::kIn;
    const std::string_view rest = OperandRest(text, mnemonicEnd);
    if (rest.empty()) {
        FailEncoding();
        return;
    }
    std::string_view port;
    const size_t comma = rest.find(',');
    if (comma == std::string::npos) { // IN n, OUT n, IN (n), OUT (n)
        const bool parenthesised = IsParenthesised(rest, port);
        if (parenthesised && port == "C") {
            if (in && !options.Mnemonics8080()) {
                SetForm(0xED70, 2); // IN (C): IN F,(C) with the value dropped (undocumented)
            } else {
                FailEncoding();
            }
            return;
        }
        SetByteOperand(code, 2, parenthesised ? port : rest);
        return;
    }
    const std::string_view before = Helpers::TrimmedView(rest.substr(0, comma));
    const std::string_view after = Helpers::TrimmedView(rest.substr(comma + 1));
    const std::string_view portText = in ? after : before;
    const std::string_view registerText = in ? before : after;
    const bool portC = in ? (IsParenthesised(after, port) && port == "C") : Helpers::IsPortC(text);
    if (portC && !options.Mnemonics8080() && registerText == (in ? "F" : "0")) {
        SetForm(in ? 0xED70 : 0xED71, 2); // IN F,(C) and OUT (C),0 (undocumented)
    } else if (portC) {
        const int32_t r = RegisterCode(registerText);
        if (IsPlainRegister8(r)) {
            SetForm((in ? 0xED40 : 0xED41) + 8 * r, 2);
        } else {
            FailEncoding();
        }
    } else if (registerText == "A" && IsParenthesised(portText, port)) {
        SetByteOperand(code, 2, port);
    } else {
        FailEncoding();
    }
}

void Encoder::EncodeInterruptMode(std::string_view text, std::ptrdiff_t mnemonicEnd) {
    const std::string_view mode = OperandRest(text, mnemonicEnd);
    if (mode == "0") {
        SetForm(0xED46, 2);
    } else if (mode == "1") {
        SetForm(0xED56, 2);
    } else if (mode == "2") {
        SetForm(0xED5E, 2);
    } else {
        FailEncoding();
    }
}

// Rotates and shifts of the CB group; RLC and RRC alone are the 8080 accumulator rotates.
void Encoder::EncodeRotate(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    const std::string_view whole = Helpers::TrimmedView(text);
    if (code == Code::kRlc && whole == "RLC") {
        SetForm(0x07, 1);
        return;
    }
    if (code == Code::kRrc && whole == "RRC") {
        SetForm(0x0F, 1);
        return;
    }
    if (code == Code::kSll && options.Mnemonics8080()) {
        FailEncoding(); // an undocumented instruction: Z80 mnemonics only
        return;
    }
    const int64_t base = RotateBase(code);
    const std::string_view view(text);
    const size_t start = OperandStart(view, mnemonicEnd);
    const size_t comma = FindOperandComma(view, start);
    if (comma != std::string_view::npos) {
        // RLC (IX+d),r and the others (undocumented): the result is also copied into r.
        std::string_view inner;
        const int32_t index = IsParenthesised(view.substr(start, comma - start), inner)
                                  ? RegisterCode(RegisterPartOf(inner))
                                  : kNoRegister;
        const int32_t r = RegisterCode(Helpers::TrimmedView(view.substr(comma + 1)));
        if (options.Mnemonics8080() || !IsIndexRegister(index) || !IsPlainRegister8(r)) {
            FailEncoding();
            return;
        }
        SetForm(IndexPrefix(index) << 24 | 0xCB0000 | FixedDisplacement(text) << 8 | (base + r), 4);
        return;
    }
    const SingleOperand op = AnalyseOperand(text, mnemonicEnd);
    if (!op.isMemory && IsRegister8(op.code)) {
        SetForm(0xCB00 + base + op.code, 2);
    } else if (op.isMemory && op.code == Reg::kHL) {
        SetForm(0xCB06 + base, 2);
    } else if (op.isMemory && IsIndexRegister(op.code)) {
        SetForm(IndexPrefix(op.code) << 24 | 0xCB0000 | FixedDisplacement(text) << 8 | (base + 6),
                4);
    } else {
        FailEncoding();
    }
}

// BIT, RES and SET: a bit number 0 to 7 (any expression) and a register, (HL) or (IX+d)/(IY+d).
void Encoder::EncodeBit(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    const std::string_view view(text);
    const size_t comma = FindOperandComma(view, OperandStart(view, mnemonicEnd));
    const size_t copyComma = comma == std::string_view::npos ? std::string_view::npos
                                                             : FindOperandComma(view, comma + 1);
    if (copyComma != std::string_view::npos) {
        // SET b,(IX+d),r and RES b,(IX+d),r (undocumented): the result is also copied into r,
        // whose code takes the place of the memory operand's 110 in the low bits.
        const int32_t r = RegisterCode(Helpers::TrimmedView(view.substr(copyComma + 1)));
        if (code == Code::kBit || options.Mnemonics8080() || !IsPlainRegister8(r)) {
            FailEncoding();
            return;
        }
        EncodeBit(text.substr(0, copyComma), code, mnemonicEnd);
        if (result.failed) {
            return;
        }
        if (result.length != 4) { // only the indexed form copies
            FailEncoding();
            return;
        }
        result.opcode = (result.opcode & ~uint64_t{7}) | static_cast<uint64_t>(r);
        return;
    }
    BitOperands ops = AnalyseBitOperands(text, mnemonicEnd);
    if (!ops.hasComma || ops.code == kNoRegister || ops.bitText.empty()) {
        FailEncoding();
        return;
    }
    if (ops.bit < 0) {
        // The bit number is an expression (SET B3,A); one not yet defined in the first pass
        // makes the instruction wait for the second, as a displacement does.
        const ExpressionValues::Value value = values.Evaluate(ops.bitText);
        if (!value.defined && firstPass) {
            deferred = true;
            ops.bit = 0;
        } else if (!value.defined || value.value > 7) {
            FailEncoding();
            return;
        } else {
            ops.bit = value.value;
        }
    }
    const int64_t base = (code & 0xFF) + 8 * ops.bit;
    if (!ops.isMemory && IsRegister8(ops.code)) {
        SetForm(0xCB00 + base + ops.code, 2);
    } else if (ops.isMemory && ops.code == Reg::kHL) {
        SetForm(0xCB06 + base, 2);
    } else if (ops.isMemory && IsIndexRegister(ops.code)) {
        SetForm(IndexPrefix(ops.code) << 24 | 0xCB0000 | FixedDisplacement(text) << 8 | (base + 6),
                4);
    } else {
        FailEncoding();
    }
}

// Instructions without operands: text after the mnemonic is an error (LDD A,B is a typo for
// LD A,B, never LDD).
void Encoder::EncodeNoOperand(std::string_view text, int32_t code, std::ptrdiff_t mnemonicEnd) {
    if (!OperandRest(text, mnemonicEnd).empty()) {
        FailEncoding(Err::kOperandNotTaken);
        return;
    }
    switch (code) {
    case 0x00: // NOP
    case 0x07: // RLCA
    case 0x0F: // RRCA
    case 0x17: // RLA
    case 0x1F: // RRA
    case 0x27: // DAA
    case 0x2F: // CPL
    case 0x37: // SCF
    case 0x3F: // CCF
    case 0x76: // HALT, HLT
    case 0xD9: // EXX
    case 0xF3: // DI
    case 0xFB: // EI
        SetForm(code, 1);
        return;
    case Mnemonic::kKqz:
        SetForm(code, 2);
        return;
    default:
        // The ED-prefixed instructions without operands: NEG, RETN, RETI, RRD, RLD and the
        // block group.
        if ((code & 0xFF00) == 0xED00) {
            SetForm(code, 2);
        } else {
            // A code that no form of the tables has: the tables and the encoder disagree. No
            // byte is made up for it.
            FailEncoding(Err::kUnknownInstruction);
        }
        return;
    }
}
