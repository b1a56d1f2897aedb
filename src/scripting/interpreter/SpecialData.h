// Storage records the parser reads and fills: namespaces with their constants, registers and
// inline functions; callbacks; the include list; the registered API classes; the globals.

#pragma once

#include "scripting/interpreter/CodeLocation.h"
#include "runtime/scripting/ApiClass.h"
#include "scripting/completion/DebugInformationBase.h"

#include <atomic>
#include <cstdint>

namespace vezu
{

class OptimizationPass;

/** 32 register slots of one namespace; an empty name marks a free slot. Slots are claimed in
    index order and never released while the namespace lives. The parser binds register names to
    slot pointers, so a slot never moves. The slots have no locks: the MIDI callbacks of a script
    that is not deferred read and write them on the audio thread, which takes none.
    The register storage's own description names it RegisterStorage with addRegister; the
    interpreter's description of register variables calls it RegisterTable with store. The
    namespace's description lists the slots as its own registerValues, registerNames and
    registerLocks; the storage's names (values, names) hold, as it owns the slots. */
struct VezuJavascriptEngine::RootObject::RegisterStorage
{
    static constexpr int numSlots = 32;

    /** The slot with that name gets the value, else the first free slot takes both; with all
        slots taken by other names the value is dropped. */
    void addRegister (const juce::Identifier& name, const juce::var& value);

    /** Slot of the name, -1 when no slot holds it. */
    int getRegisterIndex (const juce::Identifier& name) const noexcept;

    /** The slot's name; the null identifier outside 0 ... 31. */
    juce::Identifier getRegisterId (int index) const noexcept;

    /** The slots before the first free one. */
    int getNumUsedRegisters() const noexcept;

    /** The slot's value; null outside 0 ... 31. */
    juce::var* getVarPointer (int index) noexcept;

    /** The slot's value; outside 0 ... 31 a void value that belongs to no slot. */
    juce::var* getVarPointerOrFallback (int index) noexcept;

    std::array<juce::var, numSlots> values;
    std::array<juce::Identifier, numSlots> names;
    juce::var fallback;
};

struct VezuJavascriptEngine::RootObject::JavascriptNamespace : public juce::ReferenceCountedObject,
                                                               public DebugableObject,
                                                               public CyclicReferenceCheckBase
{
    using Ptr = juce::ReferenceCountedObjectPtr<JavascriptNamespace>;

    struct SourceLocation
    {
        juce::String fileName;
        int charNumber = 0;
    };

    explicit JavascriptNamespace (const juce::Identifier& namespaceId);
    ~JavascriptNamespace() override;

    /** The inline function of that name declared here, or null. */
    InlineFunction::Object* getInlineFunction (const juce::Identifier& name) const;

    /** Index of the constant in constObjects, -1 when absent. */
    int getConstIndex (const juce::Identifier& name) const;

    // What the debugger shows: the used registers, then the inline functions, then the
    // constants, each named "id.name" and read on demand.
    juce::Identifier getObjectTypeName() const override;
    juce::String getDebugName() const override { return id.toString(); }
    juce::String getDebugDataType() const override { return "Namespace"; }
    int getNumChildElements() const override;
    DebugInformationBase::Ptr getChildElement (int index) override;

    /** Entries of one constant or register, read through a weak reference (void once this is
        gone); the location and comment are those the parser recorded. */
    DebugInformationBase::Ptr createConstantEntry (int index, const juce::String& namePrefix);

    /** The cyclic-reference check (ReferenceCheck.h): prepares the checked values of the used
        registers, the constants and the inline functions; collects the constants, the used
        registers and the inline functions' locals, each named "id.name". */
    void prepareReferenceCheck() override;
    bool collectReferences (ReferenceCheckState& state, const juce::Identifier& checkId) override;
    DebugInformationBase::Ptr createRegisterEntry (int index, const juce::String& namePrefix);

    /** Sets a constant as its declaration runs. Counts the write in constWrites, odd while it
        is under way: method calls that resolved a constant's object look again after any. */
    void writeConstant (const juce::Identifier& name, const juce::var& value);

    juce::Identifier id;
    juce::NamedValueSet constObjects;
    std::atomic<std::uint32_t> constWrites{ 0 };
    juce::NamedValueSet comments;
    RegisterStorage registers;
    juce::Array<SourceLocation> registerLocations;
    juce::Array<SourceLocation> constLocations;
    juce::ReferenceCountedArray<InlineFunction::Object> inlineFunctions;
    SourceLocation location;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JavascriptNamespace)
};

/** A named script callback ("onInit", "onControl", ...) with a fixed parameter count. Its
    parameter values and locals are written only by the thread that runs it. */
struct VezuJavascriptEngine::RootObject::Callback : public juce::DynamicObject,
                                                    public LocalScopeCreator,
                                                    public DebugableObjectBase
{
    using Ptr = juce::ReferenceCountedObjectPtr<Callback>;
    static constexpr int maxParameters = 4;

    Callback (const juce::Identifier& callbackName, int numParameters, double bufferTimeMs = 0.0);
    ~Callback() override;

    void setBody (std::unique_ptr<BlockStatement> newBody);
    BlockStatement* getBody() const noexcept { return statements.get(); }

    /** Installs a body; the callback counts as defined when it has at least one statement. */
    void setStatements (std::unique_ptr<BlockStatement> newBody);

    /** Runs the body in the global scope; the value of a return statement, else undefined. */
    juce::var perform (RootObject& rootObject);

    /** Every local keeps its name and becomes void; the first numArgs parameters become void, so
        that nothing of one run is seen by the next. The callback's own description calls this
        clearValues, the scripting glue's description cleanLocalProperties; the second name is
        kept, the one its callers have used since the two were told apart. */
    void cleanLocalProperties();

    void setParameterValue (int index, const juce::var& value);

    /** The storage of the parameter with that name, null when none has it. */
    juce::var* getParameterValuePointer (const juce::Identifier& name);

    int getNumArgs() const noexcept { return numArgs; }
    const juce::Identifier& getName() const noexcept { return callbackName; }
    bool isDefined() const noexcept { return hasCode; }

    juce::Identifier getObjectTypeName() const override;

    /** "onNoteOn()": the name the error texts put before a location. */
    juce::String getDebugName() const override { return callbackName.toString() + "()"; }
    juce::String getDebugDataType() const override { return "Callback"; }

    /** The last run's share of an audio block, as the debugger shows it ("0.00%"). */
    juce::String getDebugValue() const override;

    /** Parameters (name -> value), then locals. The callback's own description calls this
        createScope; it overrides the local-scope creator's operation, whose own description
        names it createLocalScope, and an override takes its base's name. */
    juce::DynamicObject::Ptr createLocalScope() override;

    /** {"args": parameters, "locals": locals}: what a breakpoint shows. */
    juce::DynamicObject::Ptr createDebugObject() const;

    /** Watch-table children: the parameters, then the locals, named "%PARENT%.name" and read
        on demand (void once the callback is gone). */
    int getNumChildElements() const override { return numArgs + localProperties.size(); }
    DebugInformationBase::Ptr getChildElement (int index) override;

    juce::Identifier callbackName;
    int numArgs = 0;
    juce::Identifier parameters[maxParameters];
    juce::var parameterValues[maxParameters];
    juce::NamedValueSet localProperties;
    bool hasCode = false;
    double bufferTime = 0.0; // milliseconds of one audio block when the engine was set up

    /** Milliseconds of the last run as the debugger shows it; runs are not timed (that would
        cost the audio thread two clock reads per callback), so it stays 0. */
    double lastExecutionTime = 0.0;

private:
    std::unique_ptr<BlockStatement> statements;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Callback)
};

struct VezuJavascriptEngine::RootObject::IncludeRecord
{
    IncludeRecord (const juce::String& path, const juce::String& reference) : filePath (path), referenceName (reference)
    {
    }

    /** A file on disk: its path is both file path and reference name. */
    explicit IncludeRecord (const juce::File& f) : IncludeRecord (f.getFullPathName(), f.getFullPathName()) {}

    juce::String filePath;
    juce::String referenceName;
    juce::Result result = juce::Result::ok();
    int flag = 1;
};

/** The root data of one engine; it is itself the root namespace (with an empty id). */
struct VezuJavascriptEngine::RootObject::VezuSpecialData : public JavascriptNamespace
{
    /** Kinds of declared names, in the order of their message words. */
    enum class StorageKind
    {
        undeclared = 0,
        localVariable,
        variable,
        registerVariable,
        constant,
        globalVariable
    };

    static juce::String getStorageWord (StorageKind kind);

    /** rootObject holds the root variables; it is not owned. */
    explicit VezuSpecialData (juce::DynamicObject* rootObject);
    ~VezuSpecialData() override;

    juce::Identifier getObjectTypeName() const override;

    /** The root namespace's part, then every named namespace's, in list order; the check's
        progress moves with the namespaces. */
    void prepareReferenceCheck() override;
    bool collectReferences (ReferenceCheckState& state, const juce::Identifier& checkId) override;

    /** Fails with "Identifier x is already defined as ..." when the name is also stored
        under a kind that conflicts with the declared one (var, reg, const and global conflict
        with each other; other declared kinds are never refused). Storages are searched in
        the order constants, registers, globals, root variables. */
    juce::Result checkIfExistsInOtherStorage (StorageKind declared, const juce::Identifier& name) const;

    /** The first callback of that name, else null. */
    Callback* findCallback (const juce::Identifier& name) const;

    /** Appends the names of the inline functions with that many parameters (-1: any number):
        the root's by plain name, then each namespace's as "namespace.function". */
    void collectInlineFunctionNames (int numParameters, juce::StringArray& names) const;

    /** "root" gives this root data, other names a namespace of the list, else null. */
    JavascriptNamespace* findNamespace (const juce::Identifier& name);

    /** Registers a class under its type name (a later class of the same name replaces it). */
    void addApiClass (ApiClass::Ptr apiClass);
    ApiClass* getApiClass (const juce::Identifier& name) const;

    juce::DynamicObject* root;
    juce::DynamicObject::Ptr globals;
    juce::ReferenceCountedArray<JavascriptNamespace> namespaces;
    juce::ReferenceCountedArray<Callback> callbacks;
    juce::OwnedArray<IncludeRecord> includedFiles;

    /** The parser keeps Console calls instead of dropping them (the command-line runner). */
    bool keepConsoleCalls = false;

    /** Rewrites of the syntax trees after each execute, in order; none by default. */
    juce::OwnedArray<OptimizationPass> optimizationPasses;

    /** What the last execute's passes replaced, "name: count" lines and the duration; empty
        when nothing was replaced. */
    juce::String optimizationReport;

    /** Applies the pass to every tree held here: inline function bodies and function
        constants of the root and each namespace, function values of the root, callback
        bodies. The number of replaced nodes. */
    int runOptimizationPass (OptimizationPass& pass);

    /** Every pass in order; the report (empty without passes or replacements). */
    juce::String runOptimizationPasses();

    //==============================================================================
    /** Lists what debugger views and completion show, in this order: constants (type 2),
        registers (0), API classes (6), "Globals" properties (4), root variables outside the
        hidden names (1 for native methods, 7 for values), namespaces (8), inline functions
        (3) and defined callbacks (5). Value entries read the current value through a weak
        reference, so they read void once this data is gone. Message or scripting thread. */
    void rebuildDebugInformation();
    void clearDebugInformation();

    /** Empties, in this order, the debug information, the API classes, the root namespace's
        inline functions and constants and the callbacks, and drops the globals reference: the
        engine's teardown, so that objects pointing back into the engine go while it is whole.
        Namespaces, registers and root variables stay. */
    void clear();

    int getNumDebugObjects() const;
    DebugInformationBase::Ptr getDebugInformation (int index) const;

    /** Root names the debug listing leaves out (the global functions and API objects). */
    static const juce::Array<juce::Identifier>& getHiddenRootNames();
    juce::Array<juce::Identifier> apiIds;
    juce::ReferenceCountedArray<ApiClass> apiClasses;

private:
    juce::CriticalSection debugLock;
    juce::ReferenceCountedArray<DebugInformationBase> debugInformation;
};

} // namespace vezu
