// The debug-information listing of an engine's root data.

#include "scripting/interpreter/SyntaxTreeNodes.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

namespace
{
/** An object entry (API class, namespace, inline function, callback) under a name of its own. */
class NamedObjectInformation : public DebugableObjectInformation
{
public:
    // The name is kept here because the entry may need one the object does not give itself, such
    // as "id.name" for a function inside a namespace.
    NamedObjectInformation (DebugableObjectBase* o, const juce::String& n, int t)
        : DebugableObjectInformation (o, {}, t), name (n)
    {
    }

    juce::String getTextForName() const override { return name; }

    /** Functions describe their comment and parameters. */
    juce::AttributedString getDescription() const override
    {
        auto* o = getObject();
        // A null object gives an empty description instead of a call through a null pointer.
        return o != nullptr ? o->getDescription() : juce::AttributedString();
    }

private:
    juce::String name;
};

using WeakNamespace = juce::WeakReference<RootObject::JavascriptNamespace>;

DebugableObjectBase::Location toLocation (const juce::Array<RootObject::JavascriptNamespace::SourceLocation>& list,
                                          int index)
{
    // The location lists run parallel to the constants and registers by index. Where a list is
    // shorter than its storage, the entry gets a default location: with two locations recorded,
    // index 2 has none.
    if (!juce::isPositiveAndBelow (index, list.size()))
        return {};

    const auto& l = list.getReference (index);
    return { l.fileName, l.charNumber };
}
} // namespace

//==============================================================================
juce::Identifier RootObject::JavascriptNamespace::getObjectTypeName() const
{
    static const juce::Identifier id ("Namespace");
    return id;
}

juce::Identifier RootObject::VezuSpecialData::getObjectTypeName() const
{
    static const juce::Identifier id ("RootNamespace");
    return id;
}

juce::Identifier RootObject::Callback::getObjectTypeName() const
{
    // The callback's own name serves as its type name, so it differs from one callback to the
    // next, unlike the fixed words of the namespaces and inline functions.
    return callbackName;
}

juce::Identifier RootObject::InlineFunction::Object::getObjectTypeName() const
{
    static const juce::Identifier id ("InlineFunction");
    return id;
}

juce::AttributedString RootObject::InlineFunction::Object::getDescription() const
{
    // Only the parameter names are passed on, in declaration order, together with the function's
    // comment.
    juce::Array<juce::Identifier> names;

    for (const auto& p : parameters)
        names.add (p.name);

    return DebugInformation::createFunctionDescription (commentDoc, names);
}

DebugInformationBase::Ptr RootObject::JavascriptNamespace::createConstantEntry (int index, const juce::String& prefix)
{
    const WeakNamespace weakThis (this);
    // Name, location and comment are fixed when the entry is made; only the value is read later.
    const auto name = constObjects.getName (index);

    return new LambdaValueInformation (
        [weakThis, index]() -> juce::var
        {
            // The index is checked again at each read because the entry can outlive the constant:
            // clear() empties constObjects while a view may still hold the entry.
            if (auto* ns = weakThis.get())
                if (juce::isPositiveAndBelow (index, ns->constObjects.size()))
                    return *ns->constObjects.getVarPointerAt (index);

            return {};
        },
        name, prefix, 2, toLocation (constLocations, index), comments[name].toString());
}

DebugInformationBase::Ptr RootObject::JavascriptNamespace::createRegisterEntry (int index, const juce::String& prefix)
{
    const WeakNamespace weakThis (this);
    // The index is not checked here and must lie in 0 ... 31. Both callers stay below
    // getNumUsedRegisters().
    const auto name = registers.names[(size_t) index];

    return new LambdaValueInformation (
        [weakThis, index]() -> juce::var
        {
            // A slot never moves or changes its name once claimed, so the index keeps pointing at
            // the same register.
            if (auto* ns = weakThis.get())
                if (juce::isPositiveAndBelow (index, RegisterStorage::numSlots))
                    return ns->registers.values[(size_t) index];

            return {};
        },
        name, prefix, 0, toLocation (registerLocations, index), comments[name].toString());
}

int RootObject::JavascriptNamespace::getNumChildElements() const
{
    // Must cover the same three groups as getChildElement(), or children would be cut off or come
    // back null.
    return registers.getNumUsedRegisters() + constObjects.size() + inlineFunctions.size();
}

DebugInformationBase::Ptr RootObject::JavascriptNamespace::getChildElement (int index)
{
    const auto prefix = id.toString();
    const auto numRegisters = registers.getNumUsedRegisters();

    if (juce::isPositiveAndBelow (index, numRegisters))
        return createRegisterEntry (index, prefix);

    // From here the index counts within the next group. With 3 registers, 2 functions and 4
    // constants, index 6 becomes 3, which is past the functions, and then 1, the second constant.
    // A negative index fails each range check and ends at null.
    index -= numRegisters;

    if (juce::isPositiveAndBelow (index, inlineFunctions.size()))
    {
        auto* f = inlineFunctions.getUnchecked (index).get();
        return new NamedObjectInformation (
            f, prefix.isNotEmpty() ? prefix + "." + f->name.toString() : f->name.toString(), 3);
    }

    index -= inlineFunctions.size();

    if (juce::isPositiveAndBelow (index, constObjects.size()))
        return createConstantEntry (index, prefix);

    return nullptr;
}

const juce::Array<juce::Identifier>& RootObject::VezuSpecialData::getHiddenRootNames()
{
    // Filled once, on the first call, and shared by all engines after that.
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
    // The count can be out of date once the lock is released, as a rebuild may follow at once.
    return debugInformation.size();
}

DebugInformationBase::Ptr RootObject::VezuSpecialData::getDebugInformation (int index) const
{
    const juce::ScopedLock sl (debugLock);
    // Returned as a counted pointer, so the entry survives a rebuild that empties the list. An
    // index outside the list gives null.
    return debugInformation[index];
}

void RootObject::VezuSpecialData::rebuildDebugInformation()
{
    // Held for the whole rebuild, so a reader on another thread gets the old list or the finished
    // new one, never a half-filled one.
    const juce::ScopedLock sl (debugLock);
    debugInformation.clear();

    // The empty prefix lists the root's constants and registers under their plain names;
    // getChildElement() passes the namespace's id instead.
    for (int i = 0; i < constObjects.size(); ++i)
        debugInformation.add (createConstantEntry (i, {}));

    for (int i = 0; i < registers.getNumUsedRegisters(); ++i)
        debugInformation.add (createRegisterEntry (i, {}));

    // One entry per class and none for what a class was handed to call back: the listing's own
    // description gives exactly the class entries here, and the scripting glue's mention of the
    // handed objects is how a class describes itself, not a part of this list.
    for (auto* c : apiClasses)
        debugInformation.add (new NamedObjectInformation (c, c->getObjectTypeName().toString(), 6));

    // Without a root object the listing ends after the API classes, and none of the groups below
    // are added.
    if (root == nullptr)
        return;

    // Reads the root's "Globals" property, not the globals member. That name is also among the
    // hidden ones, so the object itself is not listed again as a root variable.
    if (auto* g = root->getProperty ("Globals").getDynamicObject())
        for (const auto& p : g->getProperties())
            debugInformation.add (new DynamicObjectDebugInformation (g, p.name, 4));

    // The root holds this list: its entries refer to it weakly, never keeping it alive.
    const juce::WeakReference<RootObject> weakRoot (dynamic_cast<RootObject*> (root));

    for (const auto& p : root->getProperties())
    {
        if (getHiddenRootNames().contains (p.name))
            continue;

        // The value is read by name at each request, but the type is chosen now: a variable that
        // is given a native method later keeps type 7 until the next rebuild.
        debugInformation.add (new LambdaValueInformation (
            [weakRoot, name = p.name]() -> juce::var
            {
                if (auto* r = weakRoot.get())
                    return r->getProperty (name);

                return {};
            },
            p.name, {}, p.value.isMethod() ? 1 : 7));
    }

    // Each namespace gets a single entry; its registers, functions and constants are reached as
    // children through getChildElement().
    for (auto* ns : namespaces)
        debugInformation.add (new NamedObjectInformation (ns, ns->id.toString(), 8));

    for (auto* f : inlineFunctions)
        debugInformation.add (new NamedObjectInformation (f, f->getObjectTypeName().toString(), 3));

    // A callback whose installed body has no statements is not defined and is left out.
    for (auto* c : callbacks)
        if (c->isDefined())
            debugInformation.add (new NamedObjectInformation (c, c->getName().toString(), 5));

    // What paint routines and mouse callbacks receive, for completion and the tools.
    debugInformation.add (ManualDebugObject::createGraphicsEntry().get());
    // The event object is handed over by unique_ptr, so the holder owns it and no other record
    // needs to keep it.
    debugInformation.add (new ManualDebugObject::Holder (std::make_unique<ManualEventObject>()));
}

} // namespace vezu
