// Dot statements that wrap the rest of their block in a set-up and a clean-up. Debug-only kinds
// are dropped by the parser and never run.

#pragma once

#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/interpreter/SyntaxTree.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace vezu
{

namespace dummy
{
/** Stands in for a profiling session where none is built in. */
struct DebugSession
{
    /** What a profile block would record into; this build keeps nothing. */
    struct ProfileDataSource
    {
    };
};
} // namespace dummy

struct VezuJavascriptEngine::RootObject::ScopedBlockStatement : public Statement
{
    ScopedBlockStatement (const CodeLocation& l, Expression::Ptr cond) noexcept
        : Statement (l), condition (std::move (cond))
    {
    }

    virtual bool isDebugOnly() const = 0;

    /** Undoes the set-up when the block ends. */
    virtual void cleanUp (const Scope&) {}

    Expression::Ptr condition; // may be null
    bool enabled = true;
};

#define VEZU_SCOPED_STATEMENT_BASE(Name, debugOnly)                                                                    \
    Name (const CodeLocation& l, Expression::Ptr cond) noexcept : ScopedBlockStatement (l, std::move (cond)) {}        \
    bool isDebugOnly() const override                                                                                  \
    {                                                                                                                  \
        return debugOnly;                                                                                              \
    }

struct VezuJavascriptEngine::RootObject::ScopedSetter : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedSetter, false)
    ResultCode perform (const Scope& scope, juce::var*) override;
    void cleanUp (const Scope& scope) override;
    Expression::Ptr target, value;
    juce::var savedValue;
};

struct VezuJavascriptEngine::RootObject::ScopedSuspender : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedSuspender, false)

    /** Suspends every dispatch source of the owner's main controller for the block. */
    ResultCode perform (const Scope& scope, juce::var*) override;
    void cleanUp (const Scope& scope) override;
    juce::String key;
    MainController* mainController = nullptr;
};

struct VezuJavascriptEngine::RootObject::ScopedBypasser : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedBypasser, false)

    /** Bypasses the broadcaster the expression gives for the block; anything else is an error. */
    ResultCode perform (const Scope& scope, juce::var*) override;
    void cleanUp (const Scope& scope) override;
    Expression::Ptr broadcaster, resend;
    juce::WeakReference<ConstScriptingObject> target;
    bool savedBypassFlag = false;
};

struct VezuJavascriptEngine::RootObject::ScopedTracer : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedTracer, true)
    juce::var literal;
};

struct VezuJavascriptEngine::RootObject::ScopedProfiler : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedProfiler, false)
    std::unique_ptr<dummy::DebugSession::ProfileDataSource> source;
};

struct VezuJavascriptEngine::RootObject::ScopedCall : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedCall, false)
    ResultCode perform (const Scope& scope, juce::var*) override;
    void cleanUp (const Scope& scope) override;
    void callWithArguments (const Scope& scope);

    // Weak: a callable destroyed inside the block is not called again.
    juce::WeakReference<WeakCallbackHolder::CallableObject> callable;
    Expression::Ptr function;
    juce::OwnedArray<Expression> arguments;
    juce::Array<juce::var> argumentValues;
};

struct VezuJavascriptEngine::RootObject::ScopedCounter : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedCounter, true)
    juce::var name;
    int count = 0;
};

struct VezuJavascriptEngine::RootObject::ScopedDumper : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedDumper, true)
    juce::OwnedArray<Expression> expressions;
};

struct VezuJavascriptEngine::RootObject::ScopedNoop : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedNoop, true)
};

struct VezuJavascriptEngine::RootObject::ScopedSampling : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedSampling, true)
    Expression::Ptr expression;
};

struct VezuJavascriptEngine::RootObject::ScopedPrinter : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedPrinter, true)
    juce::var literal;
};

struct VezuJavascriptEngine::RootObject::ScopedLocker : public ScopedBlockStatement
{
    VEZU_SCOPED_STATEMENT_BASE (ScopedLocker, false)
    /** Takes the owner's main-controller lock of the kind for the block, unless the calling
        thread holds it already or the lock order refuses it (the block then runs unlocked). */
    ResultCode perform (const Scope& scope, juce::var*) override;
    void cleanUp (const Scope& scope) override;

    int lockType = 0; // fixed when the statement is parsed
    bool holdsLock = false;
    MainController* mainController = nullptr;
    std::unique_ptr<juce::MessageManagerLock> messageLock;
};

/** Compares an expected and an actual value on entering the block (checkOnEntry = 1) or on
    leaving it (0). A mismatch goes to the console as a warning; the script goes on. */
template <int checkOnEntry> struct ScopedAssert : public VezuJavascriptEngine::RootObject::ScopedBlockStatement
{
    using RootObject = VezuJavascriptEngine::RootObject;

    ScopedAssert (const RootObject::CodeLocation& l, RootObject::Expression::Ptr cond) noexcept
        : ScopedBlockStatement (l, std::move (cond))
    {
    }

    bool isDebugOnly() const override { return true; }

    ResultCode perform (const RootObject::Scope& scope, juce::var*) override
    {
        if (checkOnEntry != 0)
            check (scope);

        return ok;
    }

    void cleanUp (const RootObject::Scope& scope) override
    {
        if (checkOnEntry == 0)
            check (scope);
    }

    /** Evaluates expected, then actual; on a mismatch keeps the text in lastFailure and writes it
        to the owner's console. */
    void check (const RootObject::Scope& scope);

    RootObject::Expression::Ptr expected, actual;
    juce::String lastFailure;
};

struct VezuJavascriptEngine::RootObject::ScopedBefore : public ScopedAssert<1>
{
    using ScopedAssert<1>::ScopedAssert;
};

struct VezuJavascriptEngine::RootObject::ScopedAfter : public ScopedAssert<0>
{
    using ScopedAssert<0>::ScopedAssert;
};

extern template struct ScopedAssert<1>;
extern template struct ScopedAssert<0>;

#undef VEZU_SCOPED_STATEMENT_BASE

} // namespace vezu
