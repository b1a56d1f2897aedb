// The engine: set-up, the entry points that run code, and how errors and breakpoints that
// reach them become results.

#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/builtins/BuiltinClasses.h"
#include "engine/CodeHandler.h"
#include "control/ModuleHost.h"
#include "scripting/interpreter/InterpreterIds.h"
#include "scripting/interpreter/NestedValues.h"
#include "scripting/interpreter/ScriptParser.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

namespace
{
// The evaluator provides these calls; until it does, such values are not called.
template <typename F, typename = void> struct HasInvoke : std::false_type
{
};

// Chosen when f.invoke (scope, args) compiles for an F; otherwise substitution fails silently and
// the false primary template stays. The argument types are spelled as const references because
// that is how invokeScriptFunction passes them.
template <typename F>
struct HasInvoke<F,
                 std::void_t<decltype (std::declval<F&>().invoke (
                     std::declval<const RootObject::Scope&>(), std::declval<const juce::var::NativeFunctionArgs&>()))>>
    : std::true_type
{
};

// Same test as HasInvoke, for the call form that takes a bare pointer and a count instead of a
// NativeFunctionArgs.
template <typename F, typename = void> struct HasCallWithArguments : std::false_type
{
};

// The 0 stands for the int count; only the type of the call is examined, and nothing runs.
template <typename F>
struct HasCallWithArguments<F, std::void_t<decltype (std::declval<F&>().callWithArguments (
                                   std::declval<const RootObject::Scope&>(), std::declval<const juce::var*>(), 0))>>
    : std::true_type
{
};

// Has to stay a template: if constexpr drops the branch not taken only when its condition depends
// on a template parameter. In a plain function both branches would have to compile for the given
// type.
template <typename F>
juce::var invokeScriptFunction (F& f, const RootObject::Scope& scope, const juce::var::NativeFunctionArgs& args)
{
    // The other branch yields a void value and reports no error, so a caller can't tell it from a
    // function that returned nothing.
    if constexpr (HasInvoke<F>::value)
        return f.invoke (scope, args);
    else
        return juce::ignoreUnused (f, scope, args), juce::var();
}

// Passes the values on as pointer and count, without building an argument object;
// callExternalFunction and callInlineFunction both end here for inline functions.
template <typename F>
juce::var callInline (F& f, const RootObject::Scope& scope, const juce::var* values, int numValues)
{
    if constexpr (HasCallWithArguments<F>::value)
        return f.callWithArguments (scope, values, numValues);
    else
        return juce::ignoreUnused (f, scope, values, numValues), juce::var();
}
} // namespace

//==============================================================================
VezuJavascriptEngine::VezuJavascriptEngine() : root (new RootObject())
{
    // A plain back pointer, not a counted one: the engine holds a counted reference to the root,
    // and a counted reference back would keep both alive for good.
    root->ownerEngine = this;

    // A failed String encrypt or decrypt (a wrong key, damaged text) gives the empty text and
    // says why on the owner's console, at the script's call. The class object may outlive the
    // engine (a script can keep it in the globals), hence the weak link.
    builtinClasses = std::make_unique<builtins::BuiltinClasses> (
        [engine = juce::WeakReference<VezuJavascriptEngine> (this)] (const juce::String& message)
        {
            // The weak link is tested first, since the root can only be reached through a living
            // engine. Without a linked main controller there is no console, and the message is
            // dropped.
            if (engine == nullptr || engine->root->ownerMainController == nullptr)
                return;

            const auto where = getLocationOfRunningNativeCall();
            hostOf (engine->root->ownerMainController)
                ->getConsoleHandler()
                .writeToConsole ((where.isEmpty() ? juce::String() : where + ": ") + message, CodeHandler::Error);
        });

    // Built-in classes, in their fixed order; Math is an API class, not a root property.
    root->setProperty (builtins::ObjectClass::getClassName(), builtinClasses->objectClass.get());
    root->setProperty (builtins::ArrayClass::getClassName(), builtinClasses->arrayClass.get());
    root->setProperty (builtins::StringClass::getClassName(), builtinClasses->stringClass.get());
    registerApiClass (builtinClasses->mathClass.get());

    // Reads "trace" at this moment, so the root must already have that property. JSON.stringify
    // keeps its own copy of the function, and replacing "trace" later does not change it.
    root->setProperty ("JSON", new RootObject::JSONClass (root->getProperty ("trace").getNativeFunction()));

    root->setProperty ("Integer", builtinClasses->integerClass.get());
}

// The order counts: dependents are told first, then stored values are let go while the root still
// exists, then the root itself is dropped, and the remaining members follow.
VezuJavascriptEngine::~VezuJavascriptEngine()
{
    // Comes first so that listeners of abortBroadcaster, which are called synchronously, can drop
    // what they built from this engine while its root and data are still there.
    abortEverything();

    // A reference into the root, which owns this data; it must not be used once the root is
    // released below.
    auto& data = root->getSpecialData();
    data.clearDebugInformation();

    // Deep structures the script kept are let go in a loop, not one destructor per level.
    NestedValues::releaseValues (root->getProperties());
    NestedValues::releaseValues (data.constObjects);

    for (auto& v : data.registers.values)
        NestedValues::release (v);

    // The special data is the root namespace and was handled above; the script's own namespaces
    // hold constants and registers of their own and need the same treatment.
    for (auto* ns : data.namespaces)
    {
        NestedValues::releaseValues (ns->constObjects);

        for (auto& v : ns->registers.values)
            NestedValues::release (v);
    }

    // Runs after the loops above, so that the deep values have already been taken apart when their
    // containers are emptied.
    data.clear();

    root = nullptr;
    builtinClasses.reset();
    breakpointListeners.clear();
    // From here on weak references to the engine read null. The console callback given to the
    // built-in classes depends on this when a script value keeps the String class alive.
    masterReference.clear();
    lastLookupWrapper.reset();
    preprocessor = nullptr;
}

RootObject* VezuJavascriptEngine::getRootObject() const noexcept
{
    return root.get();
}

// Raises small settings to the floor and leaves larger ones alone: 0.5 gives 2.0 and 10 gives
// 10.0. A setting of zero therefore can't end each compilation at once.
double VezuJavascriptEngine::getCompileTimeLimit (double compileTimeoutSetting) noexcept
{
    return juce::jmax (2.0, compileTimeoutSetting);
}

//==============================================================================
void VezuJavascriptEngine::registerApiClass (ApiClass* apiClass)
{
    if (apiClass == nullptr)
        return;

    // The class is added even when some of its names were dropped; the report below concerns only
    // those names and needs a linked main controller.
    root->getSpecialData().addApiClass (apiClass);

    // A class that declared too few slots loses names: say which, so that none goes unseen.
    if (root->ownerMainController != nullptr)
        for (const auto& name : apiClass->getDroppedRegistrations())
            hostOf (root->ownerMainController)
                ->getConsoleHandler()
                .writeToConsole ("API registration dropped: " + name, CodeHandler::Error);
}

void VezuJavascriptEngine::addCallbackSource (DebugableObjectBase* source,
                                              std::function<void (DebugInformationBase::Ptr)> notify)
{
    const juce::ScopedLock sl (debugWatcherLock);
    debugWatchers.add ({ source, std::move (notify) });
}

// Returns copies, so callers can run the notify functions after the lock is released, and a notify
// that adds a source does not change the array being walked. Entries whose source is gone are left
// out of the copy but stay in the stored list.
juce::Array<VezuJavascriptEngine::CallbackSource> VezuJavascriptEngine::getCallbackSources() const
{
    const juce::ScopedLock sl (debugWatcherLock);
    juce::Array<CallbackSource> live;

    for (const auto& c : debugWatchers)
        if (c.source != nullptr)
            live.add (c);

    return live;
}

void VezuJavascriptEngine::registerCallbackName (const juce::Identifier& name, int numArgs, double bufferTimeMs)
{
    // Callbacks are addressed by their position in this list, so the order of registration fixes
    // the index that setCallbackParameter, isCallbackDefined and executeCallback expect.
    root->getSpecialData().callbacks.add (new RootObject::Callback (name, numArgs, bufferTimeMs));
}

void VezuJavascriptEngine::setCallbackParameter (int callbackIndex, int parameterIndex, const juce::var& value)
{
    // The list gives null for an index outside its range, so a parameter for an unknown callback
    // is ignored.
    if (auto* c = root->getSpecialData().callbacks[callbackIndex].get())
        c->setParameterValue (parameterIndex, value);
}

void VezuJavascriptEngine::registerGlobalStorage (juce::DynamicObject* globalObject)
{
    // The same object is stored twice, as a root property under the name "Globals" and in the
    // special data. Both have to be set together, or the two would refer to different storage.
    root->setProperty ("Globals", juce::var (globalObject));
    root->getSpecialData().globals = globalObject;
}

void VezuJavascriptEngine::registerNativeObject (const juce::Identifier& name, const juce::var& object)
{
    root->setProperty (name, object);
}

void VezuJavascriptEngine::setCallStackEnabled (bool shouldBeEnabled)
{
    root->enableCallStack = shouldBeEnabled;
}
// Set this before the code is parsed: the choice to drop or keep a console call is made by the
// parser, and code already parsed is not affected.
void VezuJavascriptEngine::setKeepConsoleCalls (bool shouldKeep)
{
    root->getSpecialData().keepConsoleCalls = shouldKeep;
}

namespace
{
// Includes of a module's script read the project's embedded script files.
struct EmbeddedScriptIncludes final : public RootObject::ScriptParser::IncludeContext
{
    explicit EmbeddedScriptIncludes (ModuleHost& h) : host (h) {}

    juce::String getEmbeddedScriptText (const juce::String& name) override
    {
        return host.getEmbeddedScriptContent (name);
    }

    // Held by reference, so the host must outlive the root that keeps this context.
    ModuleHost& host;
};
} // namespace

// The two owner links are overwritten on each call, while the include context and the preprocessor
// are set up once, by the first call that finds them empty and has a main controller. Passing null
// clears the links but keeps those two.
void VezuJavascriptEngine::setOwner (JavascriptProcessor* processor, MainController* mainController)
{
    root->ownerProcessor = processor;
    root->ownerMainController = mainController;

    if (mainController != nullptr && root->includeContext == nullptr)
        root->includeContext = new EmbeddedScriptIncludes (*hostOf (mainController));

    if (mainController != nullptr && preprocessor == nullptr)
    {
        auto slot = hostOf (mainController)->obtainScriptPreprocessor ([] { return new VezuJavascriptPreprocessor(); });
        // The cast gives null when the slot holds another type. The root then gets null as well,
        // and a later call tries again because the member is still empty.
        preprocessor = dynamic_cast<VezuJavascriptPreprocessor*> (slot.get());
        root->preprocessor = preprocessor;
    }
}

void VezuJavascriptEngine::extendTimeout (int milliseconds)
{
    root->extendDeadline (milliseconds);
}

void VezuJavascriptEngine::abortEverything()
{
    abortBroadcaster.sendMessage (juce::sendNotificationSync, true);

    if (root != nullptr)
        root->expireDeadline();
}

void VezuJavascriptEngine::rebuildDebugInformation()
{
    // Must precede the loop below, which compares watchers with the rebuilt entries and takes its
    // count from them.
    root->getSpecialData().rebuildDebugInformation();

    // Each watcher is handed the first new entry that shows its object.
    const auto numEntries = getNumDebugObjects();

    for (const auto& watcher : getCallbackSources())
    {
        for (int i = 0; i < numEntries; ++i)
        {
            // Matches by object address, not by name, so two objects with the same name are not
            // confused.
            if (auto entry = getDebugInformation (i); entry != nullptr && entry->getObject() == watcher.source.get())
            {
                if (watcher.notify)
                    watcher.notify (entry);

                break;
            }
        }
    }
}
void VezuJavascriptEngine::clearDebugInformation()
{
    root->getSpecialData().clearDebugInformation();
}

int VezuJavascriptEngine::getNumIncludedFiles() const
{
    return root->getSpecialData().includedFiles.size();
}

juce::String VezuJavascriptEngine::getIncludedFile (int n) const
{
    if (auto* r = root->getSpecialData().includedFiles[n])
        return r->filePath.isNotEmpty() ? r->filePath : r->referenceName;

    return {};
}

juce::String VezuJavascriptEngine::getIncludedFileResult (int n) const
{
    // An index outside the list also gives the empty text, the same answer as for a file that
    // compiled, so compare n with getNumIncludedFiles first.
    if (auto* r = root->getSpecialData().includedFiles[n])
        return r->result.getErrorMessage();

    return {};
}

int VezuJavascriptEngine::getNumDebugObjects() const
{
    return root->getSpecialData().getNumDebugObjects();
}

DebugInformationBase::Ptr VezuJavascriptEngine::getDebugInformation (int index) const
{
    return root->getSpecialData().getDebugInformation (index);
}

juce::String VezuJavascriptEngine::getHoverString (const juce::String& token)
{
    juce::String valueText;

    // The token is run as an expression, so hovering over a call performs that call. Built-in
    // methods throw plain strings and the interpreter throws Error, hence two handlers with the
    // same outcome.
    try
    {
        valueText = evaluate (token).toString();
    }
    catch (const juce::String&)
    {
        return {};
    }
    catch (const RootObject::Error&)
    {
        return {};
    }

    // A variable x holding 3 gives "x: 3", while the literal 5 evaluates to its own text and gives
    // nothing, as "5: 5" would tell the user nothing.
    return valueText != token ? token + ": " + valueText : juce::String();
}

DebugableObjectBase* VezuJavascriptEngine::getDebugObject (const juce::String& token,
                                                           std::unique_ptr<DebugableObjectBase>& createdWrapper)
{
    if (token.isEmpty())
        return nullptr;

    // The base class is named explicitly to bypass the override in this class. That override calls
    // getDebugObject, so an ordinary call would recurse without end.
    const auto findByName = [this] (const juce::String& name) { return ApiProviderBase::findDebugObject (name); };

    if (auto* o = findByName (token))
        return o;

    juce::var value;

    // Unlike getHoverString this also swallows a Breakpoint, so a lookup by the debugger can't
    // itself stop at one.
    try
    {
        value = evaluate (token);
    }
    catch (...)
    {
        return nullptr;
    }

    if (value.isArray())
        return findByName ("Array");

    if (value.isString())
        return findByName ("String");

    // Tried before the plain object case, since a debuggable object may be a dynamic object too
    // and should be returned itself, not wrapped.
    if (auto* d = dynamic_cast<DebugableObjectBase*> (value.getObject()))
        return d;

    if (auto* plain = value.getDynamicObject())
    {
        // The caller's pointer owns the wrapper; the returned raw pointer is valid only as long as
        // createdWrapper keeps it.
        createdWrapper = std::make_unique<DynamicDebugableObjectWrapper> (plain, token, juce::Identifier (token));
        return createdWrapper.get();
    }

    return nullptr;
}

void VezuJavascriptEngine::getTypeBadge (int type, juce::Colour& colour, char& letter) const
{
    struct Badge
    {
        char letter;
        juce::Colour colour;
    };

    const auto badge = [type]() -> Badge
    {
        switch (type)
        {
        case 0:
            return { 'R', juce::Colours::red };
        case 2:
            return { 'C', juce::Colours::yellow };
        case 3:
            return { 'I', juce::Colours::blue };
        case 4:
            return { 'G', juce::Colours::green };
        case 5:
        case 7:
            return { 'F', juce::Colours::purple };
        case 6:
            return { 'A', juce::Colours::orange };
        case 8:
            return { 'N', juce::Colours::pink };
        default:
            return { 'V', juce::Colours::cyan };
        }
    }();

    letter = badge.letter;
    // Evens out the brightness of the badges and makes them 60% opaque (0x99 is 153 of 255). The
    // cast selects the 8-bit overload of withAlpha; a plain int would be ambiguous between that
    // one and the float one.
    colour = badge.colour.withBrightness (0.8f).withAlpha ((juce::uint8) 0x99);
}

DebugableObjectBase* VezuJavascriptEngine::findDebugObject (const juce::String& token)
{
    std::unique_ptr<DebugableObjectBase> wrapper;
    auto* found = getDebugObject (token, wrapper);

    // Replaced only when this lookup made a new wrapper. A lookup that finds an existing object
    // leaves the former wrapper, and pointers to it, intact.
    if (wrapper != nullptr)
        lastLookupWrapper = std::move (wrapper);

    return found;
}

juce::String VezuJavascriptEngine::getHoverText (const juce::String& token)
{
    try
    {
        return getHoverString (token);
    }
    catch (const Breakpoint&)
    {
        return {};
    }
}

void VezuJavascriptEngine::addBreakpointListener (Breakpoint::Listener* listener)
{
    // A listener added twice is told once. The list holds weak references, so a listener may be
    // destroyed without being removed.
    breakpointListeners.addIfNotAlreadyThere (listener);
}

void VezuJavascriptEngine::sendBreakpointMessage (int index)
{
    for (auto& l : breakpointListeners)
        if (auto* listener = l.get())
            listener->onBreakpointHit (index);
}

//==============================================================================
juce::var VezuJavascriptEngine::runGuarded (const juce::Identifier& callbackName, juce::Result* result,
                                            const std::function<juce::var()>& body,
                                            const std::function<void (Breakpoint&)>& prepareBreakpoint,
                                            bool bareErrorMessages)
{
    // The result is optional, but lastErrorText is set on each failure, so the reason can be read
    // even when the caller passed no result.
    auto fail = [result] (const juce::String& text)
    {
        if (result != nullptr)
            *result = juce::Result::fail (text);
    };

    // The single place where script failures become results. The body's own stack objects, such as
    // its ExecutionLimit, are destroyed before a handler runs, so handling a failure is not
    // counted against the script's time. Exceptions of other types pass through to the caller.
    try
    {
        return body();
    }
    catch (const juce::String& s)
    {
        // Result::fail replaces an empty message with the same "Unknown Error", so both texts
        // agree.
        lastErrorText = s.isEmpty() ? juce::String ("Unknown Error") : s;
        fail (s);
    }
    catch (const RootObject::Error& e)
    {
        lastErrorText = root->getErrorMessage (e, callbackName);
        fail (bareErrorMessages ? e.errorMessage : lastErrorText);
    }
    catch (Breakpoint& b)
    {
        // Without a preparation (the execute path) a breakpoint without locals changes nothing.
        if (prepareBreakpoint)
        {
            // Runs before the copy because it may supply the local scope that the copy reads.
            prepareBreakpoint (b);
            b.copyLocalsToRoot (*root);
        }
        else if (b.localScope != nullptr)
        {
            b.copyLocalsToRoot (*root);
        }

        // Sent after the locals reached the root, so that a listener which inspects the root finds
        // them there.
        sendBreakpointMessage (b.index);
        lastErrorText = root->getErrorMessage (RootObject::Error::fromBreakpoint (b), callbackName);
        fail (lastErrorText);
    }

    return {};
}

juce::Result VezuJavascriptEngine::execute (const juce::String& code, bool allowConstDeclarations,
                                            const juce::Identifier& callbackId)
{
    const auto name = callbackId.isNull() ? InterpreterIds::onInit : callbackId;
    auto result = juce::Result::ok();
    // Cleared here so that text left from an earlier run is not taken for a failure of this one.
    // The callback entry points do not clear it; after those, go by their result.
    lastErrorText = {};

    runGuarded (
        name, &result,
        [&]
        {
            const RootObject::ExecutionLimit limit (*root, maximumExecutionTime);
            root->execute (code, allowConstDeclarations);
            return juce::var();
        },
        {}, true);

    return result;
}

juce::var VezuJavascriptEngine::evaluate (const juce::String& code)
{
    return root->evaluate (code);
}

bool VezuJavascriptEngine::isCallbackDefined (int callbackIndex) const
{
    auto* c = root->getSpecialData().callbacks.getObjectPointer (callbackIndex);
    return c != nullptr && c->isDefined();
}

juce::var VezuJavascriptEngine::executeCallback (int callbackIndex, juce::Result* result)
{
    auto* c = root->getSpecialData().callbacks[callbackIndex].get();

    if (c == nullptr)
        return {};

    // Keeps the callback alive until the end of this method, even if the list lets go of it while
    // its body runs.
    RootObject::Callback::Ptr callback (c);

    if (!callback->isDefined())
    {
        // Values set through setCallbackParameter are dropped here too, so that an unused callback
        // does not hold on to the objects passed to it.
        callback->cleanLocalProperties();
        return {};
    }

    auto value = runGuarded (
        callback->getName(), result,
        [&]
        {
            const RootObject::ExecutionLimit limit (*root, callbackTimeLimit);
            auto* previousCreator = root->getCurrentLocalScopeCreator();
            root->setCurrentLocalScopeCreator (callback.get());
            // Restores the outer creator on a throw as well. Callbacks can nest on one thread, and
            // evaluate would otherwise look for names in a callback that has ended.
            const juce::ScopeGuard restoreCreator{ [&] { root->setCurrentLocalScopeCreator (previousCreator); } };

            auto v = callback->perform (*root);

            if (result != nullptr)
                *result = juce::Result::ok();

            return v;
        },
        [&] (Breakpoint& b)
        {
            // Fills in the locals only when the breakpoint brought none, so a more precise scope
            // from a nested function is kept.
            if (b.localScope == nullptr)
                b.localScope = callback->createDebugObject();
        });

    // Has to follow runGuarded: the breakpoint preparation above still reads the parameters and
    // locals to build its debug object.
    callback->cleanLocalProperties();
    return value;
}

juce::var VezuJavascriptEngine::callExternalFunction (const juce::var& function,
                                                      const juce::var::NativeFunctionArgs& args, juce::Result* result)
{
    static const juce::Identifier functionId ("function");

    if (result != nullptr)
        *result = juce::Result::ok();

    // Two pointers fit the std::function's own storage: a call from the audio thread (an
    // inline function a realtime broadcaster calls) allocates nothing here.
    const std::pair<const juce::var*, const juce::var::NativeFunctionArgs*> call (&function, &args);

    return runGuarded (
        functionId, result,
        [this, &call]() -> juce::var
        {
            const auto& function = *call.first;
            const auto& args = *call.second;
            const RootObject::ExecutionLimit limit (*root, callbackTimeLimit);
            const RootObject::Scope scope (nullptr, root, root.get());

            if (auto* f = RootObject::FunctionObject::fromVar (function))
            {
                // The script may overwrite the variable that holds this function while it runs;
                // the extra reference keeps the function alive until the call returns.
                RootObject::FunctionObject::Ptr keepAlive (f);
                return invokeScriptFunction (*f, scope, args);
            }

            if (auto* f = dynamic_cast<RootObject::InlineFunction::Object*> (function.getObject()))
            {
                RootObject::InlineFunction::Object::Ptr keepAlive (f);
                // A void or undefined "this" counts as not supplied, and the thread's current one
                // then stays in force for the call.
                const auto hasThis = !(args.thisObject.isVoid() || args.thisObject.isUndefined());
                const auto previous = root->getCurrentThisObject();

                if (hasThis)
                    root->setCurrentThisObject (args.thisObject);

                const juce::ScopeGuard restore{ [&]
                                                {
                                                    if (!(previous.isVoid() || previous.isUndefined()))
                                                        root->setCurrentThisObject (previous);
                                                } };

                return callInline (*f, scope, args.arguments, args.numArguments);
            }

            // A value that is neither kind of function yields void and leaves the result ok,
            // whereas callInlineFunction reports a failure for it.
            return {};
        },
        [] (Breakpoint&) {});
}

juce::var VezuJavascriptEngine::callInlineFunction (const juce::var& function, const juce::var* arguments,
                                                    juce::Result* result)
{
    auto* f = dynamic_cast<RootObject::InlineFunction::Object*> (function.getObject());

    if (f == nullptr)
    {
        if (result != nullptr)
            *result = juce::Result::fail ("No valid function");

        return {};
    }

    // Needed beyond the call itself, as the breakpoint preparation below reads the function's
    // locals after the body has been left.
    RootObject::InlineFunction::Object::Ptr keepAlive (f);

    if (result != nullptr)
        *result = juce::Result::ok();

    return runGuarded (
        f->name, result,
        [&]
        {
            const RootObject::ExecutionLimit limit (*root, callbackTimeLimit);
            const RootObject::Scope scope (nullptr, root, root.get());
            // The count comes from the function, not from the caller: with three declared
            // parameters, three values are expected at the pointer, and a shorter array would be
            // read past its end.
            return callInline (*f, scope, arguments, f->getNumParameters());
        },
        [&] (Breakpoint& b)
        {
            if (b.localScope == nullptr)
            {
                b.localScope = new juce::DynamicObject();

                // Copies the calling thread's locals into a fresh object, so the debugger's view
                // does not change when the function runs again.
                for (const auto& p : f->getThreadState().locals)
                    b.localScope->setProperty (p.name, p.value);
            }
        });
}

} // namespace vezu
