// The complete code editor: the text editor with the code map and the fold map beside it, their
// two toggle buttons at the top right, and a JSON settings file in which the view options persist
// ("MapWidth", "EnableHover", "AutoAutocomplete", "ShowStickyLines", "LineBreaks", "EnableMap").
// Components inside it store settings through storeSetting, which finds the container above them.
// Message thread only.
#pragma once

#include "ui/codeeditor/CodeMap.h"
#include "ui/codeeditor/FoldMap.h"
#include "ui/codeeditor/TextEditor.h"
#include "ui/look/VezuShapeButton.h"

namespace mcl
{

class FullEditor : public juce::Component, public vezu::PathFactory, public juce::Button::Listener
{
public:
    static constexpr int topBandHeight = 32;

    /** The file every full editor shares unless it is given another. */
    static juce::File getDefaultSettingsFile();

    /** Reads the settings file and applies what it holds. */
    explicit FullEditor (TextDocument& doc, const juce::File& settings = getDefaultSettingsFile());
    ~FullEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* b) override;

    /** "show_fold_map" opens the fold map over the editor. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Writes the setting to the file of the full editor above c (from c's parent on) and
        applies it; nothing without one. A file that holds something other than a JSON object is
        left as it is: the value is applied for this editor only and the fault reported once. */
    static void storeSetting (juce::Component* c, const juce::Identifier& id, const juce::var& value);
    void storeSetting (const juce::Identifier& id, const juce::var& value);

    /** Sets one setting on the editor and the maps, without writing the file. */
    void applySetting (const juce::Identifier& id, const juce::var& value);

    juce::String getId() const override { return "Code Editor"; }
    juce::Path createPath (const juce::String& name) const override;
    juce::Array<Description> getDescriptionList() const override;

    /** Where a damaged settings file is reported; the log by default. */
    std::function<void (const juce::String&)> reportSettingsProblem = [] (const juce::String& m)
    { juce::Logger::writeToLog (m); };

    TextEditor editor;
    int mapWidth = 150;
    bool foldMapOverlay = false;
    juce::Path mapIconOn, mapIconOff;
    vezu::VezuShapeButton mapButton;
    vezu::VezuShapeButton foldMapButton;
    CodeMap codeMap;
    FoldMap foldMap;
    juce::File settingsFile;

private:
    bool settingsProblemReported = false;

    JUCE_DECLARE_NON_COPYABLE (FullEditor)
};

} // namespace mcl

namespace vezu
{

/** The code editor a tool component works with: the component itself, else its nearest parent
    that is one, else the first of its direct children that is one; null for none. */
mcl::FullEditor* findCodeEditorIn (juce::Component* c);

/** The text of the first selection of the editor found from c; empty without one. */
juce::String getSelectedEditorText (juce::Component* c);

/** Inserts the text at the caret of the editor found from c; false without one. */
bool insertTextIntoEditor (juce::Component* c, const juce::String& text);

} // namespace vezu
