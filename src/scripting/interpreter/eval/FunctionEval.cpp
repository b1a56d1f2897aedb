// Evaluation of function objects, literals and call nodes.

#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/builtins/ArrayClass.h"
#include "scripting/builtins/InterpreterFunctionCaller.h"
#include "scripting/builtins/ObjectClass.h"
#include "scripting/builtins/StringClass.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/interpreter/InterpreterIds.h"
#include "scripting/interpreter/NestedValues.h"
#include "scripting/interpreter/eval/CallDepth.h"
#include "scripting/interpreter/eval/EvaluatedArguments.h"
#include "scripting/interpreter/eval/ReadOperand.h"

#include <cstring>
#include <memory>
#include <new>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

namespace
{
// Made while the program starts, so that reading them costs no guard of a function's static:
// every call clears its values and (for a text or array method) asks for its class's name.
const juce::var noValue;
const juce::Identifier classNames[] = { "String", "Array", "Object" };
const juce::Identifier pushName ("push");

const juce::Identifier& prototypeId()
{
    static const juce::Identifier id ("prototype");
    return id;
}

// What a call binds. The framework's argument record is built by a call of its own (its
// constructor is out of line): the call node's paths hand over these three instead.
struct CallArguments
{
    CallArguments (const juce::var& t, const juce::var* a, int n) noexcept
        : thisObject (t), arguments (a), numArguments (n)
    {
    }

    CallArguments (const juce::var::NativeFunctionArgs& args) noexcept
        : CallArguments (args.thisObject, args.arguments, args.numArguments)
    {
    }

    const juce::var& thisObject;
    const juce::var* const arguments;
    const int numArguments;
};

void bindParameters (const RootObject::FunctionObject& f, juce::DynamicObject& scopeObject, const CallArguments& args)
{
    for (int i = 0; i < f.parameters.size(); ++i)
        scopeObject.setProperty (f.parameters.getReference (i),
                                 i < args.numArguments ? args.arguments[i] : juce::var::undefined());

    for (const auto& captured : f.capturedValues)
        scopeObject.setProperty (captured.name, captured.value);
}

// The name a call looked for, as the script wrote it: "knob.nothing" for a method of what a
// name (or a chain of names) holds, the method alone after any other expression ("[1].nothing"
// gives "nothing"), the plain name of a function; empty when the call names nothing.
juce::String functionEvalCalledName (const RootObject::FunctionCall& call)
{
    auto isNamePath = [] (const juce::String& text)
    {
        if (text.isEmpty())
            return false;

        for (const auto& part : juce::StringArray::fromTokens (text, ".", {}))
            if (!juce::Identifier::isValidIdentifier (part))
                return false;

        return true;
    };

    if (call.object == nullptr)
        return {};

    if (auto* dot = dynamic_cast<const RootObject::DotOperator*> (call.object.get()))
    {
        const auto owner = dot->parent != nullptr ? dot->parent->getStatementText() : juce::String();
        return isNamePath (owner) ? owner + "." + dot->child.toString() : dot->child.toString();
    }

    const auto text = call.object->getStatementText();
    return isNamePath (text) ? text : juce::String();
}

// A call that finds nothing to call fails with a located error. The engine's own description
// gives void with no report (a script object's missing method, a value that is no function);
// kept as an error, since a misspelt method call would then do nothing and say nothing, and the
// script would run on as a success with void in its place. The error names the function, as
// several calls may share the line.
[[noreturn]] void throwFunctionNotFound (const RootObject::FunctionCall& call)
{
    const auto name = functionEvalCalledName (call);
    throw RootObject::Error::fromLocation (call.location, name.isEmpty() ? juce::String ("function not found")
                                                                         : "function not found: " + name);
}

// Runs a native method; a text it throws becomes a located error.
template <typename Function> juce::var callNative (const RootObject::CodeLocation& location, Function&& f)
{
    const RootObject::NativeCallSite site (location);

    try
    {
        return f();
    }
    catch (const juce::String& message)
    {
        throw RootObject::Error::fromLocation (location, message);
    }
}
} // namespace

namespace scriptcalls
{
/** The spare call scope objects of a thread, each with the count the pool holds: taking one and
    giving it back are an index step, without a pointer object's moves or a vector's growth
    test. */
struct ScopePool
{
    static constexpr size_t capacity = 256;

    ScopePool() = default;

    ~ScopePool()
    {
        while (count > 0)
            objects[--count]->decReferenceCount();
    }

    /** The pool of the thread that thread belongs to, made on its first call. */
    static ScopePool& of (ScriptCallThread& thread)
    {
        if (thread.scopePool == nullptr)
            make (thread);

        return *thread.scopePool;
    }

    ScopeObject* objects[capacity];
    size_t count = 0;
    size_t limit = capacity; // how many it keeps

private:
    explicit ScopePool (size_t keeps) noexcept : limit (keeps) {}

    // Kept on the heap, so that the per-thread block stays small; the owner lets it go when
    // the thread ends. A call made after that (from another per-thread clean-up) gets a pool
    // that keeps nothing, which no thread writes.
    [[gnu::noinline, gnu::cold]] static void make (ScriptCallThread& thread)
    {
        struct Owner
        {
            std::unique_ptr<ScopePool> pool;

            ~Owner()
            {
                static ScopePool keepsNothing (0);
                auto& t = ScriptCallThread::get();
                t.scopePool = &keepsNothing;

                if (auto* spare = std::exchange (t.spareScope, nullptr))
                    spare->decReferenceCount();

                pool.reset();
            }
        };

        static thread_local Owner owner;
        owner.pool = std::make_unique<ScopePool>();
        thread.scopePool = owner.pool.get();
    }

    JUCE_DECLARE_NON_COPYABLE (ScopePool)
};
} // namespace scriptcalls

namespace
{
// The scope object of one script call, taken from a per-thread pool and handed back when
// nothing else kept it: a call then allocates neither the object nor its property storage.
// A pooled object keeps the names of its last call's "this", parameters and captured values
// (with void values), so that the next call of a function with the same names only stores
// the values; anything else is removed before it goes back.
class PooledScopeObject
{
public:
    /** Takes an object; one of the binds below then stores the call's values. Nothing can reach
        the object before its call runs: when a bind throws, the destructor takes it back. */
    forcedinline PooledScopeObject (ScriptCallThread& t, const RootObject::FunctionObject& f) : function (f), thread (t)
    {
        if (auto* spare = thread.spareScope)
        {
            object = spare;
            thread.spareScope = nullptr;
        }
        else if (auto& pool = scriptcalls::ScopePool::of (thread); pool.count == 0)
        {
            object = new ScopeObject();
            object->incReferenceCount();
        }
        else
        {
            object = pool.objects[--pool.count];
        }
    }

    /** Binds evaluated values. plainThis, when given, is "this" in place of args.thisObject.
        movableArguments, when given, are args.arguments, which the caller no longer needs: they
        are moved in, and numMovedOut, when given, is set to how many of them, from the first,
        were moved (and left void). thisOutlivesCall tells that args.thisObject is held where
        nothing changes it while the call runs (the caller's own "this"). */
    forcedinline void bind (const CallArguments& args, juce::DynamicObject* plainThis = nullptr,
                            juce::var* movableArguments = nullptr, int* numMovedOut = nullptr,
                            bool thisOutlivesCall = false)
    {
        ownPlainThis (plainThis);

        if (!isLaidOutForFunction())
        {
            bindAnew (args, plainThis);
            return;
        }

        auto* p = object->getProperties().begin();
        const auto numParameters = function.parameters.size();

        for (int i = 0; i < numParameters; ++i)
        {
            auto& v = valueAt (p, 1 + i);

            if (i >= args.numArguments)
                v = juce::var::undefined();
            else if (movableArguments == nullptr)
            {
                if (!VarBytes::get().copyPlainIntoVoid (v, args.arguments[i]))
                    v = args.arguments[i];
            }
            else if (!VarBytes::get().moveIntoVoid (v, movableArguments[i]))
                v = std::move (movableArguments[i]);
        }

        if (numMovedOut != nullptr && movableArguments != nullptr)
            *numMovedOut = juce::jmin (numParameters, args.numArguments);

        storeThisAndCaptured (args.thisObject, plainThis, thisOutlivesCall, false);
    }

    /** Binds a call node's arguments, evaluated in its scope in order: into the object's own
        values when it is laid out for the function, with no buffer to move them from; else
        through one. thisValue is "this" unless plainThis is given (see bind); evaluating the
        arguments must not change it. argumentsArePure tells that evaluating them runs no code.
        byTree and byElement: see CallArgumentBuffer::construct. */
    template <bool byTree = false, bool byElement = false>
    forcedinline void bindEvaluating (const RootObject::Scope& callerScope,
                                      const juce::OwnedArray<RootObject::Expression>& arguments, int numArguments,
                                      juce::DynamicObject* plainThis, const juce::var& thisValue, bool thisOutlivesCall,
                                      bool argumentsArePure)
    {
        if (!isLaidOutForFunction())
            return bindFromBuffer (callerScope, arguments, numArguments, plainThis, thisValue, thisOutlivesCall);

        // The pooled values are void: each argument is made where it goes. A throw leaves the
        // values made so far for the destructor to let go.
        auto* p = object->getProperties().begin();
        const auto numParameters = function.parameters.size();
        const auto numInPlace = juce::jmin (numParameters, numArguments);
        int i = 0;

        for (; i < numInPlace; ++i)
            CallArgumentBuffer::construct<byTree, byElement> (reinterpret_cast<unsigned char*> (&valueAt (p, 1 + i)),
                                                              *arguments.getUnchecked (i), callerScope);

        for (; i < numArguments; ++i)
        {
            // A surplus argument is evaluated and dropped.
            const EvaluatedArguments<1> surplus (callerScope, 1,
                                                 [&arguments, i] (int) -> RootObject::Expression&
                                                 { return *arguments.getUnchecked (i); });
        }

        for (i = numInPlace; i < numParameters; ++i)
            valueAt (p, 1 + i) = juce::var::undefined();

        ownPlainThis (plainThis);
        storeThisAndCaptured (thisValue, plainThis, thisOutlivesCall, !argumentsArePure);
    }

    forcedinline ~PooledScopeObject()
    {
        // An object a script kept (a returned "this", a captured scope) stays with it, and
        // loses "this" as an unpooled scope object always did (when the call was not left by
        // an error).
        if (object->getReferenceCount() != 1)
        {
            object->ownThis();

            if (completed)
                object->removeThisOfEndedCall();

            object->decReferenceCount();
            return;
        }

        // Every value is let go before any name is removed: a deep structure only the call
        // holds is let go in a loop, not by the recursion of its destructor. A borrowed "this"
        // is made void with no count given back.
        auto& properties = object->getProperties();
        const auto& bytes = VarBytes::get();

        auto* p = properties.begin();

        if (object->holdsBorrowedThis())
        {
            object->setBorrowedThis (false);
            alignas (juce::var) unsigned char spare[sizeof (juce::var)];
            bytes.moveIntoVoid (*reinterpret_cast<juce::var*> (spare), const_cast<juce::var&> ((p++)->value));
        }

        for (; p != properties.end(); ++p)
            releaseValue (const_cast<juce::var&> (p->value), bytes);

        // The pool exists: this call took its object from the spare or the pool. The spare is
        // the pool's top: the one it held goes below the object let go now.
        auto& pool = *thread.scopePool;

        if (pool.limit == 0 || (thread.spareScope != nullptr && pool.count >= pool.limit))
        {
            object->decReferenceCount();
            return;
        }

        const auto numBound = 1 + function.parameters.size() + numProperties (function.capturedValues);

        // Removing from the end keeps the storage, where clear() would free it.
        while (numProperties (properties) > numBound)
            object->removeLast();

        if (auto* below = thread.spareScope)
            pool.objects[pool.count++] = below;

        thread.spareScope = object;
    }

    ScopeObject& get() const noexcept { return *object; }

    /** Marks the call's body as run to its end. A flag costs less than asking for the number of
        exceptions in flight on every call. */
    void finished() noexcept { completed = true; }

private:
    // Makes a value of the call void. The kind is told once: an object ("this", for one) is
    // let go by its count, a number or other plain value is overwritten; a plain object or
    // an array only the call holds is let go level by level.
    forcedinline static void releaseValue (juce::var& v, const VarBytes& bytes)
    {
        bool isObject = false;

        if (auto* o = bytes.heldObjectOf (v, isObject); isObject)
        {
            if (o != nullptr && o->getReferenceCount() == 1 && typeid (*o) == typeid (juce::DynamicObject))
            {
                NestedValues::release (v);
            }
            else
            {
                // The var is known to hold o: its bytes go to a spare that is never read or
                // destroyed, and the count is let go after the var is void.
                alignas (juce::var) unsigned char spare[sizeof (juce::var)];
                bytes.moveIntoVoid (*reinterpret_cast<juce::var*> (spare), v);

                if (o != nullptr)
                    o->decReferenceCount();
            }
        }
        else if (!bytes.clearPlain (v))
        {
            if (NestedValues::isSoleContainer (v))
                NestedValues::release (v);
            else
                v = noValue;
        }
    }

    using CallArgumentBuffer = EvaluatedArguments<RootObject::FunctionCall::maxFunctionArguments>;

    static juce::var& valueAt (const juce::NamedValueSet::NamedValue* p, int index) noexcept
    {
        return const_cast<juce::var&> (p[index].value);
    }

    // A body that names "this" reaches the caller's scope object through it: whatever that
    // object holds must be counted first. One that never names it leaves the object unseen.
    forcedinline void ownPlainThis (juce::DynamicObject* plainThis) const noexcept
    {
        if (plainThis != nullptr && function.namesThis)
            ScopeObject::ownThisOf (plainThis);
    }

    // bindEvaluating for an object laid out otherwise: out of line, with the buffer's frame.
    [[gnu::noinline]] void bindFromBuffer (const RootObject::Scope& callerScope,
                                           const juce::OwnedArray<RootObject::Expression>& arguments, int numArguments,
                                           juce::DynamicObject* plainThis, const juce::var& thisValue,
                                           bool thisOutlivesCall)
    {
        CallArgumentBuffer evaluated (callerScope, arguments, numArguments);
        bind (CallArguments (thisValue, evaluated.get(), numArguments), plainThis, evaluated.get(),
              &evaluated.movedOut(), thisOutlivesCall);
    }

    // The general binding, for an object laid out otherwise. Nothing else holds the object yet:
    // when binding fails, the destructor takes it back.
    void bindAnew (const CallArguments& args, juce::DynamicObject* plainThis)
    {
        removeAll();
        object->setProperty (InterpreterIds::thisObject,
                             plainThis != nullptr ? juce::var (plainThis) : args.thisObject);
        bindParameters (function, *object, args);
    }

    // True when the object holds exactly this, the parameters and the captured names in
    // binding order (never the case when names repeat), with void values: then the values are
    // stored in place.
    forcedinline bool isLaidOutForFunction()
    {
        auto& properties = object->getProperties();
        const auto numParameters = function.parameters.size();

        if (numProperties (properties) != 1 + numParameters + numProperties (function.capturedValues))
            return false;

        // The names are compared once per function the object is laid out for in turn.
        if (object->getLayout() != function.layoutId)
        {
            auto* p = properties.begin();

            if (p[0].name != InterpreterIds::thisObject)
                return false;

            for (int i = 0; i < numParameters; ++i)
                if (p[1 + i].name != function.parameters.getReference (i))
                    return false;

            int k = 1 + numParameters;

            for (const auto& captured : function.capturedValues)
                if (p[k++].name != captured.name)
                    return false;

            object->setLayout (function.layoutId, numProperties (properties));
        }

        return true;
    }

    // After the parameters of an object laid out for the function: only a pooled object has
    // these names, and the pool holds objects whose values are all void, so "this" is stored
    // without the framework's calls. The caller's scope object outlives the call: a body that
    // never names "this" has it stored without a count (see ScopeObject::holdsBorrowedThis),
    // and so has a body that never replaces "this" an object its caller's "this" holds.
    forcedinline void storeThisAndCaptured (const juce::var& thisValue, juce::DynamicObject* plainThis,
                                            bool thisOutlivesCall, bool argumentsRan)
    {
        auto& properties = object->getProperties();
        auto* p = properties.begin();
        const auto& bytes = VarBytes::get();
        bool thisIsObject = false;
        auto* thisObject = plainThis != nullptr ? plainThis : bytes.heldObjectOf (thisValue, thisIsObject);
        const bool borrow = plainThis != nullptr ? !function.namesThis : thisOutlivesCall && function.keepsThis;

        if ((plainThis != nullptr || thisIsObject) && bytes.storeObjectIntoVoid (valueAt (p, 0), thisObject, !borrow))
        {
            if (borrow)
                object->setBorrowedThis (true);
        }
        else
        {
            if (plainThis != nullptr)
                valueAt (p, 0) = juce::var (plainThis);
            else
                valueAt (p, 0) = thisValue;
        }

        // The captured values may have grown while arguments ran code (a native holder storing
        // them): the names then go by name.
        const auto numParameters = function.parameters.size();

        if (argumentsRan && numProperties (properties) != 1 + numParameters + numProperties (function.capturedValues))
        {
            for (const auto& captured : function.capturedValues)
                object->setProperty (captured.name, captured.value);

            return;
        }

        int k = 1 + numParameters;

        for (const auto& captured : function.capturedValues)
            valueAt (p, k++) = captured.value;
    }

    void removeAll()
    {
        while (numProperties (object->getProperties()) > 0)
            object->removeLast();
    }

    const RootObject::FunctionObject& function;
    ScriptCallThread& thread;
    ScopeObject* object = nullptr; // with a count of its own
    bool completed = false;

    JUCE_DECLARE_NON_COPYABLE (PooledScopeObject)
};
} // namespace

//==============================================================================
namespace
{
// Like loops, calls read the clock on every 128th pass only (per thread): a clock read costs
// more than a short function.
void checkDeadlineNow (const RootObject::Scope& callerScope, const RootObject::Statement* body)
{
    if (callerScope.root != nullptr && body != nullptr && callerScope.root->hasTimedOut())
        callerScope.root->checkTimeout (body->location);
}

forcedinline void checkCallDeadline (ScriptCallThread& thread, const RootObject::Scope& callerScope,
                                     const RootObject::Statement* body)
{
    if ((++thread.callsSinceDeadlineCheck & 127u) == 0)
        checkDeadlineNow (callerScope, body);
}

} // namespace

namespace scriptcalls
{
/** The script function whose body runs innermost on this thread, and the first few functions
    that body called, which the frame holds until it ends. A body that calls one function again
    and again (a loop's callback, a recursion) then takes no count per call: taking and giving
    back a count are two atomic operations, the most costly steps of a short call. The running
    function is held by its caller, and nothing the frame holds is let go before it ends, so
    whatever it knows stays alive while it runs, whatever the arguments of a call do. */
class CallFrame
{
public:
    /** Counts the call in the thread's call depth too (a located error past the limit).
        returned, when known, is the value f's body only returns, or null when it does more:
        a call of f from its own body (a recursion) then needs no look at the body. */
    forcedinline CallFrame (ScriptCallThread& t, const RootObject::FunctionObject& f, ScopeObject* s,
                            const RootObject::CodeLocation& location, RootObject::Expression* returned,
                            bool returnedIsKnown)
        : running (&f), scopeObject (s), thread (t), previous (t.innermostFrame), onlyReturned (returned),
          knowsReturned (returnedIsKnown)
    {
        ScriptCallDepth::enter (thread, location);
        thread.innermostFrame = this;
    }

    forcedinline ~CallFrame()
    {
        thread.innermostFrame = previous;
        ScriptCallDepth::leave (thread);

        for (int i = 0; i < numHeld; ++i)
            held[i]->decReferenceCount();
    }

    /** True when f (a function, or the this-object of a native method) stays alive while the
        innermost frame runs, so that a call of f from there needs no count of its own: f is
        running or held there, or the frame takes it into its holds. False when no frame runs or
        its holds are full. */
    static bool keepsAlive (ScriptCallThread& thread, juce::DynamicObject& f) noexcept
    {
        auto* frame = thread.innermostFrame;

        if (frame == nullptr)
            return false;

        if (&f == frame->running)
            return true;

        for (int i = 0; i < frame->numHeld; ++i)
            if (frame->held[i] == &f)
                return true;

        if (frame->numHeld == maxHeld)
            return false;

        f.incReferenceCount();
        frame->held[frame->numHeld++] = &f;
        return true;
    }

    /** The function the innermost frame runs when target is it, else null: a recursion's
        callee is then known to be a live script function without a test of its type. */
    forcedinline static RootObject::FunctionObject* runningAs (const ScriptCallThread& thread,
                                                               const juce::ReferenceCountedObject* target) noexcept
    {
        auto* frame = thread.innermostFrame;

        if (frame == nullptr || target == nullptr ||
            target != static_cast<const juce::ReferenceCountedObject*> (frame->running))
            return nullptr;

        // Every frame is made for a function its caller holds as a non-const value.
        return const_cast<RootObject::FunctionObject*> (frame->running);
    }

    /** What the innermost frame knows its function's body only returns (see the constructor);
        known is false when the frame was not told. */
    forcedinline static RootObject::Expression* returnedOfRunning (const ScriptCallThread& thread, bool& known) noexcept
    {
        auto* frame = thread.innermostFrame;
        known = frame->knowsReturned;
        return frame->onlyReturned;
    }

    /** Gives every borrowed "this" of the scopes of the calls running on this thread its count. */
    static void ownAllThis() noexcept
    {
        for (auto* frame = ScriptCallThread::get().innermostFrame; frame != nullptr; frame = frame->previous)
            if (frame->scopeObject != nullptr)
                frame->scopeObject->ownThis();
    }

private:
    static constexpr int maxHeld = 4;

    const RootObject::FunctionObject* const running;
    ScopeObject* const scopeObject;
    ScriptCallThread& thread;
    CallFrame* const previous;
    juce::DynamicObject* held[maxHeld];
    int numHeld = 0;
    RootObject::Expression* const onlyReturned;
    const bool knowsReturned;

    JUCE_DECLARE_NON_COPYABLE (CallFrame)
};
} // namespace scriptcalls

namespace
{
using scriptcalls::CallFrame;
} // namespace

void ScopeObject::ownThisOfRunningCalls() noexcept
{
    CallFrame::ownAllThis();
}

namespace
{
forcedinline ScopeObject* callScopeObjectOf (ScopeObject& s) noexcept
{
    return &s;
}
forcedinline ScopeObject* callScopeObjectOf (juce::DynamicObject*) noexcept
{
    return nullptr;
}

/** Runs a function's body in a scope of its own below the caller's. */
template <typename ScopeObjectArg>
forcedinline juce::var performBody (ScriptCallThread& thread, const RootObject::Scope& callerScope,
                                    const RootObject::FunctionObject& function, RootObject::Statement& body,
                                    ScopeObjectArg&& scopeObject)
{
    const CallFrame frame (thread, function, callScopeObjectOf (scopeObject), body.location, nullptr, false);
    juce::var result;
    const RootObject::Scope functionScope (&callerScope, callerScope.root, scopeObject);
    RootObject::BlockStatement::perform (body, functionScope, &result);
    return result;
}
} // namespace

namespace
{
/** A script call whose scope object bind (PooledScopeObject&) fills, before the deadline check;
    inline in the call node, which makes most calls, so that a script call costs one native call
    frame less. */
template <typename Bind>
forcedinline juce::var runCall (ScriptCallThread& thread, const RootObject::Scope& callerScope,
                                RootObject::FunctionObject& function, Bind&& bind)
{
    PooledScopeObject scopeObject (thread, function);
    bind (scopeObject);
    checkCallDeadline (thread, callerScope, function.body.get());

    auto result = performBody (thread, callerScope, function, *function.body, scopeObject.get());
    scopeObject.finished();
    return result;
}
} // namespace

namespace
{
/** The value a body returns when all it does is return it ({ return e; } or an arrow
    function's e), else null. */
forcedinline RootObject::ReturnStatement* onlyReturnOf (RootObject::Statement& body) noexcept
{
    auto* s = &body;

    if (s->isBlock)
    {
        auto& block = static_cast<RootObject::BlockStatement&> (*s);

        if (block.statements.size() != 1 || !block.scopedStatements.isEmpty())
            return nullptr;

        s = block.statements.getUnchecked (0);
    }

    return s->isReturn ? static_cast<RootObject::ReturnStatement*> (s) : nullptr;
}

forcedinline RootObject::Expression* onlyReturnedValueOf (RootObject::Statement& body) noexcept
{
    auto* r = onlyReturnOf (body);
    return r != nullptr ? r->returnValue.get() : nullptr;
}

/** runCall for a function whose body only returns the value returned: the value is read as a
    number in the function's scope, as the return statement would read it, without a result
    var or the statement's run. */
template <typename Bind>
forcedinline ScriptNumber runCallForNumber (ScriptCallThread& thread, const RootObject::Scope& callerScope,
                                            RootObject::FunctionObject& function, Bind&& bind,
                                            RootObject::Expression& returned, LazyVar& other)
{
    PooledScopeObject scopeObject (thread, function);
    bind (scopeObject);
    checkCallDeadline (thread, callerScope, function.body.get());

    const CallFrame frame (thread, function, &scopeObject.get(), function.body->location, &returned, true);
    const RootObject::Scope functionScope (&callerScope, callerScope.root, scopeObject.get());
    LazyVar value;
    const auto n = readOperand (returned, functionScope, value);

    if (!n.isNumber())
        other.set (std::move (value.get()));

    scopeObject.finished();
    return n;
}
} // namespace

juce::var RootObject::FunctionObject::invoke (const Scope& callerScope, const juce::var::NativeFunctionArgs& args,
                                              juce::var* movableArguments)
{
    return runCall (ScriptCallThread::get(), callerScope, *this,
                    [&] (PooledScopeObject& s) { s.bind (args, nullptr, movableArguments); });
}

juce::var RootObject::FunctionObject::invokePlain (const Scope& callerScope, juce::DynamicObject& callerScopeObject,
                                                   juce::var* arguments, int numArguments)
{
    return runCall (ScriptCallThread::get(), callerScope, *this,
                    [&] (PooledScopeObject& s)
                    { s.bind (CallArguments (noValue, arguments, numArguments), &callerScopeObject, arguments); });
}

juce::var RootObject::FunctionObject::invokeWithScopeObject (const Scope& callerScope,
                                                             const juce::var::NativeFunctionArgs& args,
                                                             juce::DynamicObject& scopeObject)
{
    bindParameters (*this, scopeObject, args);
    return performBody (ScriptCallThread::get(), callerScope, *this, *body, &scopeObject);
}

void RootObject::FunctionObject::writeAsJSON (juce::OutputStream& out, int, bool, int)
{
    out << "function " << functionCode;
}

//==============================================================================
juce::var RootObject::ArrayDeclaration::getResult (const Scope& scope)
{
    juce::Array<juce::var> a;
    a.ensureStorageAllocated (values.size());

    for (auto* v : values)
        a.add (v->getResult (scope));

    return a;
}

juce::var RootObject::ObjectDeclaration::getResult (const Scope& scope)
{
    juce::DynamicObject::Ptr o (new juce::DynamicObject());

    for (int i = 0; i < names.size(); ++i)
        o->setProperty (names.getReference (i), values.getUnchecked (i)->getResult (scope));

    return o.get();
}

juce::var RootObject::AnonymousFunctionWithCapture::getResult (const Scope& scope)
{
    if (auto* f = FunctionObject::fromVar (function))
        for (auto* e : f->captureExpressions)
            f->capturedValues.set (e->getVariableName(), e->getResult (scope));

    return function;
}

//==============================================================================
juce::var RootObject::Scope::findFunctionCall (const juce::var& thisValue, const juce::Identifier& name) const
{
    if (auto* o = thisValue.getDynamicObject())
    {
        for (auto* p = o; p != nullptr; p = p->getProperty (prototypeId()).getDynamicObject())
            if (auto* v = p->getProperties().getVarPointer (name))
                return *v;

        if (o->hasMethod (name))
            return {};
    }

    if (root == nullptr)
        return {};

    auto findInClass = [this, &name] (const juce::Identifier& className) -> juce::var
    {
        if (auto* v = findRootMember (className, name))
            return *v;

        return {};
    };

    if (thisValue.isString())
        if (auto f = findInClass (builtinClassId (BuiltinClass::string)); !f.isVoid())
            return f;

    if (thisValue.isArray())
        if (auto f = findInClass (builtinClassId (BuiltinClass::array)); !f.isVoid())
            return f;

    return findInClass (builtinClassId (BuiltinClass::object));
}

namespace
{
// Inline: every call of a text or array method asks for its class's name.
forcedinline const juce::Identifier& classIdOf (RootObject::Scope::BuiltinClass c)
{
    return classNames[(int) c];
}

// The class object a root property holds: the class expected there is tested first by its
// exact type (a failing type comparison compares the types' names), and none is found by the
// cast that walks type information unless the type is another.
juce::DynamicObject* asClassObject (const juce::var& v, RootObject::Scope::BuiltinClass expected)
{
    using BuiltinClass = RootObject::Scope::BuiltinClass;
    auto* o = VarBytes::get().objectOf (v);

    if (o == nullptr)
        return nullptr;

    const auto& type = typeid (*o);

    if (expected == BuiltinClass::string && type == typeid (builtins::StringClass))
        return static_cast<builtins::StringClass*> (o);

    if (expected == BuiltinClass::array && type == typeid (builtins::ArrayClass))
        return static_cast<builtins::ArrayClass*> (o);

    if (expected == BuiltinClass::object && type == typeid (builtins::ObjectClass))
        return static_cast<builtins::ObjectClass*> (o);

    return asDynamicObject (v);
}
} // namespace

const juce::Identifier& RootObject::Scope::builtinClassId (BuiltinClass c)
{
    return classIdOf (c);
}

RootObject::Scope::BuiltinMethodHints::~BuiltinMethodHints()
{
    if (auto* c = knownClass.load (std::memory_order_acquire))
        c->decReferenceCount();
}

namespace
{
// The native method the call site found last, when its class and the method are still where
// they were (inline: every text and array method call asks); null means only that the full
// search is needed.
forcedinline const juce::var* knownBuiltinMethod (const RootObject::Scope& scope, RootObject::Scope::BuiltinClass c,
                                                  const juce::Identifier& name,
                                                  const RootObject::Scope::BuiltinMethodHints& hints)
{
    auto* known = hints.knownClass.load (std::memory_order_acquire);

    if (known == nullptr || scope.root == nullptr)
        return nullptr;

    const auto& bytes = VarBytes::get();

    if (auto* classValue = propertyAtHint (scope.root->getProperties(), classIdOf (c), hints.rootOfClass);
        classValue != nullptr && bytes.objectOf (*classValue) == known)
        if (auto* v = propertyAtHint (known->getProperties(), name, hints.inClass);
            v != nullptr && bytes.methodOf (*v) != nullptr)
            return v;

    return nullptr;
}
} // namespace

const juce::var* RootObject::Scope::findBuiltinMethod (BuiltinClass c, const juce::Identifier& name,
                                                       BuiltinMethodHints& hints) const
{
    if (root == nullptr)
        return nullptr;

    auto inClass = [this, &name, &hints, c] (BuiltinClass k, std::atomic<int>& classHint,
                                             std::atomic<int>& memberHint) -> const juce::var*
    {
        if (auto* classValue = findPropertyHinted (root->getProperties(), classIdOf (k), classHint))
        {
            if (auto* classObject = asClassObject (*classValue, k))
            {
                if (auto* v = findPropertyHinted (classObject->getProperties(), name, memberHint);
                    v != nullptr && !v->isVoid())
                {
                    if (k == c && hints.knownClass.load (std::memory_order_relaxed) == nullptr)
                    {
                        juce::DynamicObject* none = nullptr;
                        classObject->incReferenceCount();

                        if (!hints.knownClass.compare_exchange_strong (none, classObject, std::memory_order_acq_rel))
                            classObject->decReferenceCount();
                    }

                    return v;
                }
            }
        }

        return nullptr;
    };

    if (auto* v = inClass (c, hints.rootOfClass, hints.inClass))
        return v;

    return inClass (BuiltinClass::object, hints.rootOfObject, hints.inObject);
}

//==============================================================================
namespace
{
using Args = juce::var::NativeFunctionArgs;

// True for a script function value. The exact type is compared first: equal types compare
// by address, where a failing dynamic_cast compares long type names.
bool isScriptFunction (const juce::var& v)
{
    auto* o = v.getObject();
    return o != nullptr && typeid (*o) == typeid (RootObject::FunctionObject);
}

// The API-method and inline-function paths take at most as many arguments as an API method.
int checkedArgumentCount (const RootObject::FunctionCall& call)
{
    constexpr int limit = ApiClass::maxArguments;

    if (call.arguments.size() > limit)
        throw RootObject::Error::fromLocation (call.location,
                                               "argument amount mismatch: " + juce::String (call.arguments.size()) +
                                                   " (Expected: at most " + juce::String (limit) + ")");

    return call.arguments.size();
}

using ArgumentBuffer = EvaluatedArguments<ApiClass::maxArguments>;

juce::var callApiMethod (const RootObject::Scope& scope, const RootObject::FunctionCall& call, ApiClass& api,
                         const juce::Identifier& name)
{
    int slot = -1, numArgs = -1;

    if (!api.findFunction (name, slot, numArgs))
        throwFunctionNotFound (call);

    if (call.arguments.size() != numArgs)
        throw RootObject::Error::fromLocation (call.location,
                                               "argument amount mismatch: " + juce::String (call.arguments.size()) +
                                                   " (Expected: " + juce::String (numArgs) + ")");

    const ArgumentBuffer buffer (scope, call.arguments, checkedArgumentCount (call));
    return callNative (call.location, [&] { return api.callFunction (slot, buffer.get(), numArgs); });
}

// A script object's method takes its own count: every argument is evaluated, void stands in
// for missing ones, surplus ones are dropped. A name the object lacks is an error, not void
// (see throwFunctionNotFound): a misspelt method would otherwise do nothing and say nothing.
juce::var callConstObjectSlot (const RootObject::Scope& scope, const RootObject::FunctionCall& call, ApiClass& api,
                               int slot, int numArgs)
{
    const auto numGiven = juce::jmin (call.arguments.size(), ApiClass::maxArguments);
    const ArgumentBuffer buffer (scope, call.arguments, numGiven);

    for (int i = numGiven; i < call.arguments.size(); ++i)
        call.arguments.getUnchecked (i)->getResult (scope);

    if (slot < 0)
        throwFunctionNotFound (call);

    if (numGiven >= numArgs)
        return callNative (call.location, [&] { return api.callFunction (slot, buffer.get(), numArgs); });

    juce::var padded[ApiClass::maxArguments];
    std::copy_n (buffer.get(), numGiven, padded);
    return callNative (call.location, [&] { return api.callFunction (slot, padded, numArgs); });
}

juce::var functionEvalCallInline (const RootObject::Scope& scope, const RootObject::FunctionCall& call,
                                  RootObject::InlineFunction::Object& f)
{
    const auto count = checkedArgumentCount (call);
    const ArgumentBuffer buffer (scope, call.arguments, count);
    return f.callWithArguments (scope, buffer.get(), count);
}

// Calls a native method with the call's arguments (evaluated after the method was read).
juce::var callNativeMethod (const RootObject::Scope& scope, const RootObject::FunctionCall& call,
                            const juce::var::NativeFunction& function, const juce::var& thisValue)
{
    const auto numArgs = juce::jmin (call.arguments.size(), (int) RootObject::FunctionCall::maxFunctionArguments);
    const EvaluatedArguments<RootObject::FunctionCall::maxFunctionArguments> evaluated (scope, call.arguments, numArgs);
    const Args args (thisValue, evaluated.get(), numArgs);
    return callNative (call.location, [&] { return function (args); });
}

// callNativeMethod with a this-object the running frame holds: the method is given a var with
// the bytes of the one that stores it, which is never destroyed (it holds no count). The stored
// var itself may be replaced or moved while the method runs.
[[gnu::noinline]] juce::var callNativeMethodOnHeld (const RootObject::Scope& scope,
                                                    const RootObject::FunctionCall& call,
                                                    const juce::var::NativeFunction& function,
                                                    const juce::var& thisStored)
{
    alignas (juce::var) unsigned char storage[sizeof (juce::var)];
    std::memcpy (static_cast<void*> (storage), static_cast<const void*> (&thisStored), sizeof (juce::var));
    return callNativeMethod (scope, call, function, *std::launder (reinterpret_cast<const juce::var*> (storage)));
}

// The element a[i] reads, when a is a name holding an array and i a pure operand whose number is
// in range: reading it changes nothing. Null otherwise.
const juce::var* arrayElementRead (const RootObject::Scope& scope, RootObject::Expression& e)
{
    if (typeid (e) != typeid (RootObject::ArraySubscript))
        return nullptr;

    auto& subscript = static_cast<RootObject::ArraySubscript&> (e);
    ScriptNumber position;
    auto* array = namedArrayAndIndex (scope, *subscript.object, *subscript.index, position);

    if (array == nullptr || !position.isNumber() || position.isFloating())
        return nullptr;

    const auto i = position.toInt();
    return juce::isPositiveAndBelow (i, array->size()) ? &array->getReference (i) : nullptr;
}

// The elements a call's arguments read, found once (see arrayElementRead): null for a leaf and
// for any other argument that reads no element.
struct ArgumentElements
{
    const juce::var* at[RootObject::FunctionCall::maxFunctionArguments];
};

// True when every argument is pure or an element read; fills the elements read.
bool argumentsReadOnly (const RootObject::Scope& scope, const RootObject::FunctionCall& call,
                        ArgumentElements& elements)
{
    // Arguments past the limit are not evaluated, but they still have to be pure.
    for (int i = 0; i < call.arguments.size(); ++i)
    {
        auto& a = *call.arguments.getUnchecked (i);
        const auto* element = a.leaf == RootObject::Expression::Leaf::none ? arrayElementRead (scope, a) : nullptr;

        if (i < RootObject::FunctionCall::maxFunctionArguments)
            elements.at[i] = element;

        if (element == nullptr && !isPureOperand (a))
            return false;
    }

    return true;
}

// Calls a text's or array's native class method with pure arguments (see FunctionCall::getResult):
// literals, names and (for a text's method) array elements are handed over as the bytes of the
// var that stores them, without a copy's count up and down. Nothing can change those vars
// while the method runs: evaluating the other arguments changes nothing stored, the class
// methods assign to no variable, and a text's methods change no array. The elements, when
// given, are those argumentsReadOnly found (nothing ran since that could move them).
// storedArgument finds where one argument is stored: null when it is to be made.
forcedinline const juce::var* storedArgument (const RootObject::Scope& scope, RootObject::Expression& a, int i,
                                              bool elementArguments, const ArgumentElements* elements)
{
    using Leaf = RootObject::Expression::Leaf;

    if (a.leaf == Leaf::literal)
        return &static_cast<RootObject::LiteralValue&> (a).value;

    if (a.leaf == Leaf::name)
    {
        auto& name = static_cast<RootObject::UnqualifiedName&> (a);

        if (auto* stored = name.findWhereLastFound (scope))
            return stored;

        return name.findStorage (scope);
    }

    if (elements != nullptr)
        return elements->at[i];

    return elementArguments ? arrayElementRead (scope, a) : nullptr;
}

juce::var callBuiltinMethod (const RootObject::Scope& scope, const RootObject::FunctionCall& call,
                             const juce::var::NativeFunction& function, const juce::var& thisValue,
                             bool elementArguments, const ArgumentElements* elements)
{
    constexpr int capacity = RootObject::FunctionCall::maxFunctionArguments;
    const auto numArgs = juce::jmin (call.arguments.size(), capacity);

    alignas (juce::var) unsigned char storage[capacity * sizeof (juce::var)];
    bool owned[capacity];
    auto* values = reinterpret_cast<juce::var*> (storage);

    struct Release
    {
        juce::var* values;
        const bool* owned;
        int count = 0;

        ~Release()
        {
            for (int i = 0; i < count; ++i)
                if (owned[i])
                    std::launder (values + i)->~var();
        }
    } release{ values, owned };

    for (; release.count < numArgs; ++release.count)
    {
        const auto i = release.count;
        auto& a = *call.arguments.getUnchecked (i);
        const auto* stored = storedArgument (scope, a, i, elementArguments, elements);
        owned[i] = stored == nullptr;

        if (stored != nullptr)
            std::memcpy (static_cast<void*> (values + i), static_cast<const void*> (stored), sizeof (juce::var));
        else
            new (values + i) juce::var (a.getResult (scope));
    }

    const Args args (thisValue, std::launder (values), numArgs);
    return callNative (call.location, [&] { return function (args); });
}

// The built-in push of one value that changes nothing stored (see FunctionCall::perform), read
// by read (LazyVar& other) as a number, or into other: appended where the list keeps its
// elements, a number without a var made for the argument.
template <typename Read> void pushOne (juce::Array<juce::var>& list, Read&& read)
{
    LazyVar other;
    const auto n = read (other);
    builtins::ArrayClass::reserveForPush (list, 1);

    // A number is made as its bytes and moved in; what it leaves holds nothing to release.
    if (const auto& bytes = VarBytes::get(); n.isNumber() && bytes.isValid())
    {
        alignas (juce::var) unsigned char storage[sizeof (juce::var)];
        auto& made = *reinterpret_cast<juce::var*> (storage);

        if (n.kind == ScriptNumber::Kind::int64)
            bytes.makeInt64 (made, n.i);
        else if (n.kind == ScriptNumber::Kind::floating)
            bytes.makeDouble (made, n.d);
        else if (n.kind == ScriptNumber::Kind::int32)
            bytes.makeInt32 (made, (int) n.i);
        else
            return list.add (n.toVar());

        return list.add (std::move (made));
    }

    if (n.isNumber())
        list.add (n.toVar());
    else
        list.add (std::move (other.get()));
}

// callBuiltinMethod for a text's method of one argument through its one-argument form: no
// argument record, no call of the function object.
[[gnu::noinline]] juce::var callTextMethod (const RootObject::Scope& scope, const RootObject::FunctionCall& call,
                                            builtins::StringClass::OneArgumentForm form, const juce::String& text,
                                            const ArgumentElements* elements)
{
    auto& a = *call.arguments.getUnchecked (0);

    if (const auto* stored = storedArgument (scope, a, 0, true, elements))
        return callNative (call.location, [&] { return form (text, *stored); });

    const auto argument = a.getResult (scope);
    return callNative (call.location, [&] { return form (text, argument); });
}

// Calls a function value that is no API method or inline function: a native function, a
// script function or a method of the this-object.
juce::var invokeFunctionValue (const RootObject::Scope& scope, const RootObject::FunctionCall& call,
                               const juce::var& function, const juce::var& thisValue,
                               const juce::Identifier& memberName)
{
    const auto numArgs = juce::jmin (call.arguments.size(), (int) RootObject::FunctionCall::maxFunctionArguments);
    const EvaluatedArguments<RootObject::FunctionCall::maxFunctionArguments> evaluated (scope, call.arguments, numArgs);
    const auto* values = evaluated.get();
    const Args args (thisValue, values, numArgs);

    if (isScriptFunction (function))
        return static_cast<RootObject::FunctionObject*> (function.getObject())->invoke (scope, args);

    if (function.isMethod())
        return callNative (call.location, [&] { return function.getNativeFunction() (args); });

    if (auto* f = RootObject::FunctionObject::fromVar (function))
        return f->invoke (scope, args);

    if (auto* f = dynamic_cast<RootObject::InlineFunction::Object*> (function.getObject()))
        return f->callWithArguments (scope, values, numArgs);

    if (!memberName.isNull())
        if (auto* o = thisValue.getDynamicObject(); o != nullptr && o->hasMethod (memberName))
            return callNative (call.location, [&] { return o->invokeMethod (memberName, args); });

    // A value that is no function: an error, not the void result the engine's description
    // gives, so that a misspelt call does not do nothing and say nothing (throwFunctionNotFound).
    throwFunctionNotFound (call);
}

// A plain call f(...) of what f names, when that is no script function run by the call node.
juce::var callNamedValue (const RootObject::Scope& scope, const RootObject::FunctionCall& call, const juce::var& named)
{
    const auto function = named;

    // What is called may reach the caller's scope object (as "this", or an inline function's
    // body naming "this" in it): nothing in it stays borrowed.
    ScopeObject::ownThisOf (scope.scope);

    if (!isScriptFunction (function))
        if (auto* f = dynamic_cast<RootObject::InlineFunction::Object*> (function.getObject()))
            return functionEvalCallInline (scope, call, *f);

    return invokeFunctionValue (scope, call, function, juce::var (scope.scope), {});
}

// Calls script and inline functions for the built-in array methods, over the calling scope.
class ScopeFunctionCaller final : public builtins::InterpreterFunctionCaller
{
public:
    explicit ScopeFunctionCaller (const RootObject::Scope& s) : scope (s) {}

    juce::var call (const juce::var& f, juce::DynamicObject& scopeObject, const juce::var& thisObject,
                    const juce::var* arguments, int numArguments) override
    {
        if (auto* function = RootObject::FunctionObject::fromVar (f))
            return function->invokeWithScopeObject (scope, Args (thisObject, arguments, numArguments), scopeObject);

        if (auto* inlineFunction = dynamic_cast<RootObject::InlineFunction::Object*> (f.getObject()))
            return inlineFunction->callWithArguments (scope, arguments, numArguments);

        return {};
    }

private:
    const RootObject::Scope& scope;
};

// The array methods that take a script function go straight to the built-in Array class.
juce::var callArrayVisitor (const RootObject::Scope& scope, const RootObject::FunctionCall& call,
                            const juce::var& array, builtins::ArrayClass::FunctionTakingMethod method)
{
    // The function's scope has no "this": a body naming it finds the caller's.
    ScopeObject::ownThisOf (scope.scope);

    juce::Array<juce::var> values;
    values.ensureStorageAllocated (call.arguments.size());

    for (auto* a : call.arguments)
        values.add (a->getResult (scope));

    ScopeFunctionCaller caller (scope);
    const Args args (array, values.getRawDataPointer(), values.size());
    return callNative (call.location, [&] { return method (args, caller); });
}
} // namespace

namespace
{
/** True when v is the "this" of the caller's own scope object, which nothing else holds: while a
    call made from there runs, nothing can replace the value (a look-up of "this" stops at the
    callee's own; anything given the caller's object would hold a count of it). */
forcedinline bool isCallersOwnThis (const RootObject::Scope& scope, const juce::var* v) noexcept
{
    // A counted scope's object is a call's scope object.
    auto* o = scope.scope;

    if (v == nullptr || !scope.countedObject || o->getReferenceCount() != 1)
        return false;

    const auto& properties = o->getProperties();
    return numProperties (properties) != 0 && &properties.begin()->value == v &&
           properties.begin()->name == InterpreterIds::thisObject;
}

/** A call's result read as a number; one that is no number goes into other. The result is made
    in place and a number is not destroyed: its clean-up is a call through the framework's type
    table that does nothing. */
template <typename MakeResult> forcedinline ScriptNumber numberOfCall (MakeResult&& make, LazyVar& other)
{
    alignas (juce::var) unsigned char storage[sizeof (juce::var)];
    auto& result = *new (storage) juce::var (make());
    const auto n = ScriptNumber::fromVar (result);

    if (n.isNumber() && VarBytes::get().holdsNothingToRelease (result))
        return n;

    if (!n.isNumber())
        other.set (std::move (result));

    result.~var();
    return n;
}
} // namespace

namespace
{
/** Where a called name is stored: a global function (a recursion's own name) is tried where it
    was found last in the root first, without the call of the full look-up. */
forcedinline juce::var* calleeStorage (const RootObject::UnqualifiedName& name, const RootObject::Scope& scope)
{
    if (auto* v = name.findWhereLastFoundInRoot (scope))
        return v;

    return name.findStorage (scope);
}
} // namespace

ScriptNumber RootObject::FunctionCall::getNumber (const Scope& scope, LazyVar& other)
{
    // A plain call of a script function: the general path below, but a body that only returns
    // a value (a recursion's usual shape) has the value read as a number in its scope.
    if (classifiedObject == object.get() && memberObject == nullptr && object->leaf == Leaf::name)
    {
        if (auto* stored = calleeStorage (static_cast<UnqualifiedName&> (*object), scope))
        {
            auto* target = VarBytes::get().objectOf (*stored);
            auto& thread = ScriptCallThread::get();
            const auto numArgs = juce::jmin (arguments.size(), (int) maxFunctionArguments);
            // Only here: inline in the other call paths, the tree path cost their frames more.
            const auto bind = [&] (PooledScopeObject& s)
            { s.bindEvaluating<true> (scope, arguments, numArgs, scope.scope, noValue, false, argumentsArePure()); };

            // A recursion calls the function its own frame runs: alive while it runs, a script
            // function, and what its body returns is what the frame knows, so neither the
            // object's type nor the body is looked at again.
            if (auto* running = CallFrame::runningAs (thread, target); running != nullptr && scope.scope != nullptr)
            {
                bool known = false;
                auto* returned = CallFrame::returnedOfRunning (thread, known);

                if (!known)
                    returned = onlyReturnedValueOf (*running->body);

                if (returned != nullptr)
                    return runCallForNumber (thread, scope, *running, bind, *returned, other);

                return numberOfCall ([&] { return runCall (thread, scope, *running, bind); }, other);
            }

            if (target == nullptr || scope.scope == nullptr || typeid (*target) != typeid (FunctionObject))
                return numberOfCall ([&] { return callNamedValue (scope, *this, *stored); }, other);

            auto* function = static_cast<FunctionObject*> (target);
            const FunctionObject::Ptr hold (CallFrame::keepsAlive (thread, *function) ? nullptr : function);

            if (auto* returned = onlyReturnedValueOf (*function->body))
                return runCallForNumber (thread, scope, *function, bind, *returned, other);

            return numberOfCall ([&] { return runCall (thread, scope, *function, bind); }, other);
        }
    }

    return numberOfCall ([&] { return getResult (scope); }, other);
}

namespace
{
/** The list a.push (...) appends to, when a holds an array and the array class's push is the
    built-in one (found where the call site found it last); else null. */
forcedinline juce::Array<juce::var>* builtinPushList (const RootObject::Scope& scope, RootObject::UnqualifiedName& name,
                                                      RootObject::Scope::BuiltinMethodHints& hints)
{
    auto* stored = name.findStorageHinted (scope);

    if (stored == nullptr)
        return nullptr;

    auto* list = asArray (*stored);

    if (list == nullptr)
        return nullptr;

    if (const auto* member = knownBuiltinMethod (scope, RootObject::Scope::BuiltinClass::array, pushName, hints))
        if (const auto* method = VarBytes::get().methodOf (*member);
            method != nullptr && builtins::ArrayClass::isBuiltinPush (*method))
            return list;

    return nullptr;
}
} // namespace

// a.push (x) as a statement, on an array a name holds, with an argument that changes nothing
// stored (or a call that pushCallResult finds changes nothing), while the array class's push
// is the built-in one (found where the call site found it last): x is appended by the call
// node, without a copy of a, the method's argument record and its call through the function
// object. The list stays where it is while x is read: reading x changes nothing. Out of line,
// so that the other calls' statement path keeps its small frame.
bool RootObject::FunctionCall::pushWithoutCall (const Scope& scope)
{
    auto* list = builtinPushList (scope, static_cast<UnqualifiedName&> (*memberObject->parent), builtinHints);

    if (list == nullptr)
        return false;

    pushOne (*list, [&] (LazyVar& other) { return readOperand (*arguments.getUnchecked (0), scope, other); });
    return true;
}

bool RootObject::FunctionCall::findArgumentIsPlainCall() const
{
    const auto* only = arguments.size() == 1 ? arguments.getUnchecked (0) : nullptr;
    bool plain = only != nullptr && typeid (*only) == typeid (FunctionCall);

    if (plain)
    {
        const auto& call = static_cast<const FunctionCall&> (*only);
        plain = call.object->leaf == Leaf::name;

        for (auto* a : call.arguments)
        {
            if (!plain || isPureOperand (*a))
                continue;

            const auto* subscript = typeid (*a) == typeid (ArraySubscript) ? static_cast<ArraySubscript*> (a) : nullptr;
            plain = subscript != nullptr && subscript->object->leaf == Leaf::name && isPureOperand (*subscript->index);
        }
    }

    plainCallArgument.store (plain ? 1 : 0, std::memory_order_relaxed);
    return plain;
}

// A callback that only returns a pure value, given arguments that read names, literals and
// array elements, changes nothing stored: the list stays where it is and r keeps holding it
// while the call runs, so no copy of r holds it meanwhile. Any other callee (one that may
// replace r or push to it) takes the general path, which holds the array first.
bool RootObject::FunctionCall::pushCallResult (const Scope& scope)
{
    auto* list = builtinPushList (scope, static_cast<UnqualifiedName&> (*memberObject->parent), builtinHints);

    if (list == nullptr)
        return false;

    auto& call = static_cast<FunctionCall&> (*arguments.getUnchecked (0));
    auto& name = static_cast<UnqualifiedName&> (*call.object);
    auto* stored = name.findStorageHinted (scope);

    if (stored == nullptr)
        return false;

    auto* target = VarBytes::get().objectOf (*stored);

    if (target == nullptr || scope.scope == nullptr || typeid (*target) != typeid (FunctionObject))
        return false;

    auto* function = static_cast<FunctionObject*> (target);
    auto* returns = onlyReturnOf (*function->body);

    if (returns == nullptr || !returns->returnsPureValue())
        return false;

    const bool pure = call.argumentsArePure();

    // An element of anything but an array may be read by native code (an assignable object).
    if (!pure)
    {
        for (auto* a : call.arguments)
        {
            if (a->access != Access::element)
                continue;

            auto& arrayName = static_cast<UnqualifiedName&> (*static_cast<ArraySubscript&> (*a).object);
            auto* array = arrayName.findStorageHinted (scope);

            if (array == nullptr)
                return false;

            if (asArray (*array) == nullptr)
                return false;
        }
    }

    auto& thread = ScriptCallThread::get();
    const FunctionObject::Ptr hold (CallFrame::keepsAlive (thread, *function) ? nullptr : function);
    const auto numArgs = juce::jmin (call.arguments.size(), (int) maxFunctionArguments);
    const auto bind = [&] (PooledScopeObject& s)
    { s.bindEvaluating<false, true> (scope, call.arguments, numArgs, scope.scope, noValue, false, pure); };

    pushOne (*list, [&] (LazyVar& other)
             { return runCallForNumber (thread, scope, *function, bind, *returns->returnValue, other); });
    return true;
}

RootObject::Statement::ResultCode RootObject::FunctionCall::perform (const Scope& scope, juce::var*)
{
    // The shape is told inline; only a call of that shape looks further.
    if (classifiedObject == object.get() && memberObject != nullptr && memberObject->child == pushName &&
        arguments.size() == 1 && memberObject->parent->leaf == Leaf::name)
        if (argumentsArePure() ? pushWithoutCall (scope) : argumentIsPlainCall() && pushCallResult (scope))
            return ok;

    alignas (juce::var) unsigned char storage[sizeof (juce::var)];
    auto& result = *new (storage) juce::var (getResult (scope));

    // A call's result as a statement is mostly undefined or void: told by two compares.
    if (const auto& bytes = VarBytes::get(); !bytes.isVoidOrUndefined (result) && !bytes.holdsNothingToRelease (result))
        result.~var();

    return ok;
}

bool RootObject::FunctionCall::findArgumentsArePure() const
{
    bool pure = true;

    for (auto* a : arguments)
        pure = pure && a->isPure();

    pureArguments.store (pure ? 1 : 0, std::memory_order_relaxed);
    return pure;
}

void RootObject::FunctionCall::publishConstObjectMethod (const ConstObjectMethod& method, std::uint32_t constWrites)
{
    auto& cache = constCall;
    auto sequence = cache.sequence.load (std::memory_order_relaxed);

    if ((sequence & 1) != 0 ||
        !cache.sequence.compare_exchange_strong (sequence, sequence + 1, std::memory_order_relaxed))
        return;

    std::atomic_thread_fence (std::memory_order_release);
    cache.held.store (method.held, std::memory_order_relaxed);
    cache.constObject.store (method.constObject, std::memory_order_relaxed);
    cache.constWrites.store (constWrites, std::memory_order_relaxed);
    cache.functionIndex.store (method.functionIndex, std::memory_order_relaxed);
    cache.numArgs.store (method.numArgs, std::memory_order_relaxed);
    cache.sequence.store (sequence + 2, std::memory_order_release);
}

RootObject::FunctionCall::ConstObjectMethod
RootObject::FunctionCall::findConstObjectMethod (const ConstReference& constant)
{
    auto* ns = constant.ns.get();

    if (ns == nullptr || !juce::isPositiveAndBelow (constant.index, ns->constObjects.size()))
        return {};

    // Read before the constant: a write that begins after it moves the count on.
    const auto writes = ns->constWrites.load (std::memory_order_acquire);
    auto* held = VarBytes::get().objectOf (*ns->constObjects.getVarPointerAt (constant.index));

    if (held == nullptr)
        return {};

    if (const auto sequence = constCall.sequence.load (std::memory_order_acquire); sequence != 0 && (sequence & 1) == 0)
    {
        const ConstObjectMethod cached{ constCall.held.load (std::memory_order_relaxed),
                                        constCall.constObject.load (std::memory_order_relaxed),
                                        constCall.functionIndex.load (std::memory_order_relaxed),
                                        constCall.numArgs.load (std::memory_order_relaxed) };
        const auto cachedWrites = constCall.constWrites.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);

        if (constCall.sequence.load (std::memory_order_relaxed) == sequence && cached.held == held &&
            cachedWrites == writes && (writes & 1) == 0)
            return cached;
    }

    // A plain object is told apart without the cast's walk through its classes.
    ConstObjectMethod resolved{ held, nullptr, -1, -1 };

    if (typeid (*held) != typeid (juce::DynamicObject))
        resolved.constObject = dynamic_cast<ConstScriptingObject*> (held);

    if (resolved.constObject != nullptr)
        resolved.constObject->findFunction (memberObject->child, resolved.functionIndex, resolved.numArgs);

    // Not kept while a constant is being written: its object may be gone before the count moves.
    if ((writes & 1) == 0)
        publishConstObjectMethod (resolved, writes);

    return resolved;
}

juce::var RootObject::FunctionCall::getResult (const Scope& scope)
{
    // The kind of the function expression is looked up once, not by a cast per call.
    if (classifiedObject != object.get())
    {
        classifiedObject = object.get();
        memberObject = dynamic_cast<DotOperator*> (classifiedObject);
        arrayVisitor =
            memberObject != nullptr ? builtins::ArrayClass::getFunctionTakingMethod (memberObject->child) : nullptr;
        constParent = memberObject != nullptr ? dynamic_cast<ConstReference*> (memberObject->parent.get()) : nullptr;

        // What was resolved belonged to the member access replaced.
        publishConstObjectMethod ({}, 0);
    }

    const auto visitor = arrayVisitor;

    if (auto* dot = memberObject)
    {
        // A method of the script object a constant holds, found by name once, not on every call.
        if (constParent != nullptr && constParent == dot->parent.get())
            if (const auto method = findConstObjectMethod (*constParent); method.constObject != nullptr)
                return callConstObjectSlot (scope, *this, *method.constObject, method.functionIndex, method.numArgs);

        // A script method of a plain object, called with arguments whose evaluation can change
        // nothing stored, reads its this-object where it is stored: the callee's scope takes its
        // own copy before any script runs. Everything else works on a copy.
        // A name a scope holds is read where it is stored, without the spare var.
        LazyVar thisTemp;
        const juce::var* thisFound = nullptr;

        if (dot->parent->leaf == Leaf::name)
            thisFound = static_cast<UnqualifiedName&> (*dot->parent).findStorageHinted (scope);

        const auto& thisStored = thisFound != nullptr ? *thisFound : dot->parent->getReference (scope, thisTemp.get());
        const bool thisIsTemp = thisTemp.isConstructed() && &thisStored == &thisTemp.get();

        // The types' own records compared by address, without the load of their names: a
        // differing one takes the general path below, which tests the type in full.
        if (auto* o = VarBytes::get().objectOf (thisStored);
            o != nullptr && &typeid (*o) == &typeid (juce::DynamicObject))
        {
            if (auto* member = dot->findMember (static_cast<juce::DynamicObject*> (o)->getProperties()))
            {
                auto* f = VarBytes::get().objectOfMember (*member);

                if (f != nullptr && &typeid (*f) == &typeid (FunctionObject) && argumentsArePure())
                {
                    auto* function = static_cast<FunctionObject*> (f);
                    auto& thread = ScriptCallThread::get();
                    const FunctionObject::Ptr hold (CallFrame::keepsAlive (thread, *function) ? nullptr : function);
                    const auto numArgs = juce::jmin (arguments.size(), (int) maxFunctionArguments);
                    const bool thisOutlivesCall = isCallersOwnThis (scope, thisFound);

                    // Forced inline: left to the compiler, the binding became a call of its own
                    // here, which cost a method call more than it saved.
                    return runCall (
                        thread, scope, *function, [&](PooledScopeObject & s) __attribute__ ((always_inline)) {
                            s.bindEvaluating (scope, arguments, numArgs, nullptr, thisStored, thisOutlivesCall, true);
                        });
                }

                // A native method of a plain object: "this" and the function are copied before
                // the arguments run (they may replace either), without a second look-up. A
                // stored "this" the running frame holds is handed on as its bytes, without the
                // copy's count up and down.
                if (const auto* method = VarBytes::get().methodOf (*member))
                {
                    const juce::var::NativeFunction native (*method);

                    if (!thisIsTemp &&
                        CallFrame::keepsAlive (ScriptCallThread::get(), *static_cast<juce::DynamicObject*> (o)))
                        return callNativeMethodOnHeld (scope, *this, native, thisStored);

                    const auto thisValue = thisIsTemp ? std::move (thisTemp.get()) : thisStored;
                    return callNativeMethod (scope, *this, native, thisValue);
                }
            }
        }

        // A text's or array's native class method, with arguments whose evaluation can change
        // nothing stored, reads the value where it is stored: those methods assign to no
        // variable. A stored array only under a name: a method may change an array holding it.
        if (const bool isText = VarBytes::get().textOf (thisStored) != nullptr;
            isText ||
            (visitor == nullptr && (thisIsTemp || dot->parent->leaf == Leaf::name) && asArray (thisStored) != nullptr))
        {
            // A text method changes no array either: its arguments may read array elements.
            // The class's own function is called where the class keeps it: class methods run
            // no script, so nothing can replace it while it runs.
            ArgumentElements elementsRead;
            const bool pure = argumentsArePure();
            const ArgumentElements* elements = pure ? nullptr : &elementsRead;

            if (pure || (isText && argumentsReadOnly (scope, *this, elementsRead)))
            {
                const auto kind = isText ? Scope::BuiltinClass::string : Scope::BuiltinClass::array;
                const auto* member = knownBuiltinMethod (scope, kind, dot->child, builtinHints);

                if (member == nullptr)
                    member = scope.findBuiltinMethod (kind, dot->child, builtinHints);

                if (member != nullptr)
                {
                    if (const auto* stored = VarBytes::get().methodOf (*member))
                    {
                        if (isText && arguments.size() == 1)
                            if (const auto form = builtins::StringClass::oneArgumentFormOf (*stored))
                                return callTextMethod (scope, *this, form, *VarBytes::get().textOf (thisStored),
                                                       elements);

                        return callBuiltinMethod (scope, *this, *stored, thisStored, isText, elements);
                    }

                    if (member->isMethod())
                        return callBuiltinMethod (scope, *this, member->getNativeFunction(), thisStored, isText,
                                                  elements);
                }
            }
        }

        const auto thisValue = thisIsTemp ? std::move (thisTemp.get()) : thisStored;
        auto* target = thisValue.getObject();

        // A plain object (the common case of native objects and script objects) is no API
        // class and has no prototype to consult when it holds the member itself: the casts a
        // call would make for the other kinds are skipped.
        if (target != nullptr && typeid (*target) == typeid (juce::DynamicObject))
        {
            if (auto* member = dot->findMember (static_cast<juce::DynamicObject*> (target)->getProperties()))
            {
                // A native method is taken as its function alone: a copy of the var would
                // allocate a new function object on every call.
                if (member->isMethod())
                    return callNativeMethod (scope, *this, member->getNativeFunction(), thisValue);

                const auto function = *member; // the call may replace the member

                if (!isScriptFunction (function))
                    if (auto* f = dynamic_cast<InlineFunction::Object*> (function.getObject()))
                        return functionEvalCallInline (scope, *this, *f);

                return invokeFunctionValue (scope, *this, function, thisValue, dot->child);
            }
        }

        // Texts and arrays (no objects, so no API class either) call their class's native
        // methods where they are stored: no identifier made, no var copy of the function.
        if (target == nullptr)
        {
            const bool isText = thisValue.isString();

            if (isText || asArray (thisValue) != nullptr)
            {
                if (!isText && visitor != nullptr)
                    return callArrayVisitor (scope, *this, thisValue, visitor);

                const auto kind = isText ? Scope::BuiltinClass::string : Scope::BuiltinClass::array;
                const auto* member = knownBuiltinMethod (scope, kind, dot->child, builtinHints);

                if (member == nullptr)
                    member = scope.findBuiltinMethod (kind, dot->child, builtinHints);

                if (member != nullptr && member->isMethod())
                    return callNativeMethod (scope, *this, member->getNativeFunction(), thisValue);

                return invokeFunctionValue (scope, *this, member != nullptr ? *member : juce::var(), thisValue,
                                            dot->child);
            }
        }

        if (auto* api = dynamic_cast<ApiClass*> (thisValue.getObject()))
        {
            // A script object held anywhere is called as one a constant holds, looked up anew.
            if (auto* object = dynamic_cast<ConstScriptingObject*> (api))
            {
                int slot = -1, numArgs = -1;
                object->findFunction (dot->child, slot, numArgs);
                return callConstObjectSlot (scope, *this, *object, slot, numArgs);
            }

            return callApiMethod (scope, *this, *api, dot->child);
        }

        if (auto* o = thisValue.getDynamicObject())
            if (auto* f = dynamic_cast<InlineFunction::Object*> (o->getProperty (dot->child).getObject()))
                return functionEvalCallInline (scope, *this, *f);

        if (visitor != nullptr && thisValue.isArray())
            return callArrayVisitor (scope, *this, thisValue, visitor);

        return invokeFunctionValue (scope, *this, scope.findFunctionCall (thisValue, dot->child), thisValue,
                                    dot->child);
    }

    // A name found where it is stored needs no spare var (building and destroying one are two
    // calls through the type table). Where it was found last in the innermost scope (a
    // callback handed in as a parameter) is tried inline, before the full look-up's call.
    juce::var* stored = nullptr;

    if (object->leaf == Leaf::name)
        stored = static_cast<UnqualifiedName&> (*object).findStorageHinted (scope);

    LazyVar temp;
    const auto& named = stored != nullptr ? *stored : object->getReference (scope, temp.get());
    auto* target = VarBytes::get().objectOf (named);

    // Script functions first: a cast that fails compares long type names. The function is
    // held while it runs (the call may replace what named it), from before its arguments run:
    // by the running frame where it can be, else by its count alone (a var copy costs four
    // calls through the type table).
    if (target != nullptr && scope.scope != nullptr && typeid (*target) == typeid (FunctionObject))
    {
        auto* function = static_cast<FunctionObject*> (target);
        auto& thread = ScriptCallThread::get();
        const FunctionObject::Ptr hold (CallFrame::keepsAlive (thread, *function) ? nullptr : function);
        const auto numArgs = juce::jmin (arguments.size(), (int) maxFunctionArguments);
        return runCall (thread, scope, *function,
                        [&] (PooledScopeObject& s) {
                            s.bindEvaluating<false, true> (scope, arguments, numArgs, scope.scope, noValue, false,
                                                           argumentsArePure());
                        });
    }

    return callNamedValue (scope, *this, named);
}

} // namespace vezu
