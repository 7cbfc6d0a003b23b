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

// The callback of the built-in IF. Its node evaluates only the chosen branch, so this body runs
// only when IF is called some other way.
template <class CharT, class ValueT>
ValueT FunctionIf(CMathParser<CharT, ValueT>&, const ValueT* arguments, int) {
    return arguments[0] != 0 ? arguments[1] : arguments[2];
}

template <class ValueT> class CNode {
public:
    virtual ~CNode() = default;
    // The value of the subtree.
    virtual ValueT Evaluate() = 0;
};

template <class ValueT> using NodePtr = std::unique_ptr<CNode<ValueT>>;

template <class ValueT> class CBasicNode final : public CNode<ValueT> {
public:
    explicit CBasicNode(ValueT value) : value(value) {}
    ValueT Evaluate() override { return value; }

    ValueT value;
};

// Reads the variable at evaluation time, so a later AddVariable is seen by trees already built.
template <class ValueT> class CVarNode final : public CNode<ValueT> {
public:
    explicit CVarNode(const ValueT* variable) : variable(variable) {}
    ValueT Evaluate() override { return *variable; }

    const ValueT* variable; // owned by the parser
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

    CMathParser<CharT, ValueT>* parser;
    std::vector<NodePtr<ValueT>> children;
    int count = 0;
    ParserFunction<CharT, ValueT> function;
    std::vector<ValueT> values; // one slot per child, filled at each evaluation
};
