// The labelled input elements of a multipage dialog: a label, an editor and the help button in
// a row, the editor's value bound to the element's id. Text inputs (with completions), choices,
// buttons (toggles, radio groups, action triggers) and a plain code document.
//
// Threads: message thread.
#pragma once

#include "dialogs/multipage/PageBase.h"
#include "runtime/gui/TextEditorWithAutocomplete.h"
#include "runtime/updaters/LambdaBroadcaster.h"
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

    /** The shown label's text display; none without a label or while it is hidden. */
    juce::Component* getLabelDisplay() const;

protected:
    /** A label past a share of the row is elided: the fields keep their room. */
    void capLabelWidth();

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

    static juce::Identifier getStaticId();
    DefaultProperties getDefaultProperties() const override;
    ~TextInput() override;

    juce::Result loadFromInfo (const juce::var& description) override;
    void postInit() override;
    juce::Result checkGlobalState (juce::var globalState) override;

    juce::TextEditor* getTextEditor() override { return dynamic_cast<juce::TextEditor*> (editor.get()); }
    juce::String getAutocompleteId() const override { return id.toString(); }

    void pauseElapsed() override;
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

    static juce::Identifier getStaticId();
    DefaultProperties getDefaultProperties() const override;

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

    static juce::Identifier getStaticId();
    DefaultProperties getDefaultProperties() const override;
    ~Button() override;

    juce::Result loadFromInfo (const juce::var& description) override;
    void postInit() override;
    juce::Result checkGlobalState (juce::var globalState) override;
    void buttonClicked (juce::Button* b) override;

    juce::Button& getButton() const { return getEditor<juce::Button>(); }
    const juce::Array<juce::Button*>& getRadioGroup() const noexcept { return radioGroup; }

    /** The icon of "Icon" (an encoded path or a text asset holding one) for any name asked;
        a text that gives no path gives the default icon. */
    struct IconFactory : public PathFactory
    {
        IconFactory (Dialog* d, const juce::var& description) : dialog (d), info (description) {}
        juce::Path createPath (const juce::String&) const override;

        Dialog* dialog;
        juce::var info;
    };

private:
    /** Icon buttons also take the shape and colours of the state. */
    static void setRadioState (juce::Button& b, bool on);

    static juce::Component* createButton (Dialog& dialog, juce::Button::Listener* listener,
                                          const juce::var& description);

    bool trigger = false;
    juce::Array<juce::Button*> radioGroup;
    int radioIndex = -1;
    bool mustBeTicked = false;
};

/** A path field and a "Browse" button with the system's chooser. A typed path counts once
    Return is pressed; listeners of fileBroadcaster hear of every new file. */
class BetterFileSelector : public simple_css::FlexboxComponent,
                           public juce::TextEditor::Listener,
                           private juce::ComponentListener
{
public:
    BetterFileSelector (const juce::String& name, const juce::File& initialFile, bool chooseDirectory,
                        bool chooseFileToSave, const juce::String& wildcard);
    ~BetterFileSelector() override;

    /** The same file again (letter case aside) changes nothing. */
    void setCurrentFile (const juce::File& f, juce::NotificationType n);
    const juce::File& getCurrentFile() const noexcept { return currentFile; }

    /** An absolute path sets the file, an empty text the empty file; a relative one is
        ignored. */
    void applyTypedPath();

    juce::TextEditor& getTextEditor() noexcept { return pathField; }
    juce::TextButton& getBrowseButton() noexcept { return browseButton; }

    LambdaBroadcaster<juce::File> fileBroadcaster;

    /** The current file's full path, unless the user is typing another. */
    void showPath();

private:
    struct PathField : juce::TextEditor
    {
        void focusGained (FocusChangeType cause) override
        {
            if (onFocusGained)
                onFocusGained();

            juce::TextEditor::focusGained (cause);
        }

        // A single-line field has no rows to move between: up and down go on to the parent.
        bool keyPressed (const juce::KeyPress& key) override
        {
            if (!isMultiLine() && (key.isKeyCode (juce::KeyPress::upKey) || key.isKeyCode (juce::KeyPress::downKey)))
                return false;

            return juce::TextEditor::keyPressed (key);
        }

        std::function<void()> onFocusGained;
    };

    void browse();
    void chooseDirectory (bool askedBefore);
    void focusDialogLater();
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override;

    juce::File currentFile;
    PathField pathField;
    juce::String shownPath;
    juce::TextButton browseButton{ "Browse" };
    const bool directory, save;
    const juce::String wildcard;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BetterFileSelector)
};

class FileSelector : public LabelledComponent
{
public:
    FileSelector (Dialog& dialog, int width, const juce::var& description);

    DefaultProperties getDefaultProperties() const override;
    ~FileSelector() override;

    void postInit() override;

    /** Folders are created; a save file may be missing; a typed path counts. */
    juce::Result checkGlobalState (juce::var globalState) override;

    BetterFileSelector& getSelector() const { return getEditor<BetterFileSelector>(); }

private:
    bool isDirectory = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileSelector)
};

class ColourChooser : public LabelledComponent, public juce::ChangeListener
{
public:
    ColourChooser (Dialog& dialog, int width, const juce::var& description);

    static juce::Identifier getStaticId();
    DefaultProperties getDefaultProperties() const override;
    ~ColourChooser() override;

    juce::Result loadFromInfo (const juce::var&) override { return juce::Result::ok(); }
    void postInit() override;
    juce::Result checkGlobalState (juce::var) override { return juce::Result::ok(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::ColourSelector& getSelector() const { return getEditor<juce::ColourSelector>(); }

private:
    std::unique_ptr<juce::LookAndFeel_V4> selectorLook;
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

    static juce::Identifier getStaticId();

    void postInit() override;

    /** Stores the document's text. */
    juce::Result checkGlobalState (juce::var globalState) override;

    EditorType& getEditorType() const { return getEditor<EditorType>(); }
};

} // namespace vezu::multipage::factory
