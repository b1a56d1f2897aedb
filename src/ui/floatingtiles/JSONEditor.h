// A small code editor for JSON-like text with an Apply button (or F5), a status line and a
// resize corner. It edits a panel's description, shows a text or value read-only, or gives its
// owner the parsed text.
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace vezu
{

class ObjectWithDefaultProperties;
class FloatingTilePopup;

class JSONEditor : public juce::Component, public juce::Button::Listener, public juce::CodeDocument::Listener
{
public:
    using ParseFunction = std::function<juce::Result (const juce::String&, juce::var&)>;
    using Callback = std::function<void (const juce::var&)>;

    static constexpr const char* errorTitle = "JSON Parser Error";

    /** Edits the panel's description; the panel must be a component. */
    explicit JSONEditor (ObjectWithDefaultProperties* panel);

    /** Shows the text read-only, coloured by the tokeniser (owned; a default one when null). */
    JSONEditor (const juce::String& text, juce::CodeTokeniser* tokeniser);

    /** Shows the value as JSON text, read-only. */
    explicit JSONEditor (const juce::var& value);

    ~JSONEditor() override;

    void setParseFunction (ParseFunction f);

    /** Replaces the apply callback and clears closeAfterApply. The editor-from-a-value
        description names it setCallback, the tile menu's JSON editor description
        setApplyCallback; both are the tiles' own, and the name every opener calls stays. */
    void setCallback (Callback f);
    void setEditable (bool shouldBeEditable);
    void makeEditable() { setEditable (true); }

    void executeCallback();
    void replace();

    /** Shows a parse error; the engine's message window unless a test looks at it instead. */
    std::function<void (const juce::String& title, const juce::String& message)> showError;

    /** Closes the enclosing popup 200 ms after a successful apply. */
    bool closeAfterApply = false;

    juce::CodeDocument& getDocument() noexcept { return *document; }
    juce::CodeEditorComponent& getEditor() noexcept { return *editor; }
    juce::CodeTokeniser* getTokeniser() const noexcept { return tokeniser.get(); }
    juce::Label& getStatusLabel() noexcept { return *statusLabel; }
    juce::TextButton& getApplyButton() noexcept { return *applyButton; }
    juce::ResizableCornerComponent& getResizer() noexcept { return *resizer; }
    const juce::ComponentBoundsConstrainer& getConstrainer() const noexcept { return constrainer; }

    /** What a click on a view of a value does: an object or an array opens read-only in a
        "JSON Viewer" popup (600 x 400) of the root tile, at the view's bottom centre. Any other
        value, or a view outside a tile, opens nothing (null). */
    static FloatingTilePopup* showViewer (juce::Component& view, const juce::var& value);

    /** The text of a value as this editor shows it: several lines, at most 8 decimals. */
    static juce::String toText (const juce::var& value);

    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void buttonClicked (juce::Button* b) override;

    void codeDocumentTextInserted (const juce::String& newText, int insertIndex) override;
    void codeDocumentTextDeleted (int startIndex, int endIndex) override;

    /** Whether an edit is old enough to be reported (edits right after opening are not). */
    void setCreationTimeForTesting (juce::uint32 t) noexcept { creationTime = t; }

private:
    void setup (const juce::String& text, juce::CodeTokeniser* tokeniserToUse, bool readOnly);

    /** The status line and the apply button every constructor adds. */
    void addStatusComponents();
    bool apply();
    void markEdited();

    juce::uint32 creationTime;
    ParseFunction parseFunction;
    Callback applyCallback;
    juce::Component::SafePointer<juce::Component> editedObject;

    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;
    std::unique_ptr<juce::CodeDocument> document;
    std::unique_ptr<juce::CodeTokeniser> tokeniser;
    std::unique_ptr<juce::CodeEditorComponent> editor;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::TextButton> applyButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (JSONEditor)
};

} // namespace vezu
