// The bases every syntax-tree node shares. Nodes own their children; a node keeps the code
// location of its first token. The virtual operations come in a fixed order: performing,
// the constant test, the display text, and child access for the engine's optimisation passes.

#pragma once

#include "scripting/interpreter/CodeLocation.h"
#include "scripting/interpreter/Scope.h"
#include "scripting/interpreter/TokenTypes.h"

namespace vezu
{

struct VezuJavascriptEngine::RootObject::Statement
{
    using Ptr = std::unique_ptr<Statement>;

    enum ResultCode
    {
        ok = 0,
        returnWasHit,
        breakWasHit,
        continueWasHit
    };

    explicit Statement (const CodeLocation& l) noexcept : location (l) {}
    virtual ~Statement();

    /** Runs the statement. returnedValue is the enclosing function's result slot, or null. */
    virtual ResultCode perform (const Scope& scope, juce::var* returnedValue);

    /** True when the value can be computed once, with no scope and no side effects. */
    virtual bool isConstant() const { return false; }

    virtual juce::String getStatementText() const { return {}; }

    /** The child with that index, null past the last one. */
    virtual Statement* getChildStatement (int index);

    /** Puts newChild into the slot holding oldChild. A single slot hands the old child back
        through newChild; a list destroys it in place. False when no slot holds oldChild. */
    virtual bool replaceChildStatement (Ptr& newChild, Statement* oldChild);

    CodeLocation location;

    JUCE_DECLARE_NON_COPYABLE (Statement)
};

struct VezuJavascriptEngine::RootObject::Expression : public Statement
{
    using Ptr = std::unique_ptr<Expression>;

    using Statement::Statement;

    /** Evaluates the expression and drops the value. */
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;
    juce::String getStatementText() const override { return getVariableName(); }

    virtual juce::var getResult (const Scope& scope);

    /** Stores into what the expression names; expressions that name nothing ignore it. */
    virtual void assign (const Scope& scope, const juce::var& newValue);

    virtual juce::String getVariableName() const { return {}; }

    /** Child-slot helpers for replaceChildStatement. */
    static bool replaceSlot (Ptr& slot, Statement::Ptr& newChild, Statement* oldChild);
    static bool replaceInList (juce::OwnedArray<Expression>& list, Statement::Ptr& newChild, Statement* oldChild);
};

struct VezuJavascriptEngine::RootObject::BinaryOperatorBase : public Expression
{
    BinaryOperatorBase (const CodeLocation& l, Expression::Ptr& a, Expression::Ptr& b, TokenType op) noexcept
        : Expression (l), lhs (std::move (a)), rhs (std::move (b)), operation (op)
    {
    }

    Statement* getChildStatement (int index) override;
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override;
    bool isConstant() const override { return lhs->isConstant() && rhs->isConstant(); }

    Expression::Ptr lhs, rhs;
    TokenType operation;
};

/** Arithmetic, bitwise, shift and comparison operators: getResult picks one of the
    evaluation steps by the kinds of the two operand values. */
struct VezuJavascriptEngine::RootObject::BinaryOperator : public BinaryOperatorBase
{
    using BinaryOperatorBase::BinaryOperatorBase;

    juce::var getResult (const Scope& scope) override;

    virtual juce::var evaluateUndefined() const { return juce::var::undefined(); }
    virtual juce::var evaluateDoubles (double, double) const { return {}; }
    virtual juce::var evaluateIntegers (juce::int64, juce::int64) const { return {}; }
    virtual juce::var evaluateArrayOrObject (const juce::var&, const juce::var&) const { return {}; }
    virtual juce::var evaluateStrings (const juce::String&, const juce::String&) const { return {}; }
};

} // namespace vezu
