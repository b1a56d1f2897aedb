// The native objects through which dialog scripts reach a dialog: the base with its checked,
// documented methods, the console, the element wrapper around one description with its inline
// style object, and the binding of "this" while an element's code runs.
#pragma once

#include "runtime/text/ObjectWithJSONConverter.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace vezu::multipage
{

class State;
class PageBase;

class ApiObject : public juce::DynamicObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ApiObject>;

    explicit ApiObject (State& s) : state (s) {}

    /** Replaces any property of the name and its earlier help text. A script may keep the
        method after the object is gone: the call then does nothing. */
    void setMethodWithHelp (const juce::Identifier& name, juce::var::NativeFunction f, const juce::String& help);

    /** Throws the message (or "Argument amount mismatch: Expected n") unless exactly n were given. */
    static void expectArguments (const juce::var::NativeFunctionArgs& args, int numExpected,
                                 const juce::String& message = {});

    /** Calls f for every page element of every dialog of the state that shows this very
        description object (an empty id) or carries the id; posted when off the message thread. */
    void callForEachMatchingElement (const juce::var& description, const juce::Identifier& id,
                                     std::function<void (PageBase&)> f);

    juce::String getHelpText (const juce::Identifier& method) const { return helpTexts[method].toString(); }

    State& getState() const noexcept { return state; }

protected:
    /** Weak references (the methods' own among them) read null from here on. */
    void clearWeakReferences() { masterReference.clear(); }

    State& state;

private:
    juce::NamedValueSet helpTexts;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ApiObject)
};

/** "Console": "print" and "setError". */
class LogFunction : public ApiObject
{
public:
    explicit LogFunction (State& s);
};

/** The script view of one element description, shared with the dialog and never copied. */
class Element : public ApiObject, public ObjectWithJSONConverter
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Element>;

    /** The element's "Style" as one property per declaration, written back on release. */
    class StyleObject : public ApiObject
    {
    public:
        StyleObject (State& s, Element& e);
        ~StyleObject() override;

        void setProperty (const juce::Identifier& name, const juce::var& newValue) override;

        /** Every declaration as "name:value;" into the element's "Style", then re-applied. */
        void writeBack();

    private:
        bool dirty = false;
        juce::WeakReference<ApiObject> element;
    };

    Element (State& s, const juce::var& description);
    ~Element() override;

    void setProperty (const juce::Identifier& name, const juce::var& newValue) override;

    // Writes the description instead of the wrapper.
    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces) override;
    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine,
                      int maximumDecimalPlaces) const override;

    /** The description key of an HTML attribute name; throws "Unknown attribute " and the name
        for other names and for description keys. */
    static juce::Identifier getAttributeId (const juce::var& name);

    /** Every page element of the description reads it again. */
    void updateElement();

    /** Container page elements of the description rebuild their children. */
    void refreshContainers();

    const juce::var& getInfoObject() const noexcept { return infoObject; }
    bool isDirty() const noexcept { return dirty; }

    static Element* fromVar (const juce::var& v) { return dynamic_cast<Element*> (v.getObject()); }

private:
    void setInnerHtml (const juce::var& newValue);

    bool dirty = false;
    juce::var infoObject;
};

/** Binds "this" in the state's engine for its lifetime. */
class ScopedThisSetter
{
public:
    ScopedThisSetter (State& s, juce::DynamicObject::Ptr objectToBind);
    ~ScopedThisSetter();

private:
    juce::DynamicObject::Ptr object;
    State& state;

    JUCE_DECLARE_NON_COPYABLE (ScopedThisSetter)
};

} // namespace vezu::multipage
