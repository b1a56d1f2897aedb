// The markdown editor panel: a code editor on one markdown document beside the documentation
// browser that renders it, with buttons for files, the live preview and the three insert popups.
//
// Threads: message thread.
#pragma once

#include "ui/codeeditor/FullEditor.h"
#include "ui/codeeditor/MarkdownPreviewSyncer.h"
#include "ui/floatingtiles/FloatingTileContent.h"
#include "runtime/gui/PathFactory.h"
#include "ui/look/VezuShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class MarkdownPreview;

class MarkdownEditorPanel : public juce::Component,
                            public FloatingTileContent,
                            public juce::Button::Listener,
                            public juce::Timer
{
public:
    struct Factory : public PathFactory
    {
        juce::String getId() const override { return "Markdown Editor"; }
        juce::Path createPath (const juce::String& name) const override;
    };

    explicit MarkdownEditorPanel (FloatingTile* parent);
    ~MarkdownEditorPanel() override;

    static juce::Identifier getPanelId();
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    /** Without a browser of its own the panel takes the main controller's current one; true
        when it has one afterwards. */
    bool initMarkdownPreview();

    /** Renders this document in the browser and scrolls the two together. */
    void setPreview (MarkdownPreview* p);
    MarkdownPreview* getPreview() const;

    /** Replaces the document with the file's text; the title names the file. */
    void loadFile (const juce::File& f);

    /** A new document without a file, titled "Editor". */
    void loadText (const juce::String& text);

    /** Writes the document with "\n" line ends; false without a file or when writing fails. */
    bool saveToFile (const juce::File& f);
    const juce::File& getCurrentFile() const noexcept { return currentFile; }

    /** The front matter a new page starts with. */
    static juce::String createNewFileText (const juce::String& keyword);

    mcl::TextEditor* getTextEditor() noexcept { return editor != nullptr ? &editor->editor : nullptr; }
    mcl::FullEditor* getFullEditor() noexcept { return editor.get(); }
    juce::CodeDocument& getDocument() noexcept { return codeDocument; }

    /** The insert popups show in the root tile, next to the button that opened them. */
    void showPopup (std::unique_ptr<juce::Component> popup, juce::Component* attachTo);

    /** Gives the editor the keyboard focus on the next message-thread turn. */
    void focusEditorLater();

    void buttonClicked (juce::Button* b) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int refreshMilliseconds = 500;

    Factory factory;
    VezuShapeButton newButton, openButton, saveButton, previewButton, tableButton, linkButton, imageButton;

private:
    void createNewFile();
    void openFile();
    void saveFile();
    void updatePreview();
    juce::File getDatabaseRoot() const;

    juce::CodeDocument codeDocument;
    mcl::TextDocument document{ codeDocument };

    // They go in the reverse of this order: the syncer before the editor it follows.
    std::unique_ptr<mcl::FullEditor> editor;
    juce::Component::SafePointer<MarkdownPreview> preview;
    std::unique_ptr<mcl::MarkdownPreviewSyncer> syncer; // renders the typed text, scrolls both alike
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File currentFile;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MarkdownEditorPanel)
};

} // namespace vezu
