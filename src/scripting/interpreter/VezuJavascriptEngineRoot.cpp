// The root object: global functions and constants, per-thread call state, the execution
// deadline, running code in the global scope and the error texts.

#include "scripting/interpreter/InterpreterIds.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/text/ObjectWithJSONConverter.h"
#include "scripting/interpreter/DeclarationPrepass.h"
#include "scripting/interpreter/OptimizationPass.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/builtins/ObjectClass.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/engine/ReferenceCheck.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

namespace
{
// The global functions are captureless lambdas or plain function pointers, so this cast of the
// call's this object is how they reach the engine. It gives null when the function is called on
// something else, and exec and eval then do nothing and return undefined.
RootObject* getRootFromThis (const juce::var::NativeFunctionArgs& args)
{
    return dynamic_cast<RootObject*> (args.thisObject.getObject());
}

// Reading past numArguments would leave the argument array, so a missing argument becomes a void
// var. Callers can convert it directly: its toString() is empty, for example.
juce::var getArgument (const juce::var::NativeFunctionArgs& args, int index)
{
    return index < args.numArguments ? args.arguments[index] : juce::var();
}

// Tells the script object a constant holds where the code calls its methods or assigns its
// members through the dot (a broadcaster lists them as a source). Replaces nothing; run once the
// constants hold what the code gave them.
struct ConstObjectCallSiteReporter final : public OptimizationPass
{
    juce::String getPassName() const override { return {}; }

    // Looks at each child the pass is handed and returns null, so the tree stays as it was. With a
    // constant x, both x.setValue (1) and x.level = 1 are reported, under the names setValue and
    // level.
    Statement::Ptr getOptimizedStatement (Statement*, Statement* child) override
    {
        if (auto* call = dynamic_cast<RootObject::FunctionCall*> (child))
            report (dynamic_cast<RootObject::DotOperator*> (call->object.get()), call->location);
        else if (auto* assignment = dynamic_cast<RootObject::Assignment*> (child))
            report (dynamic_cast<RootObject::DotOperator*> (assignment->target.get()), assignment->location);

        return nullptr;
    }

    // Each step tolerates null from the one before, so callers pass their casts unchecked. Only a
    // dot directly on a constant counts: in x.a.b = 1 the parent of the outer dot is another dot,
    // and nothing is registered for that assignment.
    static void report (RootObject::DotOperator* dot, const RootObject::CodeLocation& location)
    {
        auto* constant = dot != nullptr ? dynamic_cast<RootObject::ConstReference*> (dot->parent.get()) : nullptr;
        auto* ns = constant != nullptr ? constant->ns.get() : nullptr;

        if (ns == nullptr || !juce::isPositiveAndBelow (constant->index, ns->constObjects.size()))
            return;

        // The index was range-checked above. A constant that holds a number or a string has no
        // object, so the cast below yields null and the constant is skipped.
        const auto* held = ns->constObjects.getVarPointerAt (constant->index);

        if (auto* object = dynamic_cast<ConstScriptingObject*> (held != nullptr ? held->getObject() : nullptr))
            object->registerCallSite (dot->child, location.externalFile, location.position);
    }
};

// The order of the tests matters: functions are recognised before the object test, since a script
// function is itself held as an object and would otherwise be called "object". Booleans count as
// "number", and the undefined value falls through to the last line.
juce::String getTypeName (const juce::var& v)
{
    if (v.isVoid())
        return "void";

    if (v.isString())
        return "string";

    if (v.isInt() || v.isInt64() || v.isBool() || v.isDouble())
        return "number";

    if (v.isMethod() || RootObject::FunctionObject::fromVar (v) != nullptr)
        return "function";

    if (v.isObject() || v.isArray())
        return "object";

    return "undefined";
}

} // namespace

//==============================================================================
RootObject::RootObject() : vezuSpecialData (std::make_unique<VezuSpecialData> (this))
{
    installGlobalFunctions();
}

RootObject::~RootObject() = default;

juce::var RootObject::typeofFunction (const juce::var::NativeFunctionArgs& args)
{
    return getTypeName (args.numArguments > 0 ? args.arguments[0] : juce::var());
}

// getProperties() is not const in juce::DynamicObject, hence the cast; the properties are only
// read here.
void RootObject::writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                              int maximumDecimalPlaces) const
{
    writeProperties (out, const_cast<RootObject*> (this)->getProperties(), indentLevel, allOnOneLine,
                     maximumDecimalPlaces);
}

void RootObject::installGlobalFunctions()
{
    // Passing false skips the declaration prepass in execute(), unlike eval, which runs it for any
    // text that isn't empty.
    setMethod ("exec",
               [] (const juce::var::NativeFunctionArgs& args) -> juce::var
               {
                   if (auto* r = getRootFromThis (args))
                       r->execute (getArgument (args, 0).toString(), false);

                   return juce::var::undefined();
               });

    setMethod ("eval",
               [] (const juce::var::NativeFunctionArgs& args) -> juce::var
               {
                   if (auto* r = getRootFromThis (args))
                       return r->evaluate (getArgument (args, 0).toString());

                   return juce::var::undefined();
               });

    setMethod ("trace",
               [] (const juce::var::NativeFunctionArgs& args) -> juce::var
               {
                   const auto value = getArgument (args, 0);

                   // The check comes before the conversion, so a value with an unwritable
                   // reference ends in a script error that names the reason and never reaches the
                   // JSON writer.
                   if (const auto reason = ReferenceCheckState::findUnwritableReference (value, "value");
                       reason.isNotEmpty())
                       throw juce::String ("the value cannot be written as JSON (" + reason + ")");

                   return ObjectWithJSONConverter::toJSONString (value, false, 15);
               });

    setMethod ("charToInt",
               [] (const juce::var::NativeFunctionArgs& args) -> juce::var
               {
                   // An empty or missing argument gives 0, because index 0 of an empty
                   // juce::String is its terminator.
                   const auto text = getArgument (args, 0).toString();
                   return (int) text[0];
               });

    setMethod ("parseInt",
               [] (const juce::var::NativeFunctionArgs& args) -> juce::var
               { return builtins::IntegerClass::parseInt (getArgument (args, 0)); });

    setMethod ("parseFloat",
               [] (const juce::var::NativeFunctionArgs& args) -> juce::var
               { return builtins::IntegerClass::parseFloat (getArgument (args, 0)); });

    setMethod ("typeof", &RootObject::typeofFunction);

    // Rectangle ([x, y, w, h]), Rectangle (w, h) or Rectangle (x, y, w, h); anything else is empty.
    setMethod ("Rectangle",
               [] (const juce::var::NativeFunctionArgs& args) -> juce::var
               {
                   juce::Rectangle<double> area;
                   // Does no bounds check of its own, so it may only be called in the branches
                   // below that have tested numArguments. Rectangle (30, 20) gives x 0, y 0, w 30,
                   // h 20, while three arguments match no branch and leave the area at zero.
                   auto number = [&args] (int i) { return (double) args.arguments[i]; };

                   if (args.numArguments == 1 && args.arguments[0].isArray() && args.arguments[0].size() == 4)
                       area = VarConversions::toRectangleFloat (args.arguments[0]).toDouble();
                   else if (args.numArguments == 2)
                       area = { 0.0, 0.0, number (0), number (1) };
                   else if (args.numArguments == 4)
                       area = { number (0), number (1), number (2), number (3) };

                   return juce::var (new ScriptingObjects::ScriptRectangle (area));
               });

    setProperty ("AsyncNotification", 912);
    setProperty ("AsyncHiPriorityNotification", 913);
    setProperty ("SyncNotification", 911);
}

//==============================================================================
void RootObject::execute (const juce::String& code, bool allowConstDeclarations)
{
    // Parser setup comes first: the prepass and the parse both work through this parser, so its
    // root data and namespace must be set before either runs.
    ScriptParser parser (code, {}, dynamic_cast<ScriptParser::IncludeContext*> (includeContext.get()));
    parser.rootData = vezuSpecialData.get();
    parser.currentNamespace = vezuSpecialData.get();

    if (allowConstDeclarations && code.isNotEmpty())
        DeclarationPrepass::preprocessCode (parser, code, {});

    auto block = parser.parseProgram();

    // Done after parsing and before the first statement runs, so the check is prepared by the time
    // the code starts to create references.
    if (enableCycleCheck)
        prepareReferenceCheck();

    // The root is passed both as the root and as the scope object, so the code runs directly in
    // the global scope. If a statement throws, the call site report and the optimisation passes
    // below are skipped.
    block->perform (Scope (nullptr, this, this), nullptr);

    // Has to follow perform(), since the constants get their values while the code runs. It covers
    // the new block first and then what the special data holds.
    ConstObjectCallSiteReporter callSites;
    callSites.executePass (block.get());
    vezuSpecialData->runOptimizationPass (callSites);

    if (!vezuSpecialData->optimizationPasses.isEmpty())
        vezuSpecialData->optimizationReport = vezuSpecialData->runOptimizationPasses();
}

// Parses one expression rather than a program and returns its value. Inside a function call it
// also sees that call's locals, if this thread has a local scope creator.
juce::var RootObject::evaluate (const juce::String& code)
{
    ScriptParser parser (code, {}, dynamic_cast<ScriptParser::IncludeContext*> (includeContext.get()));
    parser.rootData = vezuSpecialData.get();
    parser.currentNamespace = vezuSpecialData.get();

    if (code.isNotEmpty())
        DeclarationPrepass::preprocessCode (parser, code, {});

    // This takes a counted reference to the root, so the root must already be owned by another
    // counted pointer; otherwise releasing this one would delete it.
    juce::DynamicObject::Ptr scopeObject (this);

    if (auto* creator = getCurrentLocalScopeCreator())
    {
        scopeObject = creator->createLocalScope();

        // A root name hides a local of the same name.
        for (const auto& p : getProperties())
            scopeObject->setProperty (p.name, p.value);
    }

    auto e = parser.parseExpression();
    return e->getResult (Scope (nullptr, this, scopeObject));
}

//==============================================================================
juce::var RootObject::getCurrentThisObject() const
{
    return currentThisObject.get();
}

void RootObject::setCurrentThisObject (const juce::var& newThis)
{
    currentThisObject.get() = newThis;
}

RootObject::LocalScopeCreator* RootObject::getCurrentLocalScopeCreator() const
{
    // The first get() reaches the calling thread's entry, the second unwraps the pointer it holds.
    // The result may be null, which evaluate() takes as having no local scope.
    return currentLocalScopeCreator.get().get();
}

void RootObject::setCurrentLocalScopeCreator (LocalScopeCreator* creator)
{
    currentLocalScopeCreator.get() = creator;
}

//==============================================================================
void RootObject::checkTimeout (const CodeLocation& location) const
{
    if (hasTimedOut())
        throw Error::fromLocation (location, "Execution timeout");
}

// The depth is counted per thread, and only the step from 0 to 1 sets a deadline. A nested limit
// is therefore ignored: a 10 second limit opened inside a 2 second one leaves the 2 seconds in
// force.
RootObject::ExecutionLimit::ExecutionLimit (RootObject& r, double seconds)
    : root (r), outermost (r.executionDepth.get()++ == 0)
{
    if (!outermost)
        return;

    // A negative time is raised to 0, which makes the deadline the present moment.
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
        std::chrono::duration<double> (juce::jmax (0.0, seconds)));
    const auto d = (std::chrono::steady_clock::now() + limit).time_since_epoch().count();
    auto* const thisThread = juce::Thread::getCurrentThreadId();

    for (int i = 0; i < numDeadlineSlots; ++i)
    {
        // Reset on each turn, because a failed exchange writes the slot's present owner into it.
        void* expected = nullptr;

        if (root.deadlineSlots[i].owner.compare_exchange_strong (expected, thisThread, std::memory_order_acq_rel))
        {
            slot = i;
            root.deadlineSlots[i].deadline.store (d, std::memory_order_relaxed);
            // Stored one higher than the index so that 0 can mean no slot: slot 0 is kept as 1.
            root.currentDeadlineSlot.get() = i + 1;
            return;
        }
    }

    // Reached only when every slot has an owner. The member slot keeps its initial value, which
    // must be negative for the destructor to pick the matching branch.
    root.sharedDeadline.store (d, std::memory_order_relaxed);
}

RootObject::ExecutionLimit::~ExecutionLimit()
{
    --root.executionDepth.get();

    if (!outermost)
        return;

    if (slot >= 0)
    {
        // The owner is cleared last. Once it is null another thread may claim the slot, and a
        // later write of noDeadline would wipe out that thread's new limit.
        root.currentDeadlineSlot.get() = 0;
        root.deadlineSlots[slot].deadline.store (noDeadline, std::memory_order_relaxed);
        root.deadlineSlots[slot].owner.store (nullptr, std::memory_order_release);

        // An abort also expired the shared deadline; like the runs it ended, that ends here.
        auto expired = std::chrono::steady_clock::rep (0);
        // Exchanges only an exact 0, so a real deadline set by a run without a slot stays in
        // place.
        root.sharedDeadline.compare_exchange_strong (expired, noDeadline, std::memory_order_relaxed);
    }
    else
    {
        root.sharedDeadline.store (noDeadline, std::memory_order_relaxed);
    }
}

// Moves the deadline of every run in progress, not just the caller's. A deadline due in 300 ms and
// extended by 500 is due in 800.
void RootObject::extendDeadline (int milliseconds) noexcept
{
    const auto step =
        std::chrono::duration_cast<std::chrono::steady_clock::duration> (std::chrono::milliseconds (milliseconds))
            .count();

    auto move = [step] (std::atomic<std::chrono::steady_clock::rep>& deadline)
    {
        auto d = deadline.load (std::memory_order_relaxed);

        // A failed exchange reloads d, so the step is added to the latest value and noDeadline is
        // tested again. Without that test an idle slot would get a bogus deadline.
        while (d != noDeadline && !deadline.compare_exchange_weak (d, d + step, std::memory_order_relaxed))
        {
        }
    };

    for (auto& s : deadlineSlots)
        move (s.deadline);

    move (sharedDeadline);
}

void RootObject::expireDeadline() noexcept
{
    // Slots without an owner are left alone, so they still hold noDeadline for the next claim. The
    // shared deadline has no owner to test and is always written.
    for (auto& s : deadlineSlots)
        if (s.owner.load (std::memory_order_acquire) != nullptr)
            s.deadline.store (0, std::memory_order_relaxed);

    sharedDeadline.store (0, std::memory_order_relaxed);
}

//==============================================================================
juce::String RootObject::getErrorMessage (Error error, const juce::Identifier& callbackName)
{
    auto* callback = vezuSpecialData->findCallback (callbackName);

    if (!enableCallStack)
    {
        juce::String prefix;

        // The callback's name is put in front only if the error has no external location and
        // didn't arise in onInit.
        if (callback != nullptr && error.externalLocation.isEmpty() && callbackName != InterpreterIds::onInit)
        {
            error.externalLocation = callback->getDebugName();
            prefix = error.externalLocation + " - ";
        }

        return prefix + error.getLocationString() + ": " + error.errorMessage + " ";
    }

    juce::String text = error.errorMessage + " \n";
    auto current = error;
    bool callbackSeen = false;

    // juce::SpinLock is not re-entrant, so nothing called while this is held may take
    // callStackLock again.
    const juce::SpinLock::ScopedLockType sl (callStackLock);

    // Walks from the innermost frame outwards. Each line pairs a function with the place reached
    // inside it, then moves on to where it was called from. If f calls g and g fails, the lines
    // read g() with the error's location, then f() with the location of its call to g.
    for (auto it = callStack.rbegin(); it != callStack.rend(); ++it)
    {
        if (auto* c = vezuSpecialData->findCallback (it->functionName))
        {
            current.externalLocation = c->getDebugName();
            callbackSeen = true;
        }

        text << ":\t\t\t" << it->functionName.toString() << "() - " << current.getLocationString() << "\t\n";
        current = Error::fromLocation (it->callLocation, {});
    }

    // If no frame was a callback, the one passed in closes the trace with the last location
    // reached. With an empty stack this is the only line, and it carries the error's own location.
    if (!callbackSeen)
        text << ":\t\t\t" << callbackName.toString() << "() - " << current.toString() << "\n";

    // Emptied under the same lock, so these frames can't turn up in the trace of the next error.
    callStack.clear();
    return text;
}

} // namespace vezu
