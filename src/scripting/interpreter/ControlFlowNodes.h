// Blocks, control flow and declaration statements.

#pragma once

#include "scripting/interpreter/SyntaxTree.h"
#include "scripting/interpreter/SpecialData.h"

#include <atomic>

namespace vezu
{

struct VezuJavascriptEngine::RootObject::BlockStatement : public Statement
{
    explicit BlockStatement (const CodeLocation& l) noexcept : Statement (l) { isBlock = true; }
    ~BlockStatement() override;

    juce::String getStatementText() const override;
    Statement* getChildStatement (int i) override;
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    /** The statements in order, up to the first that does not end with ok. */
    forcedinline ResultCode performStatements (const Scope& scope, juce::var* returnedValue)
    {
        for (auto* s : statements)
        {
            const auto r = s->perform (scope, returnedValue);

            if (r != ok)
                return r;
        }

        return ok;
    }

    /** s.perform, with a block that has no scoped statements run here. */
    forcedinline static ResultCode perform (Statement& s, const Scope& scope, juce::var* returnedValue)
    {
        if (s.isBlock)
            if (auto& block = static_cast<BlockStatement&> (s); block.scopedStatements.isEmpty())
                return block.performStatements (scope, returnedValue);

        return s.perform (scope, returnedValue);
    }

    void cleanUpScopedStatements (const Scope& scope);

    /** Searches the statements only; an empty newChild removes the old one. Always true. */
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override;

    juce::OwnedArray<Statement> statements;
    juce::OwnedArray<ScopedBlockStatement> scopedStatements;
    int setupIndex = -1;
    CodeLocation endLocation; // the closing "}" or the end of the text
};

struct VezuJavascriptEngine::RootObject::IfStatement : public Statement
{
    using Statement::Statement;

    juce::String getStatementText() const override;
    Statement* getChildStatement (int i) override;
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override;
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    Expression::Ptr condition;
    Statement::Ptr trueBranch, falseBranch;
};

struct VezuJavascriptEngine::RootObject::CaseStatement : public Statement
{
    CaseStatement (const CodeLocation& l, bool isDefault) noexcept : Statement (l), isNotDefault (!isDefault) {}

    Statement* getChildStatement (int i) override;
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    /** True when one of the labels, evaluated now, equals the switch value. Labels are
        evaluated on every run, so a label naming a variable follows its current value; read
        once, later runs would be compared against a stale value without a word. */
    bool matches (const Scope& scope, const juce::var& switchValue) const;

    juce::OwnedArray<Expression> conditions;
    bool isNotDefault;
    Statement::Ptr body;
};

struct VezuJavascriptEngine::RootObject::SwitchStatement : public Statement
{
    using Statement::Statement;

    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    Expression::Ptr condition;
    juce::OwnedArray<CaseStatement> cases;
    Statement::Ptr defaultCase;
};

struct VezuJavascriptEngine::RootObject::LoopStatement : public Statement
{
    /** The for-in loop variable: reads the value of the pass that runs. */
    struct IteratorName : public Expression
    {
        IteratorName (const CodeLocation& l, LoopStatement* loop_) noexcept : Expression (l), loop (loop_) {}

        juce::String getStatementText() const override { return {}; }
        juce::var getResult (const Scope& scope) override;
        void assign (const Scope& scope, const juce::var& newValue) override;

        LoopStatement* loop;
    };

    /** The state of one for-in run. It lives on the stack of the run, so a recursive call
        that enters the same loop gets its own and leaves the outer run's untouched. */
    struct ForInRun
    {
        juce::var object;
        int index = 0;
    };

    LoopStatement (const CodeLocation& l, bool isDo, bool isForInLoop) noexcept
        : Statement (l), isDoLoop (isDo), isForIn (isForInLoop)
    {
    }

    juce::String getStatementText() const override;
    Statement* getChildStatement (int i) override;
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override;
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    Statement::Ptr initialiser, iterator, body;
    Expression::Ptr condition;
    Expression::Ptr currentIterator; // for-in: the iterated collection
    bool isDoLoop, isForIn;
    ForInRun* activeRun = nullptr; // the innermost run of this loop, null outside one

    /** The comparison of a counting loop's condition. */
    enum class CountingComparison
    {
        less,
        lessOrEqual,
        greater,
        greaterOrEqual
    };

    /** Looks for the counting form; the parser calls it once the condition and the iterator
        are set, and it is looked for again when a node of the loop's tree is replaced. */
    void findCountingForm();

    void subtreeChanged() override { findCountingForm(); }

private:
    /** The counting form of a loop, i < n (or <=, >, >=) with i++ (or ++i, i--, --i) on one
        name: while i and n hold numbers, the condition and the step are read without the
        operators' virtual calls and spare vars. Set before any run and whenever the loop's
        tree changes (which no run sees), only read by the runs. */
    struct CountingForm
    {
        BinaryOperatorBase* less = nullptr; // the condition when it is i < n (or <=, >, >=)
        CountingComparison comparison = CountingComparison::less;
        UnqualifiedName* counter = nullptr;
        Expression* limit = nullptr; // a literal, a name or the length of an array a name holds

        BinaryOperatorBase* stepOperator = nullptr; // i + 1 or i - 1 of the step
        UnqualifiedName* stepName = nullptr;
        Expression* stepAmount = nullptr;
        int step = 0;
        bool stepIsCounter = false; // the step and the condition name the same variable
    };

    ResultCode performForIn (const Scope& scope, juce::var* returnedValue);

    /** stepped: the counter's number as the step just stored it, or none (read it). */
    bool testCondition (const Scope& scope, const ScriptNumber& stepped);

    /** The counter's new number when the step took the counting form, else none. */
    ScriptNumber performIterator (const Scope& scope);

    CountingForm counting;
};

struct VezuJavascriptEngine::RootObject::ReturnStatement final : public Statement
{
    ReturnStatement (const CodeLocation& l, Expression::Ptr v) noexcept : Statement (l), returnValue (std::move (v))
    {
        isReturn = true;
    }

    Statement* getChildStatement (int i) override { return i == 0 ? returnValue.get() : nullptr; }
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override
    {
        pureValue.store (-1, std::memory_order_relaxed);
        return Expression::replaceChildExpression (returnValue, newChild, oldChild);
    }
    void subtreeChanged() override { pureValue.store (-1, std::memory_order_relaxed); }
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    /** True when reading the value changes nothing stored (returnValue->isPure()): asked by
        a call site on each call of a callback that only returns it, so the answer is kept
        while the tree keeps its shape. */
    bool returnsPureValue() const
    {
        if (const auto known = pureValue.load (std::memory_order_relaxed); known >= 0)
            return known != 0;

        const bool pure = returnValue->isPure();
        pureValue.store (pure ? 1 : 0, std::memory_order_relaxed);
        return pure;
    }

    Expression::Ptr returnValue;

private:
    mutable std::atomic<signed char> pureValue{ -1 };
};

struct VezuJavascriptEngine::RootObject::BreakStatement : public Statement
{
    using Statement::Statement;
    ResultCode perform (const Scope&, juce::var*) override { return breakWasHit; }
};

struct VezuJavascriptEngine::RootObject::ContinueStatement : public Statement
{
    using Statement::Statement;
    ResultCode perform (const Scope&, juce::var*) override { return continueWasHit; }
};

struct VezuJavascriptEngine::RootObject::VarStatement : public Declaration<Expression>
{
    using Declaration::Declaration;

    juce::String getStatementText() const override;
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;
};

struct VezuJavascriptEngine::RootObject::ConstVarStatement : public Declaration<Statement>
{
    ConstVarStatement (const CodeLocation& l, JavascriptNamespace* ns_, const juce::Identifier& n,
                       Expression::Ptr init) noexcept
        : Declaration (l, n, std::move (init)), ns (ns_)
    {
    }

    juce::String getStatementText() const override;
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    juce::WeakReference<JavascriptNamespace> ns;
};

struct VezuJavascriptEngine::RootObject::GlobalVarStatement : public Declaration<Statement>
{
    using Declaration::Declaration;

    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    // The initialiser is a child, but not one the optimisation passes replace.
    bool replaceChildStatement (Statement::Ptr&, Statement*) override { return false; }
};

struct VezuJavascriptEngine::RootObject::LocalVarStatement : public Declaration<Expression>
{
    LocalVarStatement (const CodeLocation& l, InlineFunction::Object* f, const juce::Identifier& n,
                       Expression::Ptr init) noexcept
        : Declaration (l, n, std::move (init)), parentFunction (f)
    {
    }

    juce::String getStatementText() const override { return {}; }
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    InlineFunction::Object* parentFunction;
};

struct VezuJavascriptEngine::RootObject::CallbackLocalStatement : public Declaration<Statement>
{
    CallbackLocalStatement (const CodeLocation& l, Callback* c, const juce::Identifier& n,
                            Expression::Ptr init) noexcept
        : Declaration (l, n, std::move (init)), parentCallback (c)
    {
    }

    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;
    bool replaceChildStatement (Statement::Ptr&, Statement*) override { return false; }

    Callback* parentCallback;
};

} // namespace vezu
