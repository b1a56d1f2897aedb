// A script processor stand-in for the editor tests: a holder whose provider has fixed entries
// and an API description of two classes, and a host window the popup can show in.
#pragma once

#include "runtime/gui/OpenGLWindow.h"
#include "tools/devtools/AutoCompletePopup.h"

#include <gtest/gtest.h>

namespace vezu::test
{

// Editors under test reach their data through the holder: its provider hands out entries, hover
// text and the console object, while the API description is built anew on each call. A test shapes
// the result beforehand, by adding variables to the provider or by setting describesMode on its
// console, and reads the jump fields afterwards. The provider lives inside the holder and the
// console inside the provider, so pointers to them end with the holder.
struct DevToolsObject : DebugableObjectBase
{
    juce::Identifier getObjectTypeName() const override { return "Console"; }
    juce::String getInstanceName() const override { return "Console"; }
    juce::String getCategory() const override { return "API"; }
    void collectFunctionNames (juce::Array<juce::Identifier>& names) const override
    {
        names.addArray ({ "print", "clear", "stop" });
    }
    void collectConstantNames (juce::Array<juce::Identifier>& names) const override
    {
        // Goes in before Level, so with describesMode Mode has index 0 and Level index 1; without
        // it Level has index 0.
        if (describesMode)
            names.add ("Mode");

        names.add ("Level");
    }

    // Only index 0 has a value. Counted in the order of collectConstantNames, that is Level
    // without describesMode but Mode with it.
    juce::var getChildValue (int index) const override { return index == 0 ? juce::var (3) : juce::var(); }

    /** With describesMode, a constant "Mode" before "Level" that the object describes itself. */
    DebugInformationBase::Ptr getDebugInformationForConstant (const juce::Identifier& constantName) override
    {
        // Level gets nullptr even with describesMode, so one object offers a constant that
        // describes itself beside one that does not.
        if (!describesMode || constantName != juce::Identifier ("Mode"))
            return nullptr;

        auto* e = new SettableDebugInfo();
        e->name = "Console.Mode";
        e->codeToInsert = "Console.Mode";
        e->value = "Fast";
        e->typeText = "Constant";
        e->category = "Modes";
        e->type = 2;
        return e;
    }

    bool describesMode = false;
};

struct DevToolsProvider : ApiProviderBase
{
    juce::ReferenceCountedArray<DebugInformationBase> entries;
    DevToolsObject console;

    int getNumEntries() override { return entries.size(); }
    // An index outside the array gives a null pointer, which is how ReferenceCountedArray answers
    // it.
    DebugInformationBase::Ptr getEntry (int index) override { return entries[index]; }
    juce::String getHoverText (const juce::String& token) override
    {
        // Does not look at the entries: "volume" has this text whether or not a variable of that
        // name was added.
        return token == "volume" ? "volume: 0.5" : juce::String();
    }
    DebugableObjectBase* findDebugObject (const juce::String& token) override
    {
        return token == "Console" ? &console : nullptr;
    }

    void addVariable (const juce::String& name, const juce::String& value, int type = 1)
    {
        auto* e = new SettableDebugInfo();
        e->name = name;
        e->codeToInsert = name;
        e->value = value;
        e->dataType = "double";
        e->category = "Variables";
        e->type = type;
        // The array takes a reference to the new object and so keeps it alive; nothing else here
        // deletes it.
        entries.add (e);
    }
};

struct DevToolsHolder : ApiProviderBase::Holder
{
    DevToolsProvider provider;
    int keyCalls = 0, jumps = 0;
    juce::String lastJumpToken, lastJumpNamespace;

    ApiProviderBase* getProvider() override { return &provider; }

    juce::ValueTree getApiDescription() const override
    {
        juce::ValueTree api ("Api");
        auto addClass = [&] (const char* name, std::initializer_list<std::pair<const char*, const char*>> methods)
        {
            juce::ValueTree c (name);

            for (const auto& [method, arguments] : methods)
            {
                juce::ValueTree m ("method");
                m.setProperty ("name", method, nullptr);
                m.setProperty ("arguments", arguments, nullptr);
                // For "print" this gives "Calls print.".
                m.setProperty ("description", juce::String ("Calls ") + method + ".", nullptr);
                m.setProperty ("returnType", "", nullptr);
                c.appendChild (m, nullptr);
            }

            api.appendChild (c, nullptr);
        };

        addClass ("Console", { { "print", "(value)" }, { "clear", "()" } });
        addClass ("Math", { { "sin", "(x)" }, { "cos", "(x)" }, { "range", "(value, lower, upper)" } });
        return api;
    }

    void jumpToDefinition (const juce::String& token, const juce::String& ns) override
    {
        ++jumps;
        lastJumpToken = token;
        lastJumpNamespace = ns;
    }
};

/** A top-level component the popup is shown in. */
struct DevToolsHost : juce::Component, TopLevelWindowWithOptionalOpenGL
{
};

} // namespace vezu::test
