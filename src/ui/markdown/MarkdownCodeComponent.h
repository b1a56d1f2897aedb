// The child component of a fenced code block: a read-only code editor coloured by the block's
// syntax type, collapsed behind a veil with an "Expand this code" button above 20 lines; the
// snapshot variant shows the picture of a floating-tile layout instead of its JSON. Both
// write the block's HTML for the export.
//
// Threads: made, sized and deleted under the message manager's lock (any thread).
#pragma once

#include "ui/look/AlertWindowLookAndFeel.h"
#include "runtime/gui/PathFactory.h"
#include "ui/markdown/MarkdownParser.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace vezu
{

/** Colours "snippet" blocks: a line from a "{" on is content (type 1), the rest normal (0). */
class MarkdownParser::SnippetTokeniser : public juce::CodeTokeniser
{
public:
    ~SnippetTokeniser() override = default;

    int readNextToken (juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};

namespace MarkdownCodeHelpers
{
/** The tokeniser of a syntax type, or null for plain text. */
std::unique_ptr<juce::CodeTokeniser> createTokeniser (int syntaxType);

/** The picture address of a floating-tile block: "/images/floating-tile_" + its "Type". */
juce::String getFloatingTileImageURL (const juce::String& json);

/** The block as HTML: the escaped code in a pre/code pair classed by the syntax type, or for a
    floating tile a paragraph with the picture at imagePath. */
juce::String codeToHtml (int syntaxType, const juce::String& code, const juce::String& imagePath = {});
} // namespace MarkdownCodeHelpers

class MarkdownCodeComponentBase : public juce::Component, public juce::Button::Listener
{
public:
    /** Blocks with more lines start collapsed. */
    static constexpr int maxOpenLines = 20;

    class Factory : public PathFactory
    {
    public:
        juce::String getId() const override { return "Copy Icon"; }
        juce::Path createPath (const juce::String& name) const override;
    };

    class Overlay : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xaa262626)); }
    };

    /** The document holds the code; the creator then calls initialiseEditor and
        createButtonAndOverlay (the snapshot variant does both itself). */
    MarkdownCodeComponentBase (int syntaxType, const juce::String& code, float fontSize, MarkdownParser* parent);
    ~MarkdownCodeComponentBase() override;

    virtual void addImageLinks (juce::Array<MarkdownLink>&) {}
    virtual juce::String getHtml() const;
    virtual void initialiseEditor();
    virtual int getPreferredHeight();
    virtual bool isCollapsed() const;

    // The code block's own description names it so; the code editor's summary calls it addEditorAndButton.
    void createButtonAndOverlay();

    void resized() override;
    void buttonClicked (juce::Button* b) override;

    int getSyntaxType() const noexcept { return syntaxType; }
    bool isExpanded() const noexcept { return expanded; }
    juce::CodeDocument& getDocument() noexcept { return *document; }
    juce::CodeEditorComponent* getEditor() const noexcept { return editor.get(); }
    juce::TextButton* getExpandButton() const noexcept { return expandButton.get(); }
    Overlay& getOverlay() noexcept { return overlay; }
    juce::CodeTokeniser* getTokeniser() const noexcept { return tokeniser.get(); }

    /** The x of the code, right of the line-number gutter, in an unscrolled editor. */
    int getGutterWidth() const;

protected:
    Factory iconFactory;
    Overlay overlay;
    int syntaxType = 0;
    float fontSize = 18.0f;
    std::unique_ptr<juce::CodeDocument> document;
    std::unique_ptr<juce::CodeTokeniser> tokeniser;
    std::unique_ptr<juce::CodeEditorComponent> editor;
    AlertWindowLookAndFeel buttonLookAndFeel;
    std::unique_ptr<juce::TextButton> expandButton;
    bool expanded = false;
    MarkdownParser* parent = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MarkdownCodeComponentBase)
};

class SnapshotMarkdownCodeComponent : public MarkdownCodeComponentBase
{
public:
    SnapshotMarkdownCodeComponent (int syntaxType, const juce::String& code, MarkdownParser* parent);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void addImageLinks (juce::Array<MarkdownLink>& links) override;
    juce::String getHtml() const override;
    int getPreferredHeight() override;

    const MarkdownLink& getSnapshotLink() const noexcept { return snapshotLink; }

private:
    MarkdownLink snapshotLink;
    juce::Image snapshot;
};

} // namespace vezu
