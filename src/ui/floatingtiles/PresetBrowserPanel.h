// The "PresetBrowser" panel: a preset browser filling the tile, configured by the panel's
// colours, font and 22 options of its own, which are applied on loading and on every resize.
#pragma once

#include "ui/floatingtiles/FloatingTileContent.h"
#include "ui/presetbrowser/PresetBrowser.h"

namespace vezu
{

class PresetBrowserPanel : public FloatingTileContent, public juce::Component
{
public:
    enum SpecialPanelIds
    {
        ShowFolderButton = FloatingTileContent::numPropertyIds,
        ShowSaveButton,
        ShowNotes,
        ShowEditButtons,
        ShowFavoriteIcon,
        ShowExpansionsAsColumn,
        NumColumns,
        ColumnWidthRatio,
        EditButtonOffset,
        ListAreaOffset,
        ShowAddButton,
        ShowRenameButton,
        ShowDeleteButton,
        ShowSearchBar,
        ButtonsInsideBorder,
        ColumnRowPadding,
        SearchBarBounds,
        SaveButtonBounds,
        MoreButtonBounds,
        FavoriteButtonBounds,
        FullPathFavorites,
        FavoriteIconOffset,
        numSpecialPanelIds
    };

    /** Without a main controller (a layout drawn on its own) the panel holds no browser. */
    explicit PresetBrowserPanel (FloatingTile* parent);
    ~PresetBrowserPanel() override;

    static juce::Identifier getPanelId() { return "PresetBrowser"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }
    bool showTitleInPresentationMode() const override { return false; }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;
    juce::var getDefaultProperty (int index) const override;
    int getNumDefaultableProperties() const override { return numSpecialPanelIds; }
    juce::Identifier getDefaultablePropertyId (int index) const override;

    const PresetBrowser::Options& getOptions() const noexcept { return options; }
    PresetBrowser* getPresetBrowser() const noexcept { return browser.get(); }

    void resized() override;

private:
    std::unique_ptr<PresetBrowser> browser;
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    PresetBrowser::Options options;
};

} // namespace vezu
