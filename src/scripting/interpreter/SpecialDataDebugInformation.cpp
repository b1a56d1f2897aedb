// The debug-information listing of an engine's root data.

#include "scripting/interpreter/SyntaxTreeNodes.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

namespace
{
/** An entry for an object (API class, namespace, inline function, callback) without a value of its own. */
class NamedObjectInformation : public DebugInformation
{
public:
    NamedObjectInformation (const juce::String& n, int t, DebugableObjectBase* o = nullptr)
        : DebugInformation (t), name (n), object (o)
    {
    }

    juce::String getTextForName() const override { return name; }
    juce::String getTextForValue() const override
    {
        return object != nullptr ? object->getDebugValue() : juce::String();
    }
    DebugableObjectBase* getObject() const override { return object; }
    DebugableObjectBase* getValueObject() override { return object; }

private:
    juce::String name;
    DebugableObjectBase* object;
};

using WeakNamespace = juce::WeakReference<RootObject::JavascriptNamespace>;
} // namespace

const juce::Array<juce::Identifier>& RootObject::VezuSpecialData::getHiddenRootNames()
{
    static const juce::Array<juce::Identifier> names = []
    {
        juce::Array<juce::Identifier> n;

        for (auto* s :
             { "exec",   "eval",    "trace",   "charToInt", "parseInt", "Rectangle", "parseFloat",      "typeof",
               "Object", "Math",    "Threads", "JSON",      "Integer",  "Content",   "SynthParameters", "Engine",
               "Synth",  "Sampler", "Globals", "include" })
            n.add (s);

        return n;
    }();

    return names;
}

void RootObject::VezuSpecialData::clearDebugInformation()
{
    const juce::ScopedLock sl (debugLock);
    debugInformation.clear();
}

int RootObject::VezuSpecialData::getNumDebugObjects() const
{
    const juce::ScopedLock sl (debugLock);
    return debugInformation.size();
}

DebugInformationBase::Ptr RootObject::VezuSpecialData::getDebugInformation (int index) const
{
    const juce::ScopedLock sl (debugLock);
    return debugInformation[index];
}

void RootObject::VezuSpecialData::rebuildDebugInformation()
{
    const juce::ScopedLock sl (debugLock);
    debugInformation.clear();

    const WeakNamespace weakThis (this);

    for (int i = 0; i < constObjects.size(); ++i)
        debugInformation.add (new LambdaValueInformation (
            [weakThis, i]() -> juce::var
            {
                if (auto* ns = weakThis.get())
                    if (i < ns->constObjects.size())
                        return *ns->constObjects.getVarPointerAt (i);

                return {};
            },
            constObjects.getName (i).toString(), 2));

    for (int i = 0; i < registers.getNumUsedSlots(); ++i)
        debugInformation.add (new LambdaValueInformation (
            [weakThis, i]() -> juce::var
            {
                if (auto* ns = weakThis.get())
                    return ns->registers.values[(size_t) i];

                return {};
            },
            registers.names[(size_t) i].toString(), 0));

    for (auto* c : apiClasses)
        debugInformation.add (new NamedObjectInformation (c->getObjectTypeName().toString(), 6, c));

    if (root == nullptr)
        return;

    if (auto* g = root->getProperty ("Globals").getDynamicObject())
    {
        const juce::DynamicObject::Ptr globalObject (g);

        for (const auto& p : g->getProperties())
            debugInformation.add (new LambdaValueInformation (
                [globalObject, name = p.name] { return globalObject->getProperty (name); }, p.name.toString(), 4));
    }

    const juce::WeakReference<RootObject> weakRoot (dynamic_cast<RootObject*> (root));

    for (const auto& p : root->getProperties())
    {
        if (getHiddenRootNames().contains (p.name))
            continue;

        debugInformation.add (new LambdaValueInformation (
            [weakRoot, name = p.name]() -> juce::var
            {
                if (auto* r = weakRoot.get())
                    return r->getProperty (name);

                return {};
            },
            p.name.toString(), p.value.isMethod() ? 1 : 7));
    }

    for (auto* ns : namespaces)
        debugInformation.add (new NamedObjectInformation (ns->id.toString(), 8));

    for (int i = 0; i < inlineFunctions.size(); ++i)
        debugInformation.add (new NamedObjectInformation ("InlineFunction", 3));

    for (auto* c : callbacks)
        if (c->isDefined())
            debugInformation.add (new NamedObjectInformation (c->getName().toString(), 5));
}

} // namespace vezu
