// The bases every syntax-tree node shares. Nodes own their children; a node keeps the code
// location of its first token. The virtual operations come in a fixed order: performing,
// the constant test, the display text, and child access for the engine's optimisation passes.

#pragma once

#include "scripting/interpreter/CodeLocation.h"
#include "scripting/interpreter/Scope.h"
#include "scripting/interpreter/ScriptNumber.h"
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

    /** Child-slot helper for a member owning one statement: the old child goes back through
        newChild. Called qualified, as Statement::replaceChildStatement (slot, newChild, old). */
    static bool replaceChildStatement (Ptr& slot, Ptr& newChild, Statement* oldChild);

    /** Called by the optimisation passes on every node below which they replaced a node,
        innermost first, so that what a node found in its subtree is found again. */
    virtual void subtreeChanged() {}

    CodeLocation location;

    /** Set by blocks, so that loops, branches and calls can run a block's statements without
        its virtual call (a failing type test would compare type names). */
    bool isBlock = false;

    /** Set by return statements, so that a call can find a body that only returns a value. */
    bool isReturn = false;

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

    /** The value where it is stored, without a copy, or else the value put into temp. The
        reference holds only until the next evaluation (which may change the storage): read it
        at once. It never points inside what only temp keeps alive (an element or member of a
        temporary is copied into temp), so temp may be assigned from it. */
    virtual const juce::var& getReference (const Scope& scope, juce::var& temp);

    /** The value as a number when it is one (no var is built); otherwise kind none, with the
        value in other. */
    virtual ScriptNumber getNumber (const Scope& scope, LazyVar& other);

    /** getNumber for a value read where it is stored. */
    forcedinline static ScriptNumber numberOf (const juce::var& v, LazyVar& other)
    {
        const auto n = ScriptNumber::fromVar (v);

        if (!n.isNumber())
            other.set (v);

        return n;
    }

    /** The value's truth, as a condition reads it. */
    virtual bool getCondition (const Scope& scope);

    /** True when evaluating the expression cannot change any stored value (names, literals
        and arithmetic over them): a reference read before it stays valid. */
    virtual bool isPure() const { return false; }

    /** Stores into what the expression names; expressions that name nothing ignore it. */
    virtual void assign (const Scope& scope, const juce::var& newValue);

    /** assign for a number; names and registers store it into the var in place. */
    virtual void assignNumber (const Scope& scope, const ScriptNumber& n) { assign (scope, n.toVar()); }

    /** target = value as an assignment statement runs it: a number is handed on unboxed. */
    static void assignValueOf (const Scope& scope, Expression& target, Expression& value);

    virtual juce::String getVariableName() const { return {}; }

    /** Set by the leaf nodes the operators read most, so that they read them without a
        virtual call. */
    enum class Leaf : juce::uint8
    {
        none,
        literal,
        name
    };

    Leaf leaf = Leaf::none;

    /** Set by the arithmetic and comparison operators: their value is best read through
        getNumber, which is their own evaluation (getResult builds a var around it). */
    bool readAsNumber = false;

    /** Set by subscripts and member reads: conditions read their common number without a
        call (see numberWithoutCall). */
    enum class Access : juce::uint8
    {
        other,
        element,
        member
    };

    Access access = Access::other;

    /** Child-slot helpers for replaceChildStatement. */
    static bool replaceChildExpression (Ptr& slot, Statement::Ptr& newChild, Statement* oldChild);
    static bool replaceChildInList (juce::OwnedArray<Expression>& list, Statement::Ptr& newChild, Statement* oldChild);
};

/** A declaration: a name and the expression of its first value, which is its one child. Base
    is Statement or Expression. */
template <typename Base> struct VezuJavascriptEngine::RootObject::Declaration : public Base
{
    Declaration (const CodeLocation& l, const juce::Identifier& n, Expression::Ptr init) noexcept
        : Base (l), name (n), initialiser (std::move (init))
    {
    }

    Statement* getChildStatement (int i) override { return i == 0 ? initialiser.get() : nullptr; }
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override
    {
        return Expression::replaceChildExpression (initialiser, newChild, oldChild);
    }

    juce::Identifier name;
    Expression::Ptr initialiser;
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
    bool isPure() const override { return lhs->isPure() && rhs->isPure(); }

    Expression::Ptr lhs, rhs;
    TokenType operation;
};

/** Arithmetic, bitwise, shift and comparison operators: getResult picks one of the
    evaluation steps by the kinds of the two operand values. */
struct VezuJavascriptEngine::RootObject::BinaryOperator : public BinaryOperatorBase
{
    BinaryOperator (const CodeLocation& l, Expression::Ptr& a, Expression::Ptr& b, TokenType op) noexcept
        : BinaryOperatorBase (l, a, b, op)
    {
        readAsNumber = true;
        noteOperands();
    }

    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override
    {
        const bool replaced = BinaryOperatorBase::replaceChildStatement (newChild, oldChild);
        noteOperands();
        findTreeNumber();
        return replaced;
    }

    /** Found again when a pass replaced a node further below. */
    void subtreeChanged() override { findTreeNumber(); }

    /** The number of an operator whose operands are names, number literals, members of a
        plain object a name holds (o.x) or such operators themselves, made by one function
        chosen for the operator and its operands' kinds when the tree is made or changes: none
        when a name or member holds no number or is not where it was found last (then nothing
        was changed, and the general path evaluates the tree). */
    using TreeNumber = ScriptNumber (*) (BinaryOperator&, const Scope&) noexcept;
    TreeNumber treeNumber = nullptr;

    /** What getNumber and getCondition run when the operands are not read without a call:
        treeNumber and then the general path where the operator has one and its operands are
        not both direct, else the general path alone. Chosen with treeNumber, so that an
        operator without one does not test for it on each read. */
    using NumberPath = ScriptNumber (*) (BinaryOperator&, const Scope&, LazyVar&);
    using ConditionPath = bool (*) (BinaryOperator&, const Scope&);
    NumberPath numberPath = nullptr;
    ConditionPath conditionPath = nullptr;

    /** True while both operands are leaves, member or element reads (which numberWithoutCall
        reads): only a hint, as that reader tests each node itself. */
    bool readsDirectOperands() const noexcept { return directOperands.load (std::memory_order_relaxed); }

    juce::var getResult (const Scope& scope) override;
    ScriptNumber getNumber (const Scope& scope, LazyVar& other) override;

    /** The step for two undefined or void operands; never chosen, as those count as numbers. */
    virtual juce::var evaluateUndefined() const { return juce::var::undefined(); }

    // The steps for two numbers give void where the operator has no meaning for them.
    virtual ScriptNumber evaluateDoubles (double, double) const { return ScriptNumber::voidNumber(); }
    virtual ScriptNumber evaluateIntegers (juce::int64, juce::int64) const { return ScriptNumber::voidNumber(); }
    /** The steps for anything else: arrays, objects and buffers, then texts. */
    juce::var evaluateOther (const juce::var& a, const juce::var& b) const;

    virtual juce::var evaluateArrayOrObject (const juce::var&, const juce::var&) const { return {}; }
    virtual juce::var evaluateStrings (const juce::String&, const juce::String&) const { return {}; }
    /** The step for texts, given the two values: evaluateStrings of their texts, unless the
        operator reads the values itself. */
    virtual juce::var evaluateTexts (const juce::var& a, const juce::var& b) const;

protected:
    /** Called by each operator's constructor (which knows the operator's own type) and
        whenever the tree changes. */
    void findTreeNumber() noexcept;

private:
    static bool isDirect (const Expression* e) noexcept
    {
        return e != nullptr && (e->leaf != Leaf::none || e->access != Access::other);
    }

    void noteOperands() noexcept
    {
        directOperands.store (isDirect (lhs.get()) && isDirect (rhs.get()), std::memory_order_relaxed);
    }

    std::atomic<bool> directOperands{ false };
};

} // namespace vezu
