// Native API objects that scripts reach by a registered name (Class.method(...), Class.CONSTANT).
// Methods live in six per-arity tables of 64 slots, so the parser binds a call site to a slot
// once and a run calls it with no name lookup. The tables are filled in the constructor and only
// read afterwards, from any thread, without a lock.

#pragma once

#include "runtime/scripting/DebugableObjectBase.h"

#include <array>

namespace vezu
{

class ApiClass : public juce::ReferenceCountedObject, public DebugableObjectBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ApiClass>;

    static constexpr int numSlots = 64;
    static constexpr int maxArguments = 5;

    using Call0 = juce::var (*) (ApiClass*);
    using Call1 = juce::var (*) (ApiClass*, const juce::var&);
    using Call2 = juce::var (*) (ApiClass*, const juce::var&, const juce::var&);
    using Call3 = juce::var (*) (ApiClass*, const juce::var&, const juce::var&, const juce::var&);
    using Call4 = juce::var (*) (ApiClass*, const juce::var&, const juce::var&, const juce::var&, const juce::var&);
    using Call5 = juce::var (*) (ApiClass*, const juce::var&, const juce::var&, const juce::var&, const juce::var&,
                                 const juce::var&);

    /** The object a registered call receives, as the class that registered the call. */
    template <class Derived> static Derived& as (ApiClass* c) { return *static_cast<Derived*> (c); }

    /** numConstants is the number of constants the class declares; more are not kept. */
    explicit ApiClass (int numConstants);
    ~ApiClass() override;

    /** A constant beyond the declared count is dropped (an assertion in debug builds, and the
        name in getDroppedRegistrations). */
    void addConstant (const juce::String& name, const juce::var& value);

    /** Whether any thread may call the methods (the console); false by default. */
    virtual bool allowsCallsFromAnyThread() const noexcept { return false; }

    // Each registers a method in the first free slot of its arity's table. With the table full
    // the method is dropped (as addConstant drops).
    void addFunction0 (const juce::Identifier& name, Call0 f);
    void addFunction1 (const juce::Identifier& name, Call1 f);
    void addFunction2 (const juce::Identifier& name, Call2 f);
    void addFunction3 (const juce::Identifier& name, Call3 f);
    void addFunction4 (const juce::Identifier& name, Call4 f);
    void addFunction5 (const juce::Identifier& name, Call5 f);

    /** Scans slot 0 to 63 and, per slot, the argument counts 0 to 5: the first match wins.
        Gives false (and -1 in both outputs) when no method has that name. */
    bool findFunction (const juce::Identifier& name, int& slotIndex, int& numArguments) const noexcept;

    /** The method name in a table slot; the null identifier for an empty slot. */
    juce::Identifier getFunctionName (int numArguments, int slotIndex) const noexcept;

    /** Calls the method that findFunction gave; an index outside 0 ... 63, a count outside 0 ... 5
        or an empty slot calls nothing and gives void. A native method may throw a juce::String. */
    juce::var callFunction (int slotIndex, const juce::var* arguments, int numArguments);

    int getNumConstants() const noexcept { return constants.size(); }
    int getNumDeclaredConstants() const noexcept { return numDeclaredConstants; }

    /** "Type.name" of every method or constant the tables could not take, for the console. */
    const juce::StringArray& getDroppedRegistrations() const noexcept { return droppedRegistrations; }

    /** Every method name, sorted by code point (upper case before lower case). */
    void collectFunctionNames (juce::Array<juce::Identifier>& names) const override;

    /** Every constant name, in table order. */
    void collectConstantNames (juce::Array<juce::Identifier>& names) const override;

    /** The constant's value (the debugger's child value). */
    juce::var getChildValue (int index) const override { return getConstantValue (index); }
    juce::Identifier getConstantName (int index) const noexcept;

    /** Index of the constant with that name, -1 when absent. */
    int getConstantIndex (const juce::Identifier& name) const noexcept;

    /** The constant's value, undefined past the end. */
    juce::var getConstantValue (int index) const noexcept;

    /** Methods whose result depends only on their arguments (used by constant folding). */
    juce::Array<juce::Identifier> argumentOnlyMethods;

    // What the debugger shows: the type name, and the constants as children.
    juce::String getDebugName() const override;
    int getNumChildElements() const override { return constants.size(); }
    juce::ReferenceCountedObjectPtr<DebugInformationBase> getChildElement (int index) override;

    /** Remembers (once, weakly) a debuggable object held by the value, such as a callback
        handed to this object, so that the debugger can list it below this object. The script
        objects' description names it so; the graphics' summary calls it addReferencedFunction. */
    void addDebugChildObject (const juce::var& value);

    /** The remembered objects that still exist, in order, as an array of object values. */
    juce::var getDebugChildObjects() const;

private:
    struct Constant
    {
        juce::Identifier name;
        juce::var value;
    };

    /** The first free slot of an arity's table, now holding the name; -1 when it is full. */
    int claimSlot (int numArguments, const juce::Identifier& name);
    void dropRegistration (const juce::String& name);

    std::array<std::array<juce::Identifier, numSlots>, maxArguments + 1> functionNames;
    std::array<Call0, numSlots> functions0{};
    std::array<Call1, numSlots> functions1{};
    std::array<Call2, numSlots> functions2{};
    std::array<Call3, numSlots> functions3{};
    std::array<Call4, numSlots> functions4{};
    std::array<Call5, numSlots> functions5{};
    juce::Array<Constant> constants;
    int numDeclaredConstants = 0;
    juce::StringArray droppedRegistrations;
    juce::Array<juce::WeakReference<DebugableObjectBase>> debugChildObjects;

    JUCE_DECLARE_NON_COPYABLE (ApiClass)
};

} // namespace vezu
