// The floating-tile documentation panel: the project's documentation opened at a start link, or
// a fixed markdown text from the panel's own data, shown in the engine's browser.
//
// Threads: message thread.
#pragma once

#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/markdown/MarkdownPreview.h"

namespace vezu
{

class MarkdownEditorPanel;

/** The browser on the engine's documentation holder. A fixed text never asks for a rebuild.
    Editing opens the shown page's source in a markdown editor panel of the same window. */
class VezuMarkdownPreview : public MarkdownPreview
{
public:
    using MarkdownPreview::MarkdownPreview;

    void rebuildDatabase() override;

    /** On, without a repository to edit, asks for its folder first (a refusal switches the
        edit button off again); off offers to update the cached documentation. */
    void enableEditing (bool shouldBeEnabled) override;

    /** Opens the link's source file (the shown page for an invalid link), or with
        showExactContent the shown text as a new document, in the window's editor panel. */
    void editCurrentPage (const MarkdownLink& link, bool showExactContent) override;

    /** The page's source file: the first existing file the link names under the roots of the
        browser's file resolvers and of the holder; an empty file when there is none. */
    juce::File findSourceFile (const MarkdownLink& link) const;

    /** The first markdown editor panel below the window's root tile, or null. */
    MarkdownEditorPanel* findEditorPanel();

    /** Titles the browser's tile and folds or unfolds the editor tiles beside it. */
    void updateEditingLayout();

    /** A folder with a "vezu-modules" folder is a documentation repository. */
    static bool isRepositoryRoot (const juce::File& folder);

    bool showsCustomContent = false;

private:
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VezuMarkdownPreview)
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
