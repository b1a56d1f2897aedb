/*
 * Keeps the tables through which scripts reach native methods and constants. Registration claims a
 * name slot in the table of the method's arity and stores the function pointer at the same index,
 * so name and pointer are found by one position. findFunction() turns a name into a slot and an
 * argument count, and callFunction() goes from that pair to the pointer without comparing names.
 * Constants sit in one list whose index is also the debugger's child index. Registration writes
 * without a lock, so it must be finished before other threads read.
 */
#include "runtime/scripting/ApiClass.h"
#include "runtime/scripting/DebugInformationBase.h"

#include <cstring>

namespace vezu
{

// A negative count becomes 0, and addConstant() then drops whatever it is given.
ApiClass::ApiClass (int numConstants) : numDeclaredConstants (juce::jmax (0, numConstants))
{
    // addConstant() stops at this count, so the list does not have to grow its storage later.
    constants.ensureStorageAllocated (numDeclaredConstants);
}

ApiClass::~ApiClass() = default;

juce::String ApiClass::getDebugName() const
{
    return getObjectTypeName().toString();
}

// Makes a fresh entry at every call. An index past the end still gives an entry, not null: its
// code is the bare "%PARENT%." and its value is empty.
DebugInformationBase::Ptr ApiClass::getChildElement (int index)
{
    auto* info = new SettableDebugInfo();
    // replaceParentWildcard() later swaps the placeholder for the parent's text: "%PARENT%.Max"
    // below "Api" becomes "Api.Max".
    info->codeToInsert = "%PARENT%.";

    if (juce::isPositiveAndBelow (index, constants.size()))
    {
        const auto& c = constants.getReference (index);
        info->codeToInsert << c.name.toString();
        info->value = c.value.toString();
    }

    // SettableDebugInfo starts with both flags true, so they have to be switched off here.
    info->watchable = false;
    info->autocompleteable = false;
    return info;
}

void ApiClass::addDebugChildObject (const juce::var& value)
{
    // A value that holds no object, or one that is not debuggable, gives null here and is ignored.
    if (auto* d = dynamic_cast<DebugableObjectBase*> (value.getObject()))
    {
        // An entry whose object is gone reads as null, so it never matches d; it stays in the list
        // and getDebugChildObjects() skips it.
        for (const auto& existing : debugChildObjects)
            if (existing.get() == d)
                return;

        debugChildObjects.add (d);
    }
}

juce::var ApiClass::getDebugChildObjects() const
{
    juce::Array<juce::var> list;

    // The cast skips vanished objects and also those without a reference count, which a var could
    // not hold. The array's references are strong: the listed objects live at least as long as the
    // array.
    for (const auto& w : debugChildObjects)
        if (auto* o = dynamic_cast<juce::ReferenceCountedObject*> (w.get()))
            list.add (juce::var (o));

    return juce::var (list);
}

void ApiClass::addConstant (const juce::String& name, const juce::var& value)
{
    // With 2 declared constants the third call finds size 2 and is dropped. Names are not
    // compared, so a repeated name takes a second slot and getConstantIndex() keeps finding the
    // first.
    if (constants.size() >= numDeclaredConstants)
    {
        dropRegistration (name);
        return;
    }

    // An identifier is never empty: a nameless constant holds its index under the null name.
    constants.add ({ name.isEmpty() ? juce::Identifier() : juce::Identifier (name), value });
}

void ApiClass::dropRegistration (const juce::String& name)
{
    // The class declares fewer slots than it fills: the script would lose the name unseen.
    jassertfalse;
    droppedRegistrations.add (getObjectTypeName().toString() + "." + name);
}

// Appends to the caller's list. A method registered with two argument counts appears twice.
void ApiClass::collectFunctionNames (juce::Array<juce::Identifier>& names) const
{
    juce::Array<juce::Identifier> own;
    // Room for the full tables: 64 slots times 6 argument counts, 384 names.
    own.ensureStorageAllocated (numSlots * (maxArguments + 1));

    for (int slot = 0; slot < numSlots; ++slot)
        for (int n = 0; n <= maxArguments; ++n)
            if (const auto& id = functionNames[(size_t) n][(size_t) slot]; !id.isNull())
                own.add (id);

    // Code point order, case-sensitive: "C" before "a".
    std::sort (own.begin(), own.end(),
               [] (const juce::Identifier& a, const juce::Identifier& b)
               { return std::strcmp (a.getCharPointer().getAddress(), b.getCharPointer().getAddress()) < 0; });
    // Sorting is done on the separate list, so names the caller had already collected keep their
    // order and stay in front.
    names.addArray (own);
}

void ApiClass::collectConstantNames (juce::Array<juce::Identifier>& names) const
{
    // Nameless constants are skipped, so a position in this list is not a constant index: with A,
    // a nameless one and B, B comes second here but has index 2.
    for (const auto& c : constants)
        if (!c.name.isNull())
            names.add (c.name);
}

// A null name marks a free slot, so the name passed in must not be null. The argument count must
// be 0 to 5; it indexes the table unchecked, and the callers below pass literals.
int ApiClass::claimSlot (int numArguments, const juce::Identifier& name)
{
    auto& table = functionNames[(size_t) numArguments];

    for (int i = 0; i < numSlots; ++i)
    {
        if (table[(size_t) i].isNull())
        {
            table[(size_t) i] = name;
            return i;
        }
    }

    return -1;
}

// The digit is pasted into the method, type and table names: addFunction2 claims a slot in
// functionNames[2] and stores a Call2 in functions2 at that index. Claiming comes first because it
// yields the index; on -1 no pointer is written.
#define VEZU_API_ADD_FUNCTION(n)                                                                                       \
    void ApiClass::addFunction##n (const juce::Identifier& name, Call##n f)                                            \
    {                                                                                                                  \
        if (const auto slot = claimSlot (n, name); slot >= 0)                                                          \
            functions##n[(size_t) slot] = f;                                                                           \
        else                                                                                                           \
            dropRegistration (name.toString());                                                                        \
    }

VEZU_API_ADD_FUNCTION (0)
VEZU_API_ADD_FUNCTION (1)
VEZU_API_ADD_FUNCTION (2)
VEZU_API_ADD_FUNCTION (3)
VEZU_API_ADD_FUNCTION (4)
VEZU_API_ADD_FUNCTION (5)
#undef VEZU_API_ADD_FUNCTION

bool ApiClass::findFunction (const juce::Identifier& name, int& slotIndex, int& numArguments) const noexcept
{
    // The slot is the outer loop, so a lower slot beats a lower argument count: a name in slot 0
    // with 4 arguments is found before the same name in slot 3 with 1.
    for (int slot = 0; slot < numSlots; ++slot)
    {
        for (int n = 0; n <= maxArguments; ++n)
        {
            // Empty slots hold the null identifier, so without the second test a null name would
            // match the first of them.
            if (functionNames[(size_t) n][(size_t) slot] == name && !name.isNull())
            {
                slotIndex = slot;
                numArguments = n;
                return true;
            }
        }
    }

    slotIndex = -1;
    numArguments = -1;
    return false;
}

juce::Identifier ApiClass::getFunctionName (int numArguments, int slotIndex) const noexcept
{
    // The upper bound is exclusive, hence the + 1: 5 arguments pass, 6 do not.
    if (!juce::isPositiveAndBelow (numArguments, maxArguments + 1) || !juce::isPositiveAndBelow (slotIndex, numSlots))
        return {};

    return functionNames[(size_t) numArguments][(size_t) slotIndex];
}

// The array must hold at least numArguments values, as its length cannot be checked here. With 0
// arguments it is not read and may be null.
juce::var ApiClass::callFunction (int slotIndex, const juce::var* a, int numArguments)
{
    if (!juce::isPositiveAndBelow (slotIndex, numSlots))
        return {};

    const auto s = (size_t) slotIndex;

    // Every arity has its own pointer type, so the count selects both the table and the call's
    // shape. An empty slot breaks out to the void result at the end.
    switch (numArguments)
    {
    case 0:
        if (functions0[s] != nullptr)
            return functions0[s](this);
        break;
    case 1:
        if (functions1[s] != nullptr)
            return functions1[s](this, a[0]);
        break;
    case 2:
        if (functions2[s] != nullptr)
            return functions2[s](this, a[0], a[1]);
        break;
    case 3:
        if (functions3[s] != nullptr)
            return functions3[s](this, a[0], a[1], a[2]);
        break;
    case 4:
        if (functions4[s] != nullptr)
            return functions4[s](this, a[0], a[1], a[2], a[3]);
        break;
    case 5:
        if (functions5[s] != nullptr)
            return functions5[s](this, a[0], a[1], a[2], a[3], a[4]);
        break;
    default:
        break;
    }

    return {};
}

juce::Identifier ApiClass::getConstantName (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, constants.size()) ? constants.getReference (index).name
                                                              : juce::Identifier();
}

// Unlike findFunction(), this does not reject a null name: it gives the first nameless constant,
// if there is one.
int ApiClass::getConstantIndex (const juce::Identifier& name) const noexcept
{
    for (int i = 0; i < constants.size(); ++i)
        if (constants.getReference (i).name == name)
            return i;

    return -1;
}

// Undefined, not void, marks a bad index, so a constant that holds void can be told from a missing
// one.
juce::var ApiClass::getConstantValue (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, constants.size()) ? constants.getReference (index).value
                                                              : juce::var::undefined();
}

} // namespace vezu
