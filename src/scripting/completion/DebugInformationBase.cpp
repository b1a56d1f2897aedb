/*
 * Turns script values into the names, texts and child entries that the development tools show.
 * Subclasses of DebugInformation supply a value through getVariantCopy, and the static
 * getValueText renders it, calling itself for nested arrays. A LambdaValueInformation keeps the
 * value it read at construction and builds its children on request, mostly as further lambda
 * entries that read back through their parent. Entries for debuggable objects hold a weak
 * reference and test it before using the object. The mouse event object has no live value behind
 * it: its entries come from one constant table.
 */
#include "scripting/completion/DebugInformationBase.h"
#include "runtime/containers/VariantBuffer.h"

namespace vezu
{

namespace
{
// juce::Identifier asserts when it is built from an empty string, so an empty name becomes the
// default, null identifier instead.
juce::Identifier toIdentifier (const juce::String& s)
{
    return s.isNotEmpty() ? juce::Identifier (s) : juce::Identifier();
}
} // namespace

DebugInformation::DebugInformation (int t) : type (t) {}

juce::String DebugInformation::getTextForType() const
{
    return getVarTypeName (getVariantCopy());
}

juce::String DebugInformation::getTextForDataType() const
{
    return getTextForTypeNumber (type);
}

juce::String DebugInformation::getTextForTypeNumber (int t)
{
    static const char* const names[] = { "Register", "Variables", "Constant",         "InlineFunction", "Globals",
                                         "Callback", "",          "ExternalFunction", "Namespace" };

    // The check covers both ends: 2 gives "Constant", while -1 and 9 give an empty string without
    // reading outside the table.
    return juce::isPositiveAndBelow (t, (int) std::size (names)) ? juce::String (names[t]) : juce::String();
}

juce::String DebugInformation::getValueText (const juce::var& value)
{
    // Buffers and debuggable objects bring their own text, so they are tried before the plain
    // toString at the end. For numbers and strings getObject returns null, the cast yields null
    // too, and the value falls through.
    if (auto* buffer = VariantBuffer::fromVar (value))
        return buffer->getDebugDescription();

    if (auto* d = dynamic_cast<DebugableObjectBase*> (value.getObject()))
        return d->getDebugValue();

    if (auto* array = value.getArray())
    {
        static constexpr int maxShown = 4;
        juce::String s ("[");

        for (int i = 0; i < juce::jmin (maxShown, array->size()); ++i)
        {
            if (i > 0)
                s << ", ";

            // Elements go through the same function, so a nested array is cut at 4 as well: an
            // array holding [1, 2] and 3 gives "[[1, 2], 3]".
            s << getValueText (array->getReference (i));
        }

        s << (array->size() > maxShown ? ", (...)]" : "]");
        return s;
    }

    return value.toString();
}

juce::AttributedString DebugInformation::createFunctionDescription (const juce::String& comment,
                                                                    const juce::Array<juce::Identifier>& parameters)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.setWordWrap (juce::AttributedString::byWord);

    const auto textColour = juce::Colours::white.withAlpha (0.8f);
    s.append ("Description: ", juce::Font (14.0f), textColour);
    s.append (comment, juce::Font (13.0f), textColour);
    s.append ("\nParameters: ", juce::Font (14.0f), textColour);

    for (int i = 0; i < parameters.size(); ++i)
    {
        if (i > 0)
            s.append (", ", juce::Font (14.0f), textColour);

        s.append (parameters[i].toString(), juce::Font ("Consolas", "Regular", 14.0f), juce::Colour (0xff00008b));
    }

    return s;
}

//==============================================================================
DynamicObjectDebugInformation::DynamicObjectDebugInformation (juce::DynamicObject::Ptr o, const juce::Identifier& p,
                                                              int t)
    : DebugInformation (t), object (std::move (o)), propertyName (p)
{
}

DynamicObjectDebugInformation::~DynamicObjectDebugInformation() = default;

juce::var DynamicObjectDebugInformation::getVariantCopy() const
{
    return object != nullptr ? object->getProperty (propertyName) : juce::var();
}

juce::String DynamicObjectDebugInformation::getTextForValue() const
{
    return object != nullptr ? getValueText (object->getProperty (propertyName)) : juce::String();
}

juce::String DynamicObjectDebugInformation::getTextForDataType() const
{
    // The entry shares ownership of its object, which therefore can't disappear later; "dangling"
    // shows only when the entry was built with a null pointer.
    return object != nullptr ? getVarTypeName (object->getProperty (propertyName)) : juce::String ("dangling");
}

bool DynamicObjectDebugInformation::isWatchable() const
{
    static const juce::Identifier builtIns[] = { "Array", "String", "Buffer", "Libraries" };

    for (const auto& id : builtIns)
        if (propertyName == id)
            return false;

    return true;
}

DebugableObjectBase* DynamicObjectDebugInformation::getValueObject()
{
    if (object == nullptr)
        return nullptr;

    const auto value = object->getProperty (propertyName);

    if (auto* d = value.getDynamicObject())
    {
        // Assigning the new wrapper deletes the previous one, so a pointer returned earlier is
        // invalid after the next successful call. A value that is not a dynamic object returns
        // null and leaves the old wrapper in place.
        wrapper = std::make_unique<DynamicDebugableObjectWrapper> (d, propertyName.toString(), propertyName);
        return wrapper.get();
    }

    return nullptr;
}

//==============================================================================
DebugableObjectInformation::DebugableObjectInformation (DebugableObjectBase* o, const juce::Identifier& i, int t,
                                                        const juce::String& prefix, const juce::String& comment)
    : DebugInformation (t), description (createSimpleDescription (comment)), object (o), id (i), namePrefix (prefix)
{
}

juce::String DebugableObjectInformation::getTextForName() const
{
    auto* o = object.get();

    if (o == nullptr)
        return {};

    return namePrefix.isNotEmpty() ? namePrefix + "." + o->getDebugName() : o->getDebugName();
}

juce::String DebugableObjectInformation::getTextForValue() const
{
    auto* o = object.get();
    return o != nullptr ? o->getDebugValue() : juce::String();
}

juce::String DebugableObjectInformation::getTextForDataType() const
{
    auto* o = object.get();
    return o != nullptr ? o->getDebugDataType() : juce::String();
}

int DebugableObjectInformation::getNumChildElements() const
{
    auto* o = object.get();
    // A negative count, such as the -1 that LambdaValueInformation tests for, becomes 0 here, so
    // callers can loop up to the result.
    return o != nullptr ? juce::jmax (0, o->getNumChildElements()) : 0;
}

DebugInformationBase::Ptr DebugableObjectInformation::getChildElement (int index)
{
    auto* o = object.get();
    return o != nullptr ? o->getChildElement (index) : nullptr;
}

bool DebugableObjectInformation::isWatchable() const
{
    auto* o = object.get();
    return o != nullptr && o->isWatchable();
}

//==============================================================================
LambdaValueInformation::LambdaValueInformation (ValueFunction f, const juce::Identifier& n, const juce::String& prefix,
                                                int t, const Location& l, const juce::String& comment)
    : DebugInformation (t), name (n), namePrefix (prefix), location (l),
      description (createSimpleDescription (comment)), valueFunction (std::move (f))
{
    // This has to wait for the constructor's body: valueFunction is declared last in the class and
    // so is initialised last, and an earlier initialiser calling getValue would use it before it
    // exists. The location step is given the value, so it follows.
    cachedValue = getValue();
    copyLocationOfValue (location, cachedValue);
}

LambdaValueInformation::LambdaValueInformation (ValueFunction f, const juce::String& n, int t)
    : LambdaValueInformation (std::move (f), toIdentifier (n), {}, t)
{
}

const juce::var& LambdaValueInformation::getCachedValue() const
{
    // Only an undefined value is asked for again. A void var or 0 counts as an answer and is kept
    // for the life of the entry.
    if (cachedValue.isUndefined())
        cachedValue = getValue();

    return cachedValue;
}

juce::String LambdaValueInformation::getTextForName() const
{
    return namePrefix.isNotEmpty() ? namePrefix + "." + name.toString() : name.toString();
}

juce::String LambdaValueInformation::getTextForDataType() const
{
    return getVarTypeName (getCachedValue());
}

juce::String LambdaValueInformation::getTextForValue() const
{
    // Calling getValue keeps the text current, while the type and the children follow the kept
    // value. If that was 3 and the function now returns "a", the text is a but the data type is
    // still that of 3.
    return getValueText (getValue());
}

juce::var LambdaValueInformation::getVariantCopy() const
{
    return getCachedValue();
}

bool LambdaValueInformation::isAutocompleteable() const
{
    return autocompleteSet ? autocompleteable : getCachedValue().isObject();
}

void LambdaValueInformation::setAutocompleteable (bool shouldBe)
{
    autocompleteSet = true;
    autocompleteable = shouldBe;
}

DebugableObjectBase* LambdaValueInformation::getValueObject()
{
    // The pointer is borrowed. The kept value holds a counted reference to the object, so the
    // object lives at least as long as this entry.
    return dynamic_cast<DebugableObjectBase*> (getCachedValue().getObject());
}

int LambdaValueInformation::getNumChildElements() const
{
    static constexpr int maxBufferChildren = 512;
    static constexpr int maxArrayChildren = 128;

    const auto& v = getCachedValue();

    if (auto* d = dynamic_cast<DebugableObjectBase*> (v.getObject()))
    {
        const auto n = d->getNumChildElements();

        // -1 means that the object gives no count, so the kinds below get their turn; a count of 0
        // is final.
        if (n != -1)
            return n;
    }

    // A buffer is all or nothing: 512 samples give 512 children, 513 give none. An array is cut
    // instead, so 200 elements give 128 children.
    if (auto* buffer = VariantBuffer::fromVar (v))
        return buffer->size() > maxBufferChildren ? 0 : buffer->size();

    if (auto* o = v.getDynamicObject())
        return o->getProperties().size();

    if (auto* array = v.getArray())
        return juce::jmin (maxArrayChildren, array->size());

    return 0;
}

DebugInformationBase::Ptr LambdaValueInformation::getChildElement (int index)
{
    const auto& v = getCachedValue();

    // With a count of -1 this test fails for index 0 and up, and the request moves on to the
    // generic kinds, as it does for an index past the count.
    if (auto* d = dynamic_cast<DebugableObjectBase*> (v.getObject()))
        if (d->getNumChildElements() > index)
            return d->getChildElement (index);

    // The lambdas capture a weak reference, so a child neither keeps its parent alive nor touches
    // it after deletion. They read the parent's kept value, which shares its buffer, object or
    // array: changes inside that container reach the child, but a different container returned
    // later by the parent's function does not.
    const juce::WeakReference<DebugInformationBase> weakParent (this);

    const auto parentValue = [weakParent]() -> juce::var
    {
        if (auto* p = weakParent.get())
            return p->getVariantCopy();

        return {};
    };

    // A child whose parent entry is gone has nothing to show, whatever kind it was.
    const auto parentGone = [weakParent] { return weakParent.get() == nullptr; };

    if (VariantBuffer::fromVar (v) != nullptr)
        return new LambdaValueInformation (
            [parentValue, parentGone, index]() -> juce::var
            {
                if (parentGone())
                    return {};

                if (auto* b = VariantBuffer::fromVar (parentValue()))
                    if (juce::isPositiveAndBelow (index, b->size()))
                    {
                        // The sample is copied into a double while the buffer's spin lock is held,
                        // so the lock covers this one read.
                        const juce::SpinLock::ScopedLockType sl (b->lock);
                        return (double) b->getSampleRef (index);
                    }

                return 0.0;
            },
            DebugHelpers::getArrayElementName (index), namePrefix, type, location);

    if (auto* o = v.getDynamicObject())
    {
        // The index is turned into a name now and the lambda looks the property up by that name,
        // so the child keeps to its property if others are added or removed later. An index out of
        // range leaves a null identifier, which reads as void.
        const auto property = juce::isPositiveAndBelow (index, o->getProperties().size())
                                  ? o->getProperties().getName (index)
                                  : juce::Identifier();

        return new LambdaValueInformation (
            [parentValue, property]() -> juce::var
            {
                auto* object = parentValue().getDynamicObject();
                return object != nullptr && property.isValid() ? object->getProperty (property) : juce::var();
            },
            juce::Identifier (name.toString() + "." + property.toString()), namePrefix, type, location);
    }

    if (v.isArray())
        return new LambdaValueInformation (
            [parentValue, parentGone, index]() -> juce::var
            {
                if (parentGone())
                    return {};

                // The local var holds a reference to the array until the element has been copied
                // out of it.
                const auto parent = parentValue();

                if (auto* a = parent.getArray())
                    if (juce::isPositiveAndBelow (index, a->size()))
                        return a->getReference (index);

                // An element the array no longer has shows as 0, as a buffer's does.
                return 0;
            },
            juce::Identifier (name.toString() + "[" + juce::String (index) + "]"), namePrefix, type, location);

    // Plain values such as numbers still get an entry rather than null, carrying just the parent's
    // type number.
    return new DebugInformation (type);
}

//==============================================================================
namespace
{
struct EventProperty
{
    const char* name;
    const char* type;
    const char* description;
};

// The order of the rows is the order of the child entries: index 2 is "x". Names must be unique,
// since the lookup by name stops at the first match.
constexpr EventProperty eventProperties[] = {
    { "mouseDownX", "int", "The x - position of the mouse click" },
    { "mouseDownY", "int", "the y - position of the mouse click" },
    { "x", "int", "the current mouse x - position" },
    { "y", "int", "the current mouse y - position" },
    { "clicked", "bool", "true if the mouse is currently clicked" },
    { "doubleClick", "bool", "true if the mouse is currently double clicked" },
    { "rightClick", "bool", "true if the mouse is currently right clicked" },
    { "mouseUp", "bool", "true if the mouse was released" },
    { "drag", "bool", "true if the mouse is currently dragged or clicked" },
    { "isDragOnly", "bool", "true if the mouse is currently dragged only (false on clicked)" },
    { "dragX", "int", "the drag x - delta from the start" },
    { "dragY", "int", "the drag y - delta from the start" },
    { "insideDrag", "bool", "true if the mouse is being dragged inside the component" },
    { "hover", "bool", "true if the mouse is hovering the component" },
    { "result", "int", "the result of the popup menue" },
    { "itemText", "String", "the text of the popup menu" },
    { "shiftDown", "bool", "true if the shift modifier is pressed" },
    { "cmdDown", "bool", "true if the cmd modifier is pressed" },
    { "altDown", "bool", "true if the alt modifier is pressed" },
    { "ctrlDown", "bool", "true if the ctrl modifier is pressed" },
};

constexpr int numEventProperties = (int) (sizeof (eventProperties) / sizeof (eventProperties[0]));
} // namespace

int ManualEventObject::getNumChildElements() const
{
    return numEventProperties;
}

DebugInformationBase::Ptr ManualEventObject::getChildElement (int index)
{
    // An index outside the table is turned into a name that no row carries, so the lookup returns
    // null.
    return createPropertyEntry (juce::isPositiveAndBelow (index, numEventProperties) ? eventProperties[index].name
                                                                                     : "");
}

void ManualEventObject::collectConstantNames (juce::Array<juce::Identifier>& names) const
{
    for (const auto& p : eventProperties)
        names.add (p.name);
}

DebugInformationBase::Ptr ManualEventObject::createPropertyEntry (const juce::String& propertyName)
{
    for (const auto& p : eventProperties)
    {
        if (propertyName != p.name)
            continue;

        // The raw pointer becomes owned when the return converts it to the counted Ptr. For
        // "dragX" the name and the inserted code are both "event.dragX" and both type fields are
        // "int"; 2 is the number that getTextForTypeNumber calls "Constant".
        auto* info = new SettableDebugInfo();
        info->type = 2;
        info->name = "event." + propertyName;
        info->codeToInsert = info->name;
        info->typeText = p.type;
        info->dataType = p.type;
        info->category = "Event Callback property";
        info->description.append ("\n" + juce::String (p.description), juce::Font (14.0f));
        return info;
    }

    return nullptr;
}

} // namespace vezu
