#include "runtime/scripting/ApiClass.h"
#include "runtime/scripting/DebugInformationBase.h"

namespace vezu
{

ApiClass::ApiClass (int numConstants)
{
    constants.ensureStorageAllocated (numConstants);
}

ApiClass::~ApiClass() = default;

juce::String ApiClass::getDebugName() const
{
    return getObjectTypeName().toString();
}

DebugInformationBase::Ptr ApiClass::getChildElement (int index)
{
    auto* info = new SettableDebugInfo();
    info->codeToInsert = "%PARENT%.";

    if (juce::isPositiveAndBelow (index, constants.size()))
    {
        const auto& c = constants.getReference (index);
        info->codeToInsert << c.name.toString();
        info->value = c.value.toString();
    }

    info->watchable = false;
    info->autocompleteable = false;
    return info;
}

void ApiClass::addDebugChildObject (const juce::var& value)
{
    if (auto* d = dynamic_cast<DebugableObjectBase*> (value.getObject()))
    {
        for (const auto& existing : debugChildObjects)
            if (existing.get() == d)
                return;

        debugChildObjects.add (d);
    }
}

juce::var ApiClass::getDebugChildObjects() const
{
    juce::Array<juce::var> list;

    for (const auto& w : debugChildObjects)
        if (auto* o = dynamic_cast<juce::ReferenceCountedObject*> (w.get()))
            list.add (juce::var (o));

    return juce::var (list);
}

void ApiClass::addConstant (const juce::String& name, const juce::var& value)
{
    constants.add ({ juce::Identifier (name), value });
}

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

    jassertfalse; // more than 64 methods of one arity
    return -1;
}

#define VEZU_API_ADD_FUNCTION(n)                                                                                       \
    void ApiClass::addFunction##n (const juce::Identifier& name, Call##n f)                                            \
    {                                                                                                                  \
        if (const auto slot = claimSlot (n, name); slot >= 0)                                                          \
            functions##n[(size_t) slot] = f;                                                                           \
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
    for (int slot = 0; slot < numSlots; ++slot)
    {
        for (int n = 0; n <= maxArguments; ++n)
        {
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
    if (!juce::isPositiveAndBelow (numArguments, maxArguments + 1) || !juce::isPositiveAndBelow (slotIndex, numSlots))
        return {};

    return functionNames[(size_t) numArguments][(size_t) slotIndex];
}

juce::var ApiClass::callFunction (int slotIndex, const juce::var* a, int numArguments)
{
    jassert (juce::isPositiveAndBelow (slotIndex, numSlots));
    const auto s = (size_t) slotIndex;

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

    jassertfalse; // only slots that findFunction gave may be called
    return {};
}

juce::Identifier ApiClass::getConstantName (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, constants.size()) ? constants.getReference (index).name
                                                              : juce::Identifier();
}

int ApiClass::getConstantIndex (const juce::Identifier& name) const noexcept
{
    for (int i = 0; i < constants.size(); ++i)
        if (constants.getReference (i).name == name)
            return i;

    return -1;
}

juce::var ApiClass::getConstantValue (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, constants.size()) ? constants.getReference (index).value
                                                              : juce::var::undefined();
}

} // namespace vezu
