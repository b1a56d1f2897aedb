// The ZidiDoredo engine and its root object, as far as the front half of the interpreter
// needs them: every syntax-tree node, the tokenizer, the parser and the storage records are
// nested in RootObject and declared here, so each family can live in its own header.
//
// Design: source text -> ScriptTokenizer -> ScriptParser -> a tree of Statement nodes that
// own their children. Names are bound at parse time to the storage they live in (registers,
// constants, inline functions, API methods ...); only unbound names are looked up at run time.
// Evaluation hooks are virtual on Statement and Expression; the nodes that the parser builds
// override them where the language gives them meaning.

#pragma once

#include "scripting/api/core/ApiProviderBase.h"
#include "scripting/completion/DebugInformationBase.h"
#include "scripting/interpreter/VezuJavascriptPreprocessor.h"
#include "runtime/text/ObjectWithJSONConverter.h"
#include "runtime/updaters/LambdaBroadcaster.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <vector>

namespace vezu
{

class ApiClass;
class JavascriptProcessor;
class MainController;
struct ReferenceCheckState;

namespace builtins
{
struct BuiltinClasses;
class ArrayClass;
class StringClass;
class MathClass;
class ObjectClass;
class IntegerClass;
} // namespace builtins

namespace completion
{
class TokenProvider;
}

/** The script engine of one script processor: owns the root scope, runs code pieces and
    callbacks, and turns what goes wrong into located error texts. Built, used and destroyed on
    the thread that compiles its processor; callbacks run on the threads that own them.
    The definition follows the root object, below. */
class VezuJavascriptEngine : public ApiProviderBase
{
public:
    struct RootObject;

    // The completion provider lives with the other completion sources (completion/), and is
    // named here too, where the interpreter's description puts it.
    using TokenProvider = completion::TokenProvider;

    /** Objects that collect their references themselves instead of by the value walk of the
        cyclic-reference check (ReferenceCheck.h). */
    class CyclicReferenceCheckBase
    {
    public:
        virtual ~CyclicReferenceCheckBase() = default;

        /** Before the walk starts, on the thread that runs it. */
        virtual void prepareReferenceCheck() {}

        /** False when a cycle was found, the walk nested too deep or a stop was asked for. */
        virtual bool collectReferences (ReferenceCheckState& state, const juce::Identifier& id) = 0;
    };

    /** Thrown by a statement that sits on an active breakpoint; the processor keeps its
        breakpoints as such records too. */
    struct Breakpoint
    {
        struct Listener
        {
            virtual ~Listener() = default;

            /** Called on the thread that hit the breakpoint. */
            virtual void onBreakpointHit (int index) = 0;

            JUCE_DECLARE_WEAK_REFERENCEABLE (Listener)
        };

        int lineNumber = -1;
        int columnNumber = -1;
        int charIndex = -1;
        int index = -1; // 0-based position in the processor's list
        juce::String externalLocation;
        juce::DynamicObject::Ptr localScope; // what was visible where execution stopped

        /** Copies the local scope (without "this") into the root's properties, drops it and
            rebuilds the root's debug information. */
        void copyLocalsToRoot (RootObject& rootObject);
    };

    VezuJavascriptEngine();
    ~VezuJavascriptEngine() override;

    //==============================================================================
    /** Parses and runs a code piece in the global scope. With allowConstDeclarations the
        declaration pre-pass runs first (the processor passes true for "onInit" only). An
        empty callbackId stands for "onInit"; it names the piece in breakpoint texts. Fails
        with the error's bare message (the located text is getLastErrorText()), or with the
        breakpoint text. Runs under the compile limit. */
    juce::Result execute (const juce::String& code, bool allowConstDeclarations = false,
                          const juce::Identifier& callbackId = {});

    /** The value of one expression, in the scope of the callback or inline function running
        on the calling thread, else the global scope. Errors reach the caller. */
    juce::var evaluate (const juce::String& code);

    /** Runs a registered callback with the parameters set before; void for an index past the
        list or a callback without a body (result untouched then). Parameters and locals are
        void afterwards, whatever happened. */
    juce::var executeCallback (int callbackIndex, juce::Result* result);

    /** Whether the registered callback at that index has a body. */
    bool isCallbackDefined (int callbackIndex) const;

    /** Calls a script or inline function value from native code (timers, broadcasters, ...).
        The engine's own description names it so; the graphics' summary calls the form without
        a result callFunctionValue. */
    juce::var callExternalFunction (const juce::var& function, const juce::var::NativeFunctionArgs& args,
                                    juce::Result* result = nullptr);

    /** Calls an inline function value with as many values as it declares (the caller provides them). */
    juce::var callInlineFunction (const juce::var& function, const juce::var* arguments,
                                  juce::Result* result = nullptr);

    //==============================================================================
    void registerApiClass (ApiClass* apiClass);
    void registerCallbackName (const juce::Identifier& name, int numArgs, double bufferTimeMs);
    void setCallbackParameter (int callbackIndex, int parameterIndex, const juce::var& value);
    void registerGlobalStorage (juce::DynamicObject* globalObject);
    void registerNativeObject (const juce::Identifier& name, const juce::var& object);
    void setCallStackEnabled (bool shouldBeEnabled);

    /** Links the engine to the script processor that owns it: lock and defer statements reach
        the main controller's locks and dispatch through it. Unlinked, they do nothing. The
        first engine of a main controller fills its preprocessor slot; every engine takes the
        slot's preprocessor (none when the slot holds another type). */
    void setOwner (JavascriptProcessor* processor, MainController* mainController);

    /** The main controller's shared preprocessor; null while unlinked. */
    VezuJavascriptPreprocessor* getPreprocessor() const noexcept { return preprocessor.get(); }

    /** Console calls are dropped at parse time unless kept (the command-line runner keeps them). */
    void setKeepConsoleCalls (bool shouldKeep);

    RootObject* getRootObject() const noexcept;

    /** "Line L, column C" (or "file (L)" in an include) of the script's call of the native
        method running on the calling thread, so that a report it makes can say where it came
        from; empty outside such a call. */
    static juce::String getLocationOfRunningNativeCall();

    /** The same call as file name (empty for the main script) and character position; empty
        outside such a call. */
    static DebugableObjectBase::Location getDebugLocationOfRunningNativeCall();

    //==============================================================================
    /** Time limits. Compilation (execute) uses maximumExecutionTime; callbacks and calls from
        native code use the callback limit. A script that runs past its limit ends with the
        located error "Execution timeout" at the loop or call that notices it. The engine's
        description keeps the limits but checks them nowhere; they are checked, since an endless
        loop would otherwise hold its thread for good (the audio thread in a MIDI callback, and
        the host with it). */
    void setMaximumExecutionTime (double seconds) noexcept { maximumExecutionTime = seconds; }
    double getMaximumExecutionTime() const noexcept { return maximumExecutionTime; }
    // The interface components' summary calls this setExecutionTimeout; the engine's own description
    // keeps one maximumExecutionTime, split here in two as said above.
    void setCallbackTimeLimit (double seconds) noexcept { callbackTimeLimit = seconds; }
    double getCallbackTimeLimit() const noexcept { return callbackTimeLimit; }

    /** The compilation limit for the global setting "CompileTimeout": at least 2 seconds. */
    static double getCompileTimeLimit (double compileTimeoutSetting) noexcept;

    /** Moves the running deadline (any thread). */
    void extendTimeout (int milliseconds);

    /** Ends running code at its next loop or call check and tells the abort listeners. */
    void abortEverything();

    //==============================================================================
    void addBreakpointListener (Breakpoint::Listener* listener);

    /** onBreakpointHit on every listener still alive, in order. */
    void sendBreakpointMessage (int index);

    /** The debugger's and completion's view of the script's storage (see VezuSpecialData). */
    void rebuildDebugInformation();
    void clearDebugInformation();
    int getNumDebugObjects() const;
    DebugInformationBase::Ptr getDebugInformation (int index) const;

    /** "token: value" for a hover view, empty when the token evaluates to its own text or
        fails to evaluate. A breakpoint passes through. */
    juce::String getHoverString (const juce::String& token);

    /** The object a token names for the debugger: the object of the first debug entry whose
        object is called so; else what the token evaluates to (an array or string gives the
        entry of "Array" or "String", a debuggable object itself, a plain object a new wrapper
        handed over in createdWrapper); null for an empty token, a failed evaluation or any
        other value. */
    DebugableObjectBase* getDebugObject (const juce::String& token,
                                         std::unique_ptr<DebugableObjectBase>& createdWrapper);

    // What the development tools read (under their holder's debug lock) --------------------------
    int getNumEntries() override { return getNumDebugObjects(); }
    DebugInformationBase::Ptr getEntry (int index) override { return getDebugInformation (index); }

    /** 'R' register, 'C' constant, 'I' inline function, 'G' global, 'F' callback and external
        function, 'A' API class, 'N' namespace, 'V' anything else. The engine's description calls
        this getColourAndLetterForType; it overrides the development tools' provider operation,
        whose own description names it getTypeBadge, and an override takes its base's name. */
    void getTypeBadge (int type, juce::Colour& colour, char& letter) const override;

    /** getDebugObject above; a wrapper made for a plain object lives until the next lookup. */
    DebugableObjectBase* findDebugObject (const juce::String& token) override;

    /** getHoverString; empty when a breakpoint stops the evaluation. */
    juce::String getHoverText (const juce::String& token) override;

    /** An object that calls a script function of this engine (a weak callback holder's owner),
        for the debugger. */
    struct CallbackSource
    {
        juce::WeakReference<DebugableObjectBase> source;
        std::function<void (DebugInformationBase::Ptr)> notify;
    };

    /** Appends an entry; scripting or message thread, like the holders that add them. */
    void addCallbackSource (DebugableObjectBase* source, std::function<void (DebugInformationBase::Ptr)> notify);

    /** The entries whose source still exists, in order. */
    juce::Array<CallbackSource> getCallbackSources() const;

    /** The files the script included, in include order: the path of a file on disk, else the
        reference it was included by (an embedded script); callers pass n below the count. */
    int getNumIncludedFiles() const;
    juce::String getIncludedFile (int n) const;

    /** Empty when the file compiled. */
    juce::String getIncludedFileResult (int n) const;

    /** Sends true, synchronously on the aborting thread, when the engine is aborted or
        destroyed: whoever built something from this engine drops it. */
    LambdaBroadcaster<bool> abortBroadcaster;

    /** The located text ("Line L, column C: message " and so on) of the last failure of an
        entry point: execute reports the bare message, so runners that show where a piece of
        initialisation code failed read it here. */
    const juce::String& getLastErrorText() const noexcept { return lastErrorText; }

    bool isCompiling = false;

private:
    juce::var runGuarded (const juce::Identifier& callbackName, juce::Result* result,
                          const std::function<juce::var()>& body,
                          const std::function<void (Breakpoint&)>& prepareBreakpoint, bool bareErrorMessages = false);

    double maximumExecutionTime = 15.0;
    double callbackTimeLimit = 5.0;
    juce::ReferenceCountedObjectPtr<RootObject> root;
    std::unique_ptr<builtins::BuiltinClasses> builtinClasses;
    juce::String lastErrorText;
    juce::Array<juce::WeakReference<Breakpoint::Listener>> breakpointListeners;
    juce::CriticalSection debugWatcherLock;
    juce::Array<CallbackSource> debugWatchers;
    std::unique_ptr<DebugableObjectBase> lastLookupWrapper;
    VezuJavascriptPreprocessor::Ptr preprocessor;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VezuJavascriptEngine)
    JUCE_DECLARE_NON_COPYABLE (VezuJavascriptEngine)
};

/** Made on the stack around the work of a long-running API method (a file search, a
    look-and-feel call, a panel's paint routine): it records when the work began and holds the
    engine weakly, so it may outlive it. It reads no clock when it ends and moves no deadline;
    the limits that end a long script are the engine's (see setMaximumExecutionTime). */
struct EngineTimeoutGuard
{
    explicit EngineTimeoutGuard (VezuJavascriptEngine* e) noexcept
        : startTime (juce::Time::getMillisecondCounter()), engine (e)
    {
    }

    const juce::uint32 startTime;
    juce::WeakReference<VezuJavascriptEngine> engine;

    JUCE_DECLARE_NON_COPYABLE (EngineTimeoutGuard)
};

/** The root of one engine: its properties are the script's global variables. */
struct VezuJavascriptEngine::RootObject : public juce::DynamicObject,
                                          public ObjectWithJSONConverter,
                                          public CyclicReferenceCheckBase
{
    using Ptr = juce::ReferenceCountedObjectPtr<RootObject>;

    RootObject();
    ~RootObject() override;

    /** Its properties, as any dynamic object writes them, for the project's JSON writer; the
        framework's writer keeps its own form. */
    using juce::DynamicObject::writeAsJSON;
    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                      int maximumDecimalPlaces) const override;

    /** The cyclic-reference check: the root prepares nothing (the special data prepares the
        namespaces); it checks every root variable, then the special data as "rootNamespace". */
    void prepareReferenceCheck() override {}
    bool collectReferences (ReferenceCheckState& state, const juce::Identifier& id) override;

    // Locations, errors and scopes.
    struct CodeLocation;
    struct Error;
    struct NativeCallSite;
    struct Scope;

    // Storage records.
    struct RegisterStorage;
    struct JavascriptNamespace;
    struct Callback;
    struct IncludeRecord;
    struct VezuSpecialData;

    // Tree bases.
    struct Statement;
    struct Expression;
    struct BinaryOperatorBase;
    struct BinaryOperator;

    // Names, member access and assignment.
    struct UnqualifiedName;
    struct NameHints;
    struct ConstReference;
    struct ArraySubscript;
    struct DotOperator;
    struct Assignment;
    struct AppendTargetCache;
    struct SelfAssignment;
    struct PostAssignment;

    // Functions, calls and literals.
    struct FunctionObject;
    struct LiteralValue;
    struct ApiConstant;
    struct ExpressionList;
    struct ElementList;
    struct ArrayDeclaration;
    struct ObjectDeclaration;
    struct AnonymousFunctionWithCapture;
    struct FunctionCall;

    // Blocks, control flow and declarations.
    struct BlockStatement;
    struct IfStatement;
    struct SwitchStatement;
    struct CaseStatement;
    struct LoopStatement;
    struct ReturnStatement;
    struct BreakStatement;
    struct ContinueStatement;
    template <typename Base> struct Declaration;
    struct VarStatement;
    struct ConstVarStatement;
    struct GlobalVarStatement;
    struct LocalVarStatement;
    struct CallbackLocalStatement;

    // Operators.
    struct AdditionOp;
    struct SubtractionOp;
    struct MultiplyOp;
    struct DivideOp;
    struct ModuloOp;
    struct BitwiseAndOp;
    struct BitwiseOrOp;
    struct BitwiseXorOp;
    struct LeftShiftOp;
    struct RightShiftOp;
    struct RightShiftUnsignedOp;
    struct EqualsOp;
    struct NotEqualsOp;
    struct LessThanOp;
    struct LessThanOrEqualOp;
    struct GreaterThanOp;
    struct GreaterThanOrEqualOp;
    struct TypeEqualsOp;
    struct TypeNotEqualsOp;
    struct LogicalAndOp;
    struct LogicalOrOp;
    struct ConditionalOp;

    // Scoped block statements.
    struct ScopedBlockStatement;
    struct ScopedSetter;
    struct ScopedSuspender;
    struct ScopedBypasser;
    struct ScopedTracer;
    struct ScopedProfiler;
    struct ScopedCall;
    struct ScopedCounter;
    struct ScopedDumper;
    struct ScopedNoop;
    struct ScopedSampling;
    struct ScopedPrinter;
    struct ScopedLocker;
    struct ScopedBefore;
    struct ScopedAfter;

    // Inline functions, registers, references and API calls.
    struct InlineFunction
    {
        struct Object;
        struct FunctionCall;
        struct ParameterReference;
    };
    struct RegisterVarStatement;
    struct RegisterName;
    struct ApiCall;
    struct IsDefinedTest;
    struct GlobalReference;
    struct LocalReference;
    struct CallbackLocalReference;
    struct CallbackParameterReference;

    // The built-in classes live in builtins/, apart from the tree; the interpreter's description
    // nests them here, so they carry these names as well.
    using ArrayClass = builtins::ArrayClass;
    using StringClass = builtins::StringClass;
    using MathClass = builtins::MathClass;
    using ObjectClass = builtins::ObjectClass;
    using IntegerClass = builtins::IntegerClass;

    /** The root's "JSON" object, one per engine: "stringify" is the global "trace" function. */
    struct JSONClass final : public juce::DynamicObject
    {
        explicit JSONClass (juce::var::NativeFunction stringify) { setMethod ("stringify", std::move (stringify)); }
    };

    // Text to tree.
    struct ScriptTokenizer;
    struct ScriptParser;
    struct DeclarationPrepass;

    /** What a callback or inline function running on a thread offers to evaluate(): a new
        object holding its parameters and locals. The inline function's description names the
        operation createLocalScope, the function object's and the callback's createScope; the
        interface has no description of its own, and the name that says what it builds (the
        running call's locals) was chosen and stays. */
    struct LocalScopeCreator
    {
        virtual ~LocalScopeCreator() = default;
        virtual juce::DynamicObject::Ptr createLocalScope() = 0;

        JUCE_DECLARE_WEAK_REFERENCEABLE (LocalScopeCreator)
    };

    //==============================================================================
    /** Parses and runs code in the global scope; errors reach the caller. */
    void execute (const juce::String& code, bool allowConstDeclarations);

    /** The value of one expression (see VezuJavascriptEngine::evaluate); errors reach the caller. */
    juce::var evaluate (const juce::String& code);

    /** The global "typeof", which the typeof operator calls: the type name of argument 0
        ("void" without one). */
    static juce::var typeofFunction (const juce::var::NativeFunctionArgs& args);

    /** The text the user sees for an error raised in the named callback: "onControl() - Line
        4, column 9: M " (no prefix for "onInit" or an included file). */
    juce::String getErrorMessage (Error error, const juce::Identifier& callbackName);

    //==============================================================================
    /** The "this" that native code supplied to the script function running on the calling
        thread; read by a bare "this" that no scope defines. Per thread. */
    juce::var getCurrentThisObject() const;
    void setCurrentThisObject (const juce::var& newThis);

    /** The callback or inline function whose body runs on the calling thread (per thread). */
    LocalScopeCreator* getCurrentLocalScopeCreator() const;
    void setCurrentLocalScopeCreator (LocalScopeCreator* creator);

    //==============================================================================
    /** The execution deadline of the entry point running on the calling thread. Loops call
        this once per iteration and calls once per call: it throws the located error "Execution
        timeout" once the deadline has passed. Any thread; costs one clock read. Without it an
        endless loop would hang its thread for good: the audio thread for a MIDI callback, and
        with it the host. */
    void checkTimeout (const CodeLocation& location) const;

    /** True when the calling thread's deadline is set and has passed. Any thread, lock-free. */
    bool hasTimedOut() const noexcept
    {
        const auto d = getDeadlineOfThisThread().load (std::memory_order_relaxed);
        return d != noDeadline && std::chrono::steady_clock::now().time_since_epoch().count() > d;
    }

    /** Sets the deadline for the outermost entry point run on the calling thread and clears it
        when that run ends; nested runs keep the outer deadline. Each thread has its own
        deadline: the audio thread's callbacks and the scripting thread's share an engine. */
    struct ExecutionLimit
    {
        ExecutionLimit (RootObject& r, double seconds);
        ~ExecutionLimit();

        RootObject& root;
        bool outermost;
        int slot = -1;
    };

    /** Moves every running deadline by the milliseconds (negative moves it earlier). */
    void extendDeadline (int milliseconds) noexcept;

    /** Lets running code on every thread end at its next check. */
    void expireDeadline() noexcept;

    //==============================================================================
    struct CallStackEntry;

    /** Calls recorded for error texts (nothing records one yet); guarded by callStackLock. */
    std::vector<CallStackEntry> callStack;
    juce::SpinLock callStackLock;
    bool enableCallStack = false;
    bool enableCycleCheck = false;

    /** The engine this root belongs to; callable objects run through it. */
    VezuJavascriptEngine* ownerEngine = nullptr;

    /** The script processor that owns the engine and its main controller (null when unlinked). */
    JavascriptProcessor* ownerProcessor = nullptr;
    MainController* ownerMainController = nullptr;

    /** Where included embedded scripts come from; set by the engine's owner. */
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> includeContext;

    /** The engine's shared preprocessor (see VezuJavascriptEngine::setOwner). */
    VezuJavascriptPreprocessor::Ptr preprocessor;

    /** The namespaces, registers, constants, globals, callbacks, includes and API classes of
        this engine. It is itself the root namespace. */
    VezuSpecialData& getSpecialData() noexcept { return *vezuSpecialData; }

private:
    static constexpr std::chrono::steady_clock::rep noDeadline =
        std::numeric_limits<std::chrono::steady_clock::rep>::max();

    /** A deadline owned by one running thread; other threads only move or expire it. */
    struct DeadlineSlot
    {
        std::atomic<void*> owner{ nullptr };
        std::atomic<std::chrono::steady_clock::rep> deadline{ noDeadline };
    };

    static constexpr int numDeadlineSlots = 8;

    const std::atomic<std::chrono::steady_clock::rep>& getDeadlineOfThisThread() const noexcept
    {
        const auto index = currentDeadlineSlot.get();
        return index > 0 ? deadlineSlots[index - 1].deadline : sharedDeadline;
    }

    // Held through a pointer: its type is defined after the root, in its own header.
    std::unique_ptr<VezuSpecialData> vezuSpecialData;

    // Threads without a slot of their own (none running, or more runners than slots) use the
    // shared deadline.
    DeadlineSlot deadlineSlots[numDeadlineSlots];
    std::atomic<std::chrono::steady_clock::rep> sharedDeadline{ noDeadline };
    juce::ThreadLocalValue<int> currentDeadlineSlot; // slot index + 1, 0 for none
    juce::ThreadLocalValue<int> executionDepth;
    juce::ThreadLocalValue<juce::var> currentThisObject;
    juce::ThreadLocalValue<juce::WeakReference<LocalScopeCreator>> currentLocalScopeCreator;

    void installGlobalFunctions();

    JUCE_DECLARE_WEAK_REFERENCEABLE (RootObject)
};

} // namespace vezu
