// A full editor over a document of its own, with a settings file in the temporary folder that
// goes with it, optionally shown on the desktop so that the code map builds its bars.
#pragma once

#include "CodeEditorTestSupport.h"
#include "ui/codeeditor/FullEditor.h"
#include "ui/codeeditor/JavascriptTokeniser.h"

namespace vezu::test
{

/** Script colouring and brace folds, as the product's scripts get them. */
struct FullEditorScriptLanguage : mcl::LanguageManager
{
    std::unique_ptr<juce::CodeTokeniser> createCodeTokeniser() override
    {
        return std::make_unique<vezu::JavascriptTokeniser>();
    }

    juce::Identifier getLanguageId() const override { return "Javascript"; }
    void processFoldLabel (juce::String&) override {}
    void addTokenProviders (mcl::TokenCollection&) override {}
};

inline juce::File makeFullEditorSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("vezu-full-editor-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()))
        .getChildFile ("code_editor.json");
}

struct FullEditorRig
{
    explicit FullEditorRig (const juce::String& text, juce::File settings = makeFullEditorSettingsFile())
        : settingsFile (std::move (settings))
    {
        code.setNewLineCharacters ("\n");
        code.replaceAllContent (text);
        makeEditor();
    }

    ~FullEditorRig()
    {
        editor = nullptr;
        settingsFile.getParentDirectory().deleteRecursively();
    }

    void makeEditor()
    {
        editor = nullptr;
        editor = std::make_unique<mcl::FullEditor> (doc, settingsFile);
        editor->reportSettingsProblem = [this] (const juce::String& m) { reports.add (m); };
        editor->editor.setLanguageManager (std::make_unique<FullEditorScriptLanguage>());
        window.addAndMakeVisible (*editor);
        window.setSize (800, 480);
        editor->setBounds (window.getLocalBounds());
    }

    void setSize (int w, int h)
    {
        window.setSize (w, h);
        editor->setBounds (window.getLocalBounds());
    }

    /** The code map only maps a document it can be seen on. */
    void show()
    {
        window.addToDesktop (0);
        window.setVisible (true);
    }

    juce::File settingsFile;
    juce::StringArray reports;
    juce::CodeDocument code;
    mcl::TextDocument doc{ code };
    juce::Component window;
    std::unique_ptr<mcl::FullEditor> editor;
};

} // namespace vezu::test
