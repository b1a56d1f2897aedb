// A small script module type for the script processor core: a module of the tree with a fixed
// list of callbacks, "onInit" and "onNoteOn" unless told otherwise, and stand-in interface
// controls whose restore can be made to throw.
#pragma once

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/KillStateHandler.h"
#include "processors/core/Processor.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::test
{

class ScriptTestModule : public Processor, public JavascriptProcessor
{
public:
    using Callbacks = std::vector<std::pair<juce::String, juce::String>>;

    explicit ScriptTestModule (MainController* mc, Callbacks callbacks = { { "onInit", "" }, { "onNoteOn", "" } })
        : Processor (hostOf (mc), "ScriptTest", 1), JavascriptProcessor (mc)
    {
        for (auto& [name, parameters] : callbacks)
            snippets.add (new SnippetDocument (juce::Identifier (name), parameters));
    }

    ~ScriptTestModule() override { releaseScriptResources(); }

    // Processor
    juce::Identifier getType() const override { return "ScriptTestModule"; }
    juce::String getDescription() const override { return "script test module"; }
    float getAttribute (int) const override { return 0.0f; }
    Processor* getChildProcessor (int) override { return nullptr; }
    const Processor* getChildProcessor (int) const override { return nullptr; }
    int getNumChildProcessors() const override { return 0; }

    // JavascriptProcessor
    void registerApiClasses() override
    {
        ++apiRegistrations;

        if (onRegister)
            onRegister (*getScriptEngine());
    }

    std::function<void (VezuJavascriptEngine&)> onRegister;
    SnippetDocument* getSnippet (int i) override { return snippets[i]; }
    const SnippetDocument* getSnippet (int i) const override { return snippets[i]; }
    int getNumSnippets() const override { return snippets.size(); }

    void postCompileCallback() override
    {
        auto& ksh = getModuleHost()->getKillStateHandler();
        compiledOnThread = ksh.getCurrentThread();
        stateWhileCompiling = ksh.getState();
        ++postCompileCalls;
    }

    // Stand-in interface controls.
    bool hasInterfaceContent() const override { return !controls.isEmpty(); }
    void saveInterfaceValues() override { ++saves; }
    int getNumRestorableControls() const override { return controls.size(); }

    void restoreControl (int index) override
    {
        if (controls[index].isNotEmpty())
            throw controls[index];

        restored.add (index);
    }

    /** The text of a callback, set directly. */
    void setText (int index, const juce::String& text) { snippets[index]->replaceContent (text); }

    juce::OwnedArray<SnippetDocument> snippets;
    juce::StringArray controls; // a non-empty entry throws that text when restored
    juce::Array<int> restored;
    std::atomic<int> apiRegistrations{ 0 }, postCompileCalls{ 0 }, saves{ 0 };
    std::atomic<int> compiledOnThread{ -1 }, stateWhileCompiling{ -1 };

protected:
    void applyAttribute (int, float) override {}
};

} // namespace vezu::test
