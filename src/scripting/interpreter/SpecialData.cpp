#include "scripting/interpreter/SyntaxTreeNodes.h"
#include "scripting/interpreter/NestedValues.h"
#include "scripting/interpreter/OptimizationPass.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

//==============================================================================
void RootObject::RegisterStorage::addRegister (const juce::Identifier& name, const juce::var& value)
{
    for (size_t i = 0; i < (size_t) numSlots; ++i)
    {
        if (names[i] == name || names[i].isNull())
        {
            names[i] = name;
            values[i] = value;
            return;
        }
    }
}

int RootObject::RegisterStorage::getRegisterIndex (const juce::Identifier& name) const noexcept
{
    if (name.isNull())
        return -1;

    for (int i = 0; i < numSlots; ++i)
        if (names[(size_t) i] == name)
            return i;

    return -1;
}

int RootObject::RegisterStorage::getNumUsedRegisters() const noexcept
{
    int n = 0;

    while (n < numSlots && !names[(size_t) n].isNull())
        ++n;

    return n;
}

juce::Identifier RootObject::RegisterStorage::getRegisterId (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numSlots) ? names[(size_t) index] : juce::Identifier();
}

juce::var* RootObject::RegisterStorage::getVarPointer (int index) noexcept
{
    return juce::isPositiveAndBelow (index, numSlots) ? &values[(size_t) index] : nullptr;
}

juce::var* RootObject::RegisterStorage::getVarPointerOrFallback (int index) noexcept
{
    if (auto* v = getVarPointer (index))
        return v;

    fallback = juce::var();
    return &fallback;
}

//==============================================================================
RootObject::JavascriptNamespace::JavascriptNamespace (const juce::Identifier& namespaceId) : id (namespaceId) {}
RootObject::JavascriptNamespace::~JavascriptNamespace()
{
    // A body that calls its own function (or a function calling back) holds a counted
    // reference to it: dropping the bodies breaks those cycles.
    for (auto* f : inlineFunctions)
        f->body.reset();
}

RootObject::InlineFunction::Object*
RootObject::JavascriptNamespace::getInlineFunction (const juce::Identifier& name) const
{
    for (auto* f : inlineFunctions)
        if (f->name == name)
            return f;

    return nullptr;
}

int RootObject::JavascriptNamespace::getConstIndex (const juce::Identifier& name) const
{
    return constObjects.indexOf (name);
}

void RootObject::JavascriptNamespace::writeConstant (const juce::Identifier& name, const juce::var& value)
{
    constWrites.fetch_add (1, std::memory_order_acq_rel);
    NestedValues::setValue (constObjects, name, value);
    constWrites.fetch_add (1, std::memory_order_release);
}

//==============================================================================
RootObject::VezuSpecialData::VezuSpecialData (juce::DynamicObject* rootObject)
    : JavascriptNamespace ("root"), root (rootObject), globals (new juce::DynamicObject())
{
}

RootObject::VezuSpecialData::~VezuSpecialData() = default;

void RootObject::VezuSpecialData::clear()
{
    clearDebugInformation();
    apiClasses.clear();
    apiIds.clear();

    // A recursive inline function's body holds a counted reference to the function itself.
    for (auto* f : inlineFunctions)
        f->body.reset();

    inlineFunctions.clear();
    constObjects.clear();
    callbacks.clear();
    globals = nullptr;
}

juce::String RootObject::VezuSpecialData::getStorageWord (StorageKind kind)
{
    switch (kind)
    {
    case StorageKind::undeclared:
        return "undeclared";
    case StorageKind::localVariable:
        return "local variable";
    case StorageKind::variable:
        return "variable";
    case StorageKind::registerVariable:
        return "register variable";
    case StorageKind::constant:
        return "const variable";
    case StorageKind::globalVariable:
        return "global variable";
    }

    return {};
}

juce::Result RootObject::VezuSpecialData::checkIfExistsInOtherStorage (StorageKind declared,
                                                                       const juce::Identifier& name) const
{
    const auto checked = declared == StorageKind::variable || declared == StorageKind::registerVariable ||
                         declared == StorageKind::constant || declared == StorageKind::globalVariable;

    if (!checked)
        return juce::Result::ok();

    // A conflict is refused, as the parser's description of declarations gives it; the special
    // data's own description lets the declaration go ahead and leaves a report open. Going ahead
    // would leave one name in two storages, and which one a use reaches would follow the
    // parser's lookup order, not the declaration the script meant.
    //
    // Every storage is searched, not only the first that holds the name: the pre-pass has
    // already put constants and registers in place, so a name found under its own kind may
    // still sit in a conflicting storage too.
    const std::pair<StorageKind, bool> storages[] = {
        { StorageKind::constant, constObjects.contains (name) },
        { StorageKind::registerVariable, registers.getRegisterIndex (name) >= 0 },
        { StorageKind::globalVariable, globals != nullptr && globals->hasProperty (name) },
        { StorageKind::variable, root != nullptr && root->hasProperty (name) },
    };

    for (const auto& [kind, holdsName] : storages)
        if (holdsName && kind != declared)
            return juce::Result::fail ("Identifier " + name.toString() + " is already defined as " +
                                       getStorageWord (kind));

    return juce::Result::ok();
}

RootObject::Callback* RootObject::VezuSpecialData::findCallback (const juce::Identifier& name) const
{
    for (auto* c : callbacks)
        if (c->callbackName == name)
            return c;

    return nullptr;
}

void RootObject::VezuSpecialData::collectInlineFunctionNames (int numParameters, juce::StringArray& names) const
{
    auto add = [&] (const JavascriptNamespace& ns, const juce::String& prefix)
    {
        for (auto* f : ns.inlineFunctions)
            if (numParameters < 0 || f->getNumParameters() == numParameters)
                names.add (prefix + f->name.toString());
    };

    add (*this, {});

    for (auto* ns : namespaces)
        add (*ns, ns->id.toString() + ".");
}

RootObject::JavascriptNamespace* RootObject::VezuSpecialData::findNamespace (const juce::Identifier& name)
{
    static const juce::Identifier rootId ("root");

    if (name == rootId)
        return this;

    for (auto* ns : namespaces)
        if (ns->id == name)
            return ns;

    return nullptr;
}

void RootObject::VezuSpecialData::addApiClass (ApiClass::Ptr apiClass)
{
    const auto name = apiClass->getObjectTypeName();
    const auto index = apiIds.indexOf (name);

    if (index >= 0)
    {
        apiClasses.set (index, apiClass.get());
        return;
    }

    apiIds.add (name);
    apiClasses.add (apiClass.get());
}

ApiClass* RootObject::VezuSpecialData::getApiClass (const juce::Identifier& name) const
{
    const auto index = apiIds.indexOf (name);
    return index >= 0 ? apiClasses[index].get() : nullptr;
}

} // namespace vezu
