// The labelled input elements of a multipage dialog: a label, an editor and the help button in
// a row, the editor's value bound to the element's id. Text inputs (with completions), choices,
// buttons (toggles, radio groups, action triggers) and a plain code document.
//
// Threads: message thread.
#pragma once

#include "dialogs/multipage/PageBase.h"
#include "runtime/gui/TextEditorWithAutocomplete.h"
#include "ui/widgets/SubmenuComboBox.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vezu::multipage::factory
{

class LabelledComponent : public PageBase
{
public:
    /** Takes ownership of the editor. */
    LabelledComponent (Dialog& dialog, int width, const juce::var& description, juce::Component* editorToOwn);
    ~LabelledComponent() override;

    /** The creator of every labelled element type; an empty function for other names. */
    static PageInfo::CreateFunction getBuiltInCreator (const juce::Identifier& type);

    /** "Text" and "Tooltip", which the editor may change later. */
    virtual juce::Result loadFromInfo (const juce::var& description);

    void postInit() override;
    void resized() override;

    template <class T> T& getEditor() const { return *static_cast<T*> (editor.get()); }
    juce::Component* getEditorComponent() const noexcept { return editor.get(); }
    const juce::String& getLabel() const noexcept { return label; }

protected:
    juce::String label;
    bool required = false;
    bool enabled = true;
    bool showLabel = true;
    std::unique_ptr<juce::Component> editor;
};

class TextInput : public LabelledComponent, public TextEditorWithAutocompleteComponent
{
public:
    TextInput (Dialog& dialog, int width, const juce::var& description);
    ~TextInput() override;

    juce::Result loadFromInfo (const juce::var& description) override;
    void postInit() override;
    juce::Result checkGlobalState (juce::var globalState) override;

    juce::TextEditor* getTextEditor() override { return dynamic_cast<juce::TextEditor*> (editor.get()); }
    juce::String getAutocompleteKey() const override { return id.toString(); }

    void timerCallback() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    /** The text as it is stored: the comma-separated parts with "ParseArray", else the text. */
    juce::var getValueFromText() const;

private:
    bool callOnTyping = false;
    juce::String emptyText;
    bool parseArray = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TextInput)
};

class Choice : public LabelledComponent
{
public:
    Choice (Dialog& dialog, int width, const juce::var& description);

    juce::Result loadFromInfo (const juce::var& description) override;
    void postInit() override;
    juce::Result checkGlobalState (juce::var globalState) override;

    void onSelectionChange();

    /** 0 "Text", 1 "Index", 2 "ID"; -1 for another text, which writes nothing. */
    int getValueMode() const noexcept { return valueMode; }

private:
    void writeSelection();

    int valueMode = 0;
    bool useCustomPopup = false;
};

class Button : public juce::Button::Listener, public LabelledComponent
{
public:
    Button (Dialog& dialog, int width, const juce::var& description);
    ~Button() override;

    juce::Result loadFromInfo (const juce::var& description) override;
    void postInit() override;
    juce::Result checkGlobalState (juce::var globalState) override;
    void buttonClicked (juce::Button* b) override;

    juce::Button& getButton() const { return getEditor<juce::Button>(); }
    const juce::Array<juce::Button*>& getRadioGroup() const noexcept { return radioGroup; }

private:
    static juce::Component* createButton (const juce::var& description);

    bool trigger = false;
    juce::Array<juce::Button*> radioGroup;
    int radioIndex = -1;
    bool mustBeTicked = false;
};

/** The edited text and the name of its language; it draws nothing itself. */
struct EditorType : public juce::Component
{
    juce::String syntax;
    juce::CodeDocument document;
};

class CodeEditor : public LabelledComponent
{
public:
    CodeEditor (Dialog& dialog, int width, const juce::var& description);

    void postInit() override;

    /** Stores the document's text. */
    juce::Result checkGlobalState (juce::var globalState) override;

    EditorType& getEditorType() const { return getEditor<EditorType>(); }
};

} // namespace vezu::multipage::factory
