// The settings editor: one property panel section per settings group, tabs that choose the
// groups, a search field, and "Save", "Cancel" and "Undo". Edits are checked and applied at
// once; only "Save" keeps them.
#pragma once

#include "engine/fonts/EmbeddedTypefaces.h"
#include "engine/settings/VezuSettings.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"
#include "ui/look/BlackTextButtonLookAndFeel.h"
#include "runtime/gui/ScrollbarFader.h"
#include "ui/look/HiPropertyPanelLookAndFeel.h"
#include "ui/markdown/MarkdownHelpButton.h"
#include "ui/modal/QuasiModalComponent.h"
#include "ui/widgets/ToggleButtonList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vezu
{

/** A bit mask row: bit i of the value (a 64-bit integer) switches choice i. */
class ToggleButtonListPropertyComponent : public juce::PropertyComponent,
                                          public ToggleButtonList::Listener,
                                          private juce::Value::Listener
{
public:
    ToggleButtonListPropertyComponent (const juce::String& name, const juce::Value& value,
                                       const juce::StringArray& choices);
    ~ToggleButtonListPropertyComponent() override;

    void refresh() override;
    void toggleButtonWasClicked (ToggleButtonList* list, int index, bool value) override;

    ToggleButtonList& getList() noexcept { return list; }
    juce::Value& getValue() noexcept { return value; }

private:
    void valueChanged (juce::Value&) override { refresh(); }
    void readValue();

    juce::Value value;
    juce::BigInteger bits;
    bool negative = false;
    juce::StringArray choices;
    ToggleButtonList list;
};

class SettingWindows : public juce::Component,
                       public juce::Button::Listener,
                       public QuasiModalComponent,
                       public juce::TextEditor::Listener,
                       public juce::ValueTree::Listener,
                       public SafeChangeListener
{
public:
    /** An empty list shows the registered groups. */
    SettingWindows (VezuSettings::Data& data, const juce::Array<juce::Identifier>& groupsToShow = {});
    ~SettingWindows() override;

    void buttonClicked (juce::Button* b) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void changeListenerCallback (SafeChangeBroadcaster*) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Fills the panel with the sections of these groups. */
    void showGroups (const juce::Array<juce::Identifier>& groups);

    /** The group's tree (invalid when the settings hold none), and its display name. */
    juce::ValueTree getSection (const juce::Identifier& groupId) const;
    juce::String getSectionTitle (const juce::Identifier& groupId) const;

    /** The row that edits one key, appended to the list. */
    void createEditorForKey (const juce::ValueTree& keyTree, juce::Array<juce::PropertyComponent*>& list);

    /** Adds one section for the group, with a help button on each row that has help. */
    void addGroupSection (const juce::Identifier& groupId, juce::PropertyPanel& panel);

    juce::PropertyPanel& getPropertyPanel() noexcept { return content.panel; }
    juce::Button* getTab (const juce::String& text) const;
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }
    juce::TextButton& getUndoButton() noexcept { return undoButton; }
    juce::TextEditor& getSearchField() noexcept { return searchField; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    const juce::Array<juce::Identifier>& getCurrentList() const noexcept { return currentList; }

    /** How "Wrong input" is asked; the answer may come later. Replaceable where no desktop is. */
    using OkCancelQuestion = std::function<void (const juce::String& title, const juce::String& message, int iconType,
                                                 std::function<void (bool)> answer)>;
    OkCancelQuestion askOkCancel;

    class TabButtonLookAndFeel : public juce::LookAndFeel_V3
    {
    public:
        void drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool isHighlighted, bool isDown) override;
    };

private:
    // Its own look, so the rows look the same whatever look the editor around it has.
    struct Content : public juce::Component
    {
        Content()
        {
            laf.setFontForAll (EmbeddedTypefaces::getUIFont (false, 14.0f));
            laf.setWideLabels();
            setLookAndFeel (&laf);
            addAndMakeVisible (panel);

            // Slim bars that fade out while nobody scrolls.
            auto& viewport = panel.getViewport();
            viewport.setScrollBarThickness (13);
            fader.addScrollBarToAnimate (viewport.getVerticalScrollBar());
        }
        ~Content() override
        {
            panel.clear();
            setLookAndFeel (nullptr);
        }
        void resized() override { panel.setBounds (getLocalBounds()); }
        ScrollbarFader fader;
        HiPropertyPanelLookAndFeel laf;
        juce::PropertyPanel panel;
    };

    juce::Array<juce::Identifier> getGroupsOfTab (juce::Button* tab) const;
    void rememberKeys();

    VezuSettings::Data& data;
    TabButtonLookAndFeel tabLaf;
    BlackTextButtonLookAndFeel tickLaf;
    std::unique_ptr<juce::LookAndFeel> alertLaf;

    juce::ToggleButton projectTab{ "Project" }, developmentTab{ "Development" }, docTab{ "Documentation" },
        workbenchTab{ "DIZA Workbench" }, audioTab{ "Audio & Midi" }, allTab{ "All" };

    juce::Array<juce::Identifier> groupsToShow;
    juce::TextButton saveButton{ "Save" }, cancelButton{ "Cancel" }, undoButton{ "Undo" };
    Content content;
    juce::Array<juce::Identifier> currentList;
    juce::TextEditor searchField;
    bool saved = false;
    juce::UndoManager undoManager{ 30000, 30 };

    // Per key child: whether an edit of it was applied, so that cancelling applies what the undo
    // restores.
    struct KeyState
    {
        juce::ValueTree key;
        bool applied = false;
    };
    std::vector<KeyState> keyStates;
    juce::OwnedArray<MarkdownHelpButton> helpButtons;
    KeyState* findKeyState (const juce::ValueTree& key);

    JUCE_DECLARE_WEAK_REFERENCEABLE (SettingWindows)
};

} // namespace vezu
