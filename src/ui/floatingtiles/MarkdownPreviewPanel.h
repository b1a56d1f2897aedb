// The floating-tile documentation panel: the project's documentation opened at a start link, or
// a fixed markdown text from the panel's own data, shown in the engine's browser.
//
// Threads: message thread.
#pragma once

#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/markdown/MarkdownPreview.h"

namespace vezu
{

/** The browser on the engine's documentation holder. A fixed text never asks for a rebuild. */
class VezuMarkdownPreview : public MarkdownPreview
{
public:
    using MarkdownPreview::MarkdownPreview;

    void rebuildDatabase() override;
    void enableEditing (bool shouldBeEnabled) override { editingEnabled = shouldBeEnabled; }

    bool showsCustomContent = false;
};

class MarkdownPreviewPanel : public juce::Component, public FloatingTileContent
{
public:
    enum SpecialPanelIds
    {
        ShowToc = FloatingTileContent::numPropertyIds,
        ShowSearch,
        ShowBack,
        BoldFontName,
        FixTocWidth,
        StartURL,
        ServerUpdateURL,
        CustomContent,
        numSpecialPanelIds
    };

    explicit MarkdownPreviewPanel (FloatingTile* parent);
    ~MarkdownPreviewPanel() override;

    static juce::Identifier getPanelId() { return "MarkdownPanel"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;
    juce::var getDefaultPropertyValue (int index) const override;
    int getDefaultPropertyCount() const override { return numSpecialPanelIds; }
    juce::Identifier getDefaultPropertyIdAt (int index) const override;

    void initPreview();

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    VezuMarkdownPreview* getPreview() const noexcept { return preview.get(); }

    /** The options mask the switches give the browser. */
    int getViewOptions() const;

private:
    bool showSearch = true, showBack = true, showToc = true;
    int fixTocWidth = -1;
    juce::String boldFontName;
    MarkdownStyleData style;
    juce::String startURL = "/", serverUpdateURL, customContent;
    std::unique_ptr<VezuMarkdownPreview> preview;
};

} // namespace vezu
