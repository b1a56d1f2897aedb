// Operator nodes. Their evaluation steps follow the language's own numeric rules.

#pragma once

#include "scripting/interpreter/SyntaxTree.h"

namespace vezu
{

// Each arithmetic, bitwise, shift or comparison operator overrides the evaluation steps
// it gives meaning to; the others give void. Its getNumber calls its own steps directly.
#define VEZU_SCRIPT_BINARY_OPERATOR(Name, steps)                                                                       \
    struct VezuJavascriptEngine::RootObject::Name final : public BinaryOperator                                        \
    {                                                                                                                  \
        Name (const CodeLocation& l, Expression::Ptr& a, Expression::Ptr& b, TokenType op) noexcept                    \
            : BinaryOperator (l, a, b, op)                                                                             \
        {                                                                                                              \
            findTreeNumber();                                                                                          \
        }                                                                                                              \
        ScriptNumber getNumber (const Scope& scope, LazyVar& other) override;                                          \
        bool getCondition (const Scope& scope) override;                                                               \
        steps                                                                                                          \
    };

// The step for two doubles. Arithmetic and comparison rows list it; the bitwise and shift rows
// leave it out, so two doubles have no meaning of their own there.
#define VEZU_DOUBLES ScriptNumber evaluateDoubles (double a, double b) const override;
// The step for two 64-bit integers, which each row below lists. The result is a ScriptNumber, as
// for doubles, so getNumber can return either step's result without making a var.
#define VEZU_INTEGERS ScriptNumber evaluateIntegers (juce::int64 a, juce::int64 b) const override;
// The step for arrays and objects. It returns a var because the outcome need not be a number. The
// four ordering comparisons leave it out, while equality and inequality have it.
#define VEZU_OBJECTS juce::var evaluateArrayOrObject (const juce::var& a, const juce::var& b) const override;
// Used by the comparison rows only. Both operands arrive as finished strings, so whoever calls
// this step must have their text made already.
#define VEZU_STRINGS juce::var evaluateStrings (const juce::String& a, const juce::String& b) const override;
// Unlike the strings step, this takes the operands as vars, the form joinedText takes too, so a
// number's text need not become a String of its own before the join.
#define VEZU_TEXTS juce::var evaluateTexts (const juce::var& a, const juce::var& b) const override;

// A row's last argument is a list of step macros separated by spaces. The commas inside their
// parameter lists do no harm, because the arguments are split before these macros are expanded.
// They expand here, at the row, so they have to stay defined until the last row. A step added to a
// row needs a matching definition, or the program will not link.
VEZU_SCRIPT_BINARY_OPERATOR (AdditionOp, VEZU_DOUBLES VEZU_INTEGERS VEZU_OBJECTS VEZU_TEXTS)
VEZU_SCRIPT_BINARY_OPERATOR (SubtractionOp, VEZU_DOUBLES VEZU_INTEGERS VEZU_OBJECTS)
VEZU_SCRIPT_BINARY_OPERATOR (MultiplyOp, VEZU_DOUBLES VEZU_INTEGERS VEZU_OBJECTS)
VEZU_SCRIPT_BINARY_OPERATOR (DivideOp, VEZU_DOUBLES VEZU_INTEGERS)
VEZU_SCRIPT_BINARY_OPERATOR (ModuloOp, VEZU_DOUBLES VEZU_INTEGERS)
VEZU_SCRIPT_BINARY_OPERATOR (BitwiseAndOp, VEZU_INTEGERS)
VEZU_SCRIPT_BINARY_OPERATOR (BitwiseOrOp, VEZU_INTEGERS)
VEZU_SCRIPT_BINARY_OPERATOR (BitwiseXorOp, VEZU_INTEGERS)
VEZU_SCRIPT_BINARY_OPERATOR (LeftShiftOp, VEZU_INTEGERS VEZU_OBJECTS)
VEZU_SCRIPT_BINARY_OPERATOR (RightShiftOp, VEZU_INTEGERS VEZU_OBJECTS)
VEZU_SCRIPT_BINARY_OPERATOR (RightShiftUnsignedOp, VEZU_INTEGERS)
VEZU_SCRIPT_BINARY_OPERATOR (EqualsOp, VEZU_DOUBLES VEZU_INTEGERS VEZU_OBJECTS VEZU_STRINGS)
VEZU_SCRIPT_BINARY_OPERATOR (NotEqualsOp, VEZU_DOUBLES VEZU_INTEGERS VEZU_OBJECTS VEZU_STRINGS)
VEZU_SCRIPT_BINARY_OPERATOR (LessThanOp, VEZU_DOUBLES VEZU_INTEGERS VEZU_STRINGS)
VEZU_SCRIPT_BINARY_OPERATOR (LessThanOrEqualOp, VEZU_DOUBLES VEZU_INTEGERS VEZU_STRINGS)
VEZU_SCRIPT_BINARY_OPERATOR (GreaterThanOp, VEZU_DOUBLES VEZU_INTEGERS VEZU_STRINGS)
VEZU_SCRIPT_BINARY_OPERATOR (GreaterThanOrEqualOp, VEZU_DOUBLES VEZU_INTEGERS VEZU_STRINGS)

#undef VEZU_DOUBLES
#undef VEZU_INTEGERS
#undef VEZU_OBJECTS
#undef VEZU_STRINGS
#undef VEZU_TEXTS

// Strict equality and the short-circuit operators evaluate their operands themselves.
#define VEZU_SCRIPT_OPERAND_OPERATOR(Name)                                                                             \
    struct VezuJavascriptEngine::RootObject::Name : public BinaryOperatorBase                                          \
    {                                                                                                                  \
        Name (const CodeLocation& l, Expression::Ptr& a, Expression::Ptr& b, TokenType op) noexcept                    \
            : BinaryOperatorBase (l, a, b, op)                                                                         \
        {                                                                                                              \
        }                                                                                                              \
        juce::var getResult (const Scope& scope) override;                                                             \
        bool getCondition (const Scope& scope) override;                                                               \
    };

VEZU_SCRIPT_OPERAND_OPERATOR (TypeEqualsOp)
VEZU_SCRIPT_OPERAND_OPERATOR (TypeNotEqualsOp)
VEZU_SCRIPT_OPERAND_OPERATOR (LogicalAndOp)
VEZU_SCRIPT_OPERAND_OPERATOR (LogicalOrOp)

#undef VEZU_SCRIPT_OPERAND_OPERATOR

struct VezuJavascriptEngine::RootObject::ConditionalOp : public Expression
{
    using Expression::Expression;

    // The tree walk asks for 0, 1, 2 and so on and stops at the first null. An empty slot ahead of
    // a filled one would hide the later child, and an index past the last child has to give null
    // or the walk would not end.
    Statement* getChildStatement (int i) override;
    // The walk takes true to mean that newChild now sits in the tree, and clears its own pointer
    // afterwards.
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override;
    // Takes the scope on each call, so the same node can be evaluated again in another scope.
    juce::var getResult (const Scope& scope) override;
    // Gives the result as a ScriptNumber, so that a numeric choice nested in arithmetic need not
    // pass through a var.
    ScriptNumber getNumber (const Scope& scope, LazyVar& other) override;
    // Answers with a plain bool, for a place where only the truth of the chosen value counts, such
    // as the condition of another conditional.
    bool getCondition (const Scope& scope) override;

    /** Assigns to the branch the condition selects now. */
    void assign (const Scope& scope, const juce::var& newValue) override;
    // Gets no scope, so the answer can rest only on the node's children and has to hold for every
    // evaluation.
    bool isConstant() const override;

    // The inherited constructors know nothing of these three, so they are filled in after
    // construction and before the node is evaluated or walked.
    Expression::Ptr condition, trueBranch, falseBranch;
};

} // namespace vezu
