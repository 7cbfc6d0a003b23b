// The nodes of a compiled expression tree: constants, variables and operator or function calls.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

template <class CharT, class ValueT> class CMathParser;

// Every operator and function callback: the parser, the argument values in written order and
// their count. Callbacks report errors by throwing CParserException.
template <class CharT, class ValueT>
using ParserFunction = ValueT (*)(CMathParser<CharT, ValueT>& parser, const ValueT* arguments,
                                  int count);

// What NodeKind() answers.
namespace NodeKinds {
constexpr int kConstant = 0;
constexpr int kVariable = 1;
constexpr int kOneParam = 2;
constexpr int kTwoParam = 3;
constexpr int kNParam = 4;
} // namespace NodeKinds

// The callback of the built-in IF. Its node evaluates only the chosen branch, so this body runs
// only when IF is called some other way.
template <class CharT, class ValueT>
ValueT FunctionIf(CMathParser<CharT, ValueT>&, const ValueT* arguments, int) {
    return arguments[0] != 0 ? arguments[1] : arguments[2];
}

// The identity of a callback, for DependsOn.
template <class CharT, class ValueT>
const void* CallbackAddress(ParserFunction<CharT, ValueT> function) {
    return reinterpret_cast<const void*>(function);
}

template <class ValueT> class CNode {
public:
    virtual ~CNode() = default;
    // The value of the subtree.
    virtual ValueT Evaluate() = 0;
    // Whether the subtree uses the callback or the variable storage `target`.
    virtual bool DependsOn(const void* target) const = 0;
    // Folds every direct child; true when every direct child is a constant afterwards.
    virtual bool FoldChildren() = 0;
    virtual int NodeKind() const = 0;
};

template <class ValueT> using NodePtr = std::unique_ptr<CNode<ValueT>>;

template <class ValueT> class CBasicNode final : public CNode<ValueT> {
public:
    explicit CBasicNode(ValueT value) : value(value) {}
    ValueT Evaluate() override { return value; }
    bool DependsOn(const void*) const override { return false; }
    bool FoldChildren() override { return false; }
    int NodeKind() const override { return NodeKinds::kConstant; }

    ValueT value;
};

// Reads the variable at evaluation time, so a later AddVariable is seen by trees already built.
template <class ValueT> class CVarNode final : public CNode<ValueT> {
public:
    explicit CVarNode(const ValueT* variable) : variable(variable) {}
    ValueT Evaluate() override { return *variable; }
    bool DependsOn(const void* target) const override { return target == variable; }
    bool FoldChildren() override { return false; }
    int NodeKind() const override { return NodeKinds::kVariable; }

    const ValueT* variable; // owned by the parser
};

// A name the parser does not know, valued by the parser's unknownNameHandler.
template <class CharT, class ValueT> class CUnknownVarNode final : public CNode<ValueT> {
public:
    CUnknownVarNode(std::basic_string<CharT> name, CMathParser<CharT, ValueT>* parser)
        : name(std::move(name)), parser(parser) {}
    ValueT Evaluate() override { return parser->unknownNameHandler(*parser, name); }
    bool DependsOn(const void* target) const override {
        return target == nullptr && name == parser->dependencyName;
    }
    bool FoldChildren() override { return false; }
    int NodeKind() const override { return NodeKinds::kVariable; }

    std::basic_string<CharT> name;
    CMathParser<CharT, ValueT>* parser;
};

template <class CharT, class ValueT> class COneParamNode final : public CNode<ValueT> {
public:
    COneParamNode(CMathParser<CharT, ValueT>* parser, NodePtr<ValueT> child,
                  ParserFunction<CharT, ValueT> function)
        : parser(parser), child(std::move(child)), function(function) {}
    ValueT Evaluate() override {
        const ValueT argument = child->Evaluate();
        return function(*parser, &argument, 1);
    }
    bool DependsOn(const void* target) const override {
        return target == CallbackAddress(function) || child->DependsOn(target);
    }
    bool FoldChildren() override {
        parser->FoldConstants(child);
        return child->NodeKind() == NodeKinds::kConstant;
    }
    int NodeKind() const override { return NodeKinds::kOneParam; }

    CMathParser<CharT, ValueT>* parser;
    NodePtr<ValueT> child;
    ParserFunction<CharT, ValueT> function;
};

template <class CharT, class ValueT> class CTwoParamNode final : public CNode<ValueT> {
public:
    CTwoParamNode(CMathParser<CharT, ValueT>* parser, NodePtr<ValueT> left, NodePtr<ValueT> right,
                  ParserFunction<CharT, ValueT> function)
        : parser(parser), left(std::move(left)), right(std::move(right)), function(function) {}
    ValueT Evaluate() override {
        // A braced list evaluates its elements in order: the left operand first.
        const ValueT arguments[2] = {left->Evaluate(), right->Evaluate()};
        return function(*parser, arguments, 2);
    }
    bool DependsOn(const void* target) const override {
        return target == CallbackAddress(function) || left->DependsOn(target) ||
               right->DependsOn(target);
    }
    bool FoldChildren() override {
        parser->FoldConstants(left);
        parser->FoldConstants(right);
        return left->NodeKind() == NodeKinds::kConstant &&
               right->NodeKind() == NodeKinds::kConstant;
    }
    int NodeKind() const override { return NodeKinds::kTwoParam; }

    CMathParser<CharT, ValueT>* parser;
    NodePtr<ValueT> left;
    NodePtr<ValueT> right;
    ParserFunction<CharT, ValueT> function;
};

template <class CharT, class ValueT> class CNParamNode final : public CNode<ValueT> {
public:
    CNParamNode(CMathParser<CharT, ValueT>* parser, std::vector<NodePtr<ValueT>> children,
                ParserFunction<CharT, ValueT> function)
        : parser(parser), children(std::move(children)), function(function) {
        count = static_cast<int>(this->children.size());
        values.resize(this->children.size());
    }
    ValueT Evaluate() override {
        // IF computes only the branch it chooses, so an error in the other one never happens.
        if (function == &FunctionIf<CharT, ValueT> && count == 3) {
            return children[0]->Evaluate() != 0 ? children[1]->Evaluate() : children[2]->Evaluate();
        }
        for (int i = 0; i < count; ++i) {
            values[i] = children[i]->Evaluate();
        }
        return function(*parser, values.data(), count);
    }
    bool DependsOn(const void* target) const override {
        if (target == CallbackAddress(function)) {
            return true;
        }
        for (const NodePtr<ValueT>& child : children) {
            if (child->DependsOn(target)) {
                return true;
            }
        }
        return false;
    }
    bool FoldChildren() override {
        bool allConstant = true;
        for (NodePtr<ValueT>& child : children) {
            parser->FoldConstants(child);
            allConstant = allConstant && child->NodeKind() == NodeKinds::kConstant;
        }
        return allConstant;
    }
    int NodeKind() const override { return NodeKinds::kNParam; }

    CMathParser<CharT, ValueT>* parser;
    std::vector<NodePtr<ValueT>> children;
    int count = 0;
    ParserFunction<CharT, ValueT> function;
    std::vector<ValueT> values; // one slot per child, filled at each evaluation
};
