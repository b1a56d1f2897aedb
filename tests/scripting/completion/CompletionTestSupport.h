// Stand-ins for the completion tests: documentation entries, debug entries and a script module
// that the token provider reads.

#pragma once

#include "runtime/scripting/ApiClass.h"
#include "scripting/completion/TokenProvider.h"

#include <gtest/gtest.h>

namespace vezu::test
{

/** A method entry inside its class entry of an API documentation tree. */
inline juce::ValueTree methodEntry (const juce::String& className, const juce::String& name,
                                    const juce::String& arguments, const juce::String& description = {})
{
    // This local is the only holder of the class tree, so the returned entry has lost its parent
    // when the call ends. That suits tokens which are given the class name separately.
    juce::ValueTree classEntry (className);
    juce::ValueTree entry ("method");
    entry.setProperty ("name", name, nullptr);
    entry.setProperty ("arguments", arguments, nullptr);
    entry.setProperty ("description", description, nullptr);
    classEntry.appendChild (entry, nullptr);
    return entry;
}

/** A class entry with one method. A child does not keep its parent alive, so tests that read
    the class of a method keep this tree. */
inline juce::ValueTree classEntry (const juce::String& className, const juce::String& name,
                                   const juce::String& arguments)
{
    juce::ValueTree c (className);
    // The entry arrives without a parent, as its first class tree is already gone, so it can be
    // appended here without being taken from another tree.
    c.appendChild (methodEntry (className, name, arguments), nullptr);
    return c;
}

// A debug entry whose answers are plain fields, so a test sets just the ones it needs. It is
// reference counted: a raw pointer from new has to go into a Ptr, an entry list or a token that
// takes one.
struct TestEntry : public DebugInformationBase
{
    explicit TestEntry (const juce::String& n, int t = 2) : name (n), type (t) {}

    int getType() const override { return type; }
    juce::String getTextForName() const override { return name; }
    juce::String getTextForType() const override { return typeText; }
    juce::String getTextForDataType() const override { return dataType; }
    juce::String getTextForValue() const override { return value; }
    juce::AttributedString getDescription() const override
    {
        juce::AttributedString s;
        s.append (description);
        return s;
    }
    // Name and code token are the same string, so a "%PARENT%" in the name reaches the reader
    // through both calls.
    juce::String getCodeToken() const override { return name; }
    int getNumChildElements() const override { return children.size(); }
    // An index out of range gives a null Ptr, as the JUCE array checks its bounds.
    Ptr getChildElement (int i) override { return children[i]; }
    // Only an entry with children counts as autocompleteable, so a test switches this on by
    // filling the children array.
    bool isAutocompleteable() const override { return !children.isEmpty(); }
    // The API object wins when both are set, and the result is null when neither is. The caller
    // gets a plain pointer without ownership, so this entry must stay alive while it is used.
    DebugableObjectBase* getObject() const override { return apiObject != nullptr ? apiObject.get() : object.get(); }

    juce::String name, typeText, dataType, value, description;
    int type;
    juce::ReferenceCountedArray<DebugInformationBase> children;
    std::shared_ptr<DebugableObjectBase> object;
    ApiClass::Ptr apiObject;
};

// A source for the token provider with every answer held in a public field. A fresh one has no
// engine, no entries and an API tree without children.
struct TestSource : public completion::TokenProvider::Source
{
    // The main controller's lock outlives the modules; so does this one.
    juce::CriticalSection& getScriptLock() override
    {
        // Being static, the lock is one and the same for every TestSource and stays valid after
        // any of them is destroyed.
        static juce::CriticalSection lock;
        return lock;
    }

    juce::File getScriptsFolder() const override { return scriptsFolder; }
    juce::Array<juce::File> getWatchedScriptFiles() const override { return watched; }
    juce::ValueTree getApiTree() const override { return apiTree; }
    bool isApiRebuilding() const override { return apiRebuilding; }
    bool hasEngine() const override { return engine; }
    int getNumDebugObjects() const override { return entries.size(); }

    DebugInformationBase::Ptr getDebugInformation (int index) const override
    {
        // The hook runs before the entry is looked up, so a test can change the source in the
        // middle of a walk and the change already counts for this index. An empty function is
        // skipped, since calling it would throw.
        if (onDebugInformation)
            onDebugInformation (index);

        return entries[index];
    }

    LambdaBroadcaster<bool>& getAbortBroadcaster() override { return abortBroadcaster; }
    juce::Colour getColourForType (int type) const override
    {
        // The type number goes into the low bits of an opaque black, so a token's colour shows
        // which type it was made from: type 2 gives 0xFF000002.
        return juce::Colour ((juce::uint32) (0xFF000000 + type));
    }

    juce::File scriptsFolder;
    juce::Array<juce::File> watched;
    juce::ValueTree apiTree{ "Api" };
    bool apiRebuilding = false, engine = false;
    juce::ReferenceCountedArray<DebugInformationBase> entries;
    std::function<void (int)> onDebugInformation;
    LambdaBroadcaster<bool> abortBroadcaster;
};

} // namespace vezu::test
