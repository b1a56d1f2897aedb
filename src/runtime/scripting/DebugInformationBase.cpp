/*
 * Answers the development tools' questions about an entry by asking the object behind it, with
 * fixed fallbacks when there is none. Names, types, counts and texts come through getObject();
 * popups, double clicks and child entries come through getValueObject(). ObjectDebugInformation
 * holds its object weakly, a Holder owns its object, and the dynamic object wrapper shares one by
 * reference count. The free functions at the end name value types, resolve parent placeholders and
 * copy locations.
 */
#include "runtime/scripting/DebugInformationBase.h"
#include "runtime/containers/VariantBuffer.h"

namespace vezu
{

// Weak references to the entry read null from here on.
DebugInformationBase::~DebugInformationBase()
{
    masterReference.clear();
}

void DebugInformationBase::doubleClicked (const juce::MouseEvent& e, juce::Component* c)
{
    if (auto* o = getValueObject())
        o->performDebugAction (e, c);
}

juce::Component* DebugInformationBase::createPopupComponent (const juce::MouseEvent&, juce::Component* c)
{
    auto* o = getValueObject();

    if (o == nullptr)
        return nullptr;

    o->setCurrentExpression (getCodeToken());
    return o->createDebugPopupComponent (c);
}

int DebugInformationBase::getType() const
{
    auto* o = getObject();
    return o != nullptr ? o->getTypeNumber() : 0;
}

int DebugInformationBase::getNumChildElements() const
{
    auto* o = getObject();
    return o != nullptr ? juce::jmax (0, o->getNumChildElements()) : 0;
}

// The count comes from getObject() but the child from getValueObject(). An entry kind that
// overrides one of them has to keep the other in step, or it counts children that come back null
// here.
DebugInformationBase::Ptr DebugInformationBase::getChildElement (int index)
{
    auto* o = getValueObject();
    return o != nullptr ? o->getChildElement (index) : nullptr;
}

juce::String DebugInformationBase::getTextForName() const
{
    auto* o = getObject();
    return o != nullptr ? o->getDebugName() : juce::String ("undefined");
}

juce::String DebugInformationBase::getCategory() const
{
    auto* o = getObject();
    return o != nullptr ? o->getCategory() : juce::String();
}

DebugInformationBase::Location DebugInformationBase::getLocation() const
{
    auto* o = getObject();
    return o != nullptr ? o->getLocation() : Location();
}

juce::String DebugInformationBase::getTextForDataType() const
{
    auto* o = getObject();
    return o != nullptr ? o->getDebugDataType() : juce::String ("undefined");
}

juce::String DebugInformationBase::getTextForValue() const
{
    auto* o = getObject();
    return o != nullptr ? o->getDebugValue() : juce::String ("empty");
}

// Without an object the answer is true, as in isAutocompleteable(). An entry kind that has no
// object and should not be watched must override this, as SettableDebugInfo does with its flag.
bool DebugInformationBase::isWatchable() const
{
    auto* o = getObject();
    return o == nullptr || o->isWatchable();
}

bool DebugInformationBase::isAutocompleteable() const
{
    auto* o = getObject();
    return o == nullptr || o->isAutocompleteable();
}

juce::AttributedString DebugInformationBase::getDescription() const
{
    if (auto* o = getObject())
        return o->getDescription();

    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);
    return s;
}

// Children may be made anew by getChildElement() and are held just for their own visit, so f must
// take a Ptr to keep one. Null children are skipped. No visited set is kept, so the tree must be
// finite.
bool DebugInformationBase::visitRecursive (const std::function<bool (DebugInformationBase&)>& f)
{
    if (f (*this))
        return true;

    for (int i = 0; i < getNumChildElements(); ++i)
        if (auto child = getChildElement (i))
            if (child->visitRecursive (f))
                return true;

    return false;
}

juce::AttributedString DebugInformationBase::createSimpleDescription (const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::left);
    s.setWordWrap (juce::AttributedString::byWord);

    // Empty text adds no run; the result is then an empty description that still has its layout
    // set.
    if (text.isNotEmpty())
        s.append (text, juce::Font (13.0f), juce::Colours::white.withAlpha (0.8f));

    return s;
}

//==============================================================================
ObjectDebugInformation::ObjectDebugInformation (DebugableObjectBase* o, int t) : type (t), object (o) {}

int ObjectDebugInformation::getType() const
{
    if (type >= 0)
        return type;

    // The object may be gone: never ask it then.
    auto* o = object.get();
    return o != nullptr ? o->getTypeNumber() : 0;
}

juce::String ObjectDebugInformation::getCodeToken() const
{
    auto* o = getObject();
    return o != nullptr ? o->getInstanceName() : juce::String();
}

ObjectDebugInformationWithCustomName::ObjectDebugInformationWithCustomName (DebugableObjectBase* o, int t,
                                                                            const juce::String& n)
    : ObjectDebugInformation (o, t), customName (n)
{
}

// The base is initialised before the member, so owned.get() is read while the pointer is still
// there; the move into ownedObject follows.
ManualDebugObject::Holder::Holder (std::unique_ptr<DebugableObjectBase> owned)
    : ObjectDebugInformation (owned.get(), -1), ownedObject (std::move (owned))
{
}

ManualDebugObject::Holder::~Holder() = default;

juce::ReferenceCountedObjectPtr<ManualDebugObject::Holder> ManualDebugObject::createGraphicsEntry()
{
    return new Holder (std::make_unique<ManualGraphicsObject>());
}

//==============================================================================
DynamicDebugableObjectWrapper::DynamicDebugableObjectWrapper (juce::DynamicObject::Ptr o, const juce::String& t,
                                                              const juce::Identifier& n)
    : typeName (t), instanceName (n), object (std::move (o))
{
}

// Methods go here and all other properties to collectConstantNames(), so a property appears in
// exactly one of the two lists.
void DynamicDebugableObjectWrapper::collectFunctionNames (juce::Array<juce::Identifier>& names) const
{
    if (object != nullptr)
        for (const auto& p : object->getProperties())
            if (p.value.isMethod())
                names.add (p.name);
}

void DynamicDebugableObjectWrapper::collectConstantNames (juce::Array<juce::Identifier>& names) const
{
    if (object != nullptr)
        for (const auto& p : object->getProperties())
            if (!p.value.isMethod())
                names.add (p.name);
}

// The index counts all properties, methods included. With a method f followed by a number x, x is
// the first constant name but child 1.
juce::var DynamicDebugableObjectWrapper::getChildValue (int index) const
{
    if (object == nullptr || !juce::isPositiveAndBelow (index, object->getProperties().size()))
        return {};

    return object->getProperties().getValueAt (index);
}

//==============================================================================
juce::String getVarTypeName (const juce::var& v)
{
    // The order of the tests decides the name, as a value can satisfy more than one of them.
    if (v.isUndefined())
        return "undefined";

    if (v.isArray())
        return "Array";

    if (v.isBool())
        return "bool";

    if (v.isInt() || v.isInt64())
        return "int";

    // Asked before the general object test, so that a buffer is not reported as a plain "Object".
    if (VariantBuffer::fromVar (v) != nullptr)
        return "Buffer";

    if (v.isObject())
    {
        // A debuggable object names its own data type; other objects share one name.
        if (auto* d = dynamic_cast<DebugableObjectBase*> (v.getObject()))
            return d->getDebugDataType();

        return "Object";
    }

    if (v.isDouble())
        return "double";

    if (v.isString())
        return "String";

    if (v.isMethod())
        return "function";

    // A void value matches none of the tests and ends here, so it reads like an undefined one.
    return "undefined";
}

juce::String replaceParentWildcard (const juce::String& name, const juce::String& parent)
{
    static const juce::String placeholder ("%PARENT%");

    // This test is needed because fromLastOccurrenceOf() gives the whole string when nothing is
    // found: "gain" below "Api" would become "Apigain".
    if (!name.contains (placeholder))
        return name;

    // Text in front of the placeholder is lost too: "x%PARENT%.y" with parent "Api" gives "Api.y".
    return parent + name.fromLastOccurrenceOf (placeholder, false, false);
}

void copyLocationOfValue (DebugableObjectBase::Location& location, const juce::var& value)
{
    if (auto* d = dynamic_cast<DebugableObjectBase*> (value.getObject()))
    {
        const auto l = d->getLocation();

        // A character number of 0 counts as no position. The caller's location then stays as it
        // was, so it can be filled with a fallback beforehand.
        if (l.charNumber != 0)
            location = l;
    }
}

} // namespace vezu
