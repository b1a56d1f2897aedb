/*
 * Shows a preset browser in a floating tile and translates the tile's layout data to and from the
 * browser's options. The options member is the shared state: fromDynamicObject fills it and passes
 * it to the browser, toDynamicObject writes it out, and resized passes it on again. Properties
 * below FloatingTileContent::numPropertyIds are left to the base class; the panel's own follow
 * them, with names and defaults looked up by index. Without a main controller there is no browser,
 * yet the options can still be read and written.
 */
#include "ui/floatingtiles/PresetBrowserPanel.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "ui/look/ScriptedLookAndFeel.h"

namespace vezu
{

namespace
{
// Looked up by property index minus FloatingTileContent::numPropertyIds, so the order must match
// the panel's property enum. Inserting a key in one place only would shift the names of the
// properties after it.
const char* const presetBrowserPanelKeys[] = {
    "ShowFolderButton",       "ShowSaveButton",    "ShowNotes",        "ShowEditButtons",  "ShowFavoriteIcon",
    "ShowExpansionsAsColumn", "NumColumns",        "ColumnWidthRatio", "EditButtonOffset", "ListAreaOffset",
    "ShowAddButton",          "ShowRenameButton",  "ShowDeleteButton", "ShowSearchBar",    "ButtonsInsideBorder",
    "ColumnRowPadding",       "SearchBarBounds",   "SaveButtonBounds", "MoreButtonBounds", "FavoriteButtonBounds",
    "FullPathFavorites",      "FavoriteIconOffset"
};

using P = PresetBrowserPanel;

// The order the panel writes its own keys in.
const int writeOrder[] = { P::ShowSaveButton,    P::ShowExpansionsAsColumn, P::ShowFolderButton,   P::ShowNotes,
                           P::ShowEditButtons,   P::EditButtonOffset,       P::ShowAddButton,      P::ShowRenameButton,
                           P::ShowDeleteButton,  P::ShowSearchBar,          P::FavoriteIconOffset, P::ShowFavoriteIcon,
                           P::FullPathFavorites, P::ButtonsInsideBorder,    P::NumColumns,         P::ColumnWidthRatio,
                           P::ListAreaOffset,    P::ColumnRowPadding,       P::SearchBarBounds,    P::MoreButtonBounds,
                           P::SaveButtonBounds,  P::FavoriteButtonBounds };

// The var takes its own copy of the array, so later changes to the options do not reach a
// description already written.
juce::var arrayOf (const juce::Array<juce::var>& a)
{
    return juce::var (a);
}
} // namespace

PresetBrowserPanel::PresetBrowserPanel (FloatingTile* parent) : FloatingTileContent (parent)
{
    // Placeholders until fromDynamicObject copies the real colours from the colour holder.
    options.highlightColour = juce::Colour();
    options.backgroundColour = juce::Colour();
    options.textColour = juce::Colour();

    auto& c = getColourHolder();
    const std::pair<int, juce::uint32> defaults[] = { { ColourHolder::bgColour, 0xf7000000 },
                                                      { ColourHolder::textColour, 0xffffffff },
                                                      { ColourHolder::itemColour1, 0xff90ffb1 } };

    // Each colour is set both as the default and as the current value, so the holder has usable
    // colours before a description is read. The values are ARGB: 0xf7000000 is black with an alpha
    // of 247 out of 255.
    for (auto [id, argb] : defaults)
    {
        c.setDefaultColour (id, juce::Colour (argb));
        c.setColour (id, juce::Colour (argb));
    }

    if (auto* mc = getMainController())
    {
        browser = std::make_unique<PresetBrowser> (mc, 810, 500);

        // A script look-and-feel draws the browser once the interface made one.
        if (hostOf (mc)->getScriptCompileBroadcaster().getCurrentScriptLookAndFeel() != nullptr)
        {
            // Chosen once, at construction. The browser only refers to this object, so the panel
            // has to own it for as long as the browser lives.
            lookAndFeel = std::make_unique<ScriptingObjects::ScriptedLookAndFeel::Laf> (mc);
            browser->setLookAndFeel (lookAndFeel.get());
        }

        addAndMakeVisible (*browser);
    }
}

PresetBrowserPanel::~PresetBrowserPanel()
{
    // The browser goes first because it may still refer to the look-and-feel.
    browser = nullptr;
    lookAndFeel = nullptr;
}

juce::var PresetBrowserPanel::toDynamicObject() const
{
    auto obj = FloatingTileContent::toDynamicObject();
    const auto& o = options;

    // Needs a case for each index in writeOrder, since an index without one would be stored as a
    // void value. The results are set directly on the object, so a NumColumns equal to its default
    // of 3 is written too.
    auto valueOf = [&o] (int index) -> juce::var
    {
        switch (index)
        {
        case ShowFolderButton:
            return o.showFolderButton;
        case ShowSaveButton:
            return o.showSaveButton;
        case ShowNotes:
            return o.showNotesLabel;
        case ShowEditButtons:
            return o.showEditButtons;
        case ShowFavoriteIcon:
            return o.showFavoriteIcons;
        case ShowExpansionsAsColumn:
            return o.showExpansions;
        case NumColumns:
            return o.numColumns;
        case ColumnWidthRatio:
            return arrayOf (o.columnWidthRatios);
        case EditButtonOffset:
            return o.editButtonOffset;
        case ListAreaOffset:
            return arrayOf (o.listAreaOffset);
        case ShowAddButton:
            return o.showAddButton;
        case ShowRenameButton:
            return o.showRenameButton;
        case ShowDeleteButton:
            return o.showDeleteButton;
        case ShowSearchBar:
            return o.showSearchBar;
        case ButtonsInsideBorder:
            return o.buttonsInsideBorder;
        case ColumnRowPadding:
            return arrayOf (o.columnRowPadding);
        case SearchBarBounds:
            return arrayOf (o.searchBarBounds);
        case SaveButtonBounds:
            return arrayOf (o.saveButtonBounds);
        case MoreButtonBounds:
            return arrayOf (o.moreButtonBounds);
        case FavoriteButtonBounds:
            return arrayOf (o.favoriteButtonBounds);
        case FullPathFavorites:
            return o.showFullPathFavorites;
        case FavoriteIconOffset:
            return o.favoriteIconOffset;
        default:
            return {};
        }
    };

    // Every own key is written, defaults too.
    for (auto index : writeOrder)
        if (auto* d = obj.getDynamicObject())
            d->setProperty (getDefaultablePropertyId (index), valueOf (index));

    return obj;
}

void PresetBrowserPanel::fromDynamicObject (const juce::var& object)
{
    // The base must read first: the colours and the font fetched further down come from its state.
    FloatingTileContent::fromDynamicObject (object);

    // A missing key reads as its default, not as the option's present value: a description without
    // "NumColumns" sets numColumns back to 3.
    auto get = [&] (int index) { return getPropertyWithDefault (object, index); };
    auto getArray = [&] (int index, juce::Array<juce::var>& target)
    {
        const auto v = get (index);

        // A value that is no array is ignored and the target keeps what it had.
        if (auto* a = v.getArray())
            target = *a;
    };

    auto& o = options;
    o.showFolderButton = (bool) get (ShowFolderButton);
    o.showSaveButton = (bool) get (ShowSaveButton);
    o.showNotesLabel = (bool) get (ShowNotes);
    o.showEditButtons = (bool) get (ShowEditButtons);
    o.showFavoriteIcons = (bool) get (ShowFavoriteIcon);
    o.showExpansions = (bool) get (ShowExpansionsAsColumn);
    o.numColumns = (int) get (NumColumns);
    getArray (ColumnWidthRatio, o.columnWidthRatios);
    o.editButtonOffset = (int) get (EditButtonOffset);
    getArray (ListAreaOffset, o.listAreaOffset);
    o.showAddButton = (bool) get (ShowAddButton);
    o.showRenameButton = (bool) get (ShowRenameButton);
    o.showDeleteButton = (bool) get (ShowDeleteButton);
    o.showSearchBar = (bool) get (ShowSearchBar);
    o.buttonsInsideBorder = (bool) get (ButtonsInsideBorder);
    getArray (ColumnRowPadding, o.columnRowPadding);
    getArray (SearchBarBounds, o.searchBarBounds);
    getArray (SaveButtonBounds, o.saveButtonBounds);
    getArray (MoreButtonBounds, o.moreButtonBounds);
    getArray (FavoriteButtonBounds, o.favoriteButtonBounds);
    o.showFullPathFavorites = (bool) get (FullPathFavorites);
    o.favoriteIconOffset = (int) get (FavoriteIconOffset);

    // Colours and font are not among the panel's own keys; they are copied from the base into the
    // options.
    const auto& c = getColourHolder();
    o.highlightColour = c.getColour (ColourHolder::itemColour1);
    o.backgroundColour = c.getColour (ColourHolder::bgColour);
    o.textColour = c.getColour (ColourHolder::textColour);
    o.font = getFont();

    // Passed on in one go once all fields are set, so the browser is not handed a half-read
    // description.
    if (browser != nullptr)
        browser->setOptions (options);
}

juce::var PresetBrowserPanel::getDefaultProperty (int index) const
{
    if (index < FloatingTileContent::numPropertyIds)
        return FloatingTileContent::getDefaultProperty (index);

    switch (index)
    {
    case ShowFolderButton:
    case ShowSaveButton:
    case ShowNotes:
    case ShowEditButtons:
    case ShowFavoriteIcon:
    case ShowAddButton:
    case ShowRenameButton:
    case ShowDeleteButton:
    case ShowSearchBar:
        return true;
    case ShowExpansionsAsColumn:
    case ButtonsInsideBorder:
    case FullPathFavorites:
        return false;
    case NumColumns:
        return 3;
    case ColumnWidthRatio:
        // One share per column for the default NumColumns of 3, together making up the full width.
        return juce::Array<juce::var> ({ 1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0 });
    case EditButtonOffset:
        return 10;
    case ListAreaOffset:
    case ColumnRowPadding:
        return juce::Array<juce::var> ({ 0, 0, 0, 0 });
    case SearchBarBounds:
    case SaveButtonBounds:
    case MoreButtonBounds:
    case FavoriteButtonBounds:
        // An empty array rather than a void value: getArray in fromDynamicObject then finds an
        // array and clears bounds left from an earlier description.
        return juce::Array<juce::var>();
    case FavoriteIconOffset:
        return 0;
    default:
        return {};
    }
}

juce::Identifier PresetBrowserPanel::getDefaultablePropertyId (int index) const
{
    if (index < FloatingTileContent::numPropertyIds)
        return FloatingTileContent::getDefaultablePropertyId (index);

    // The table starts at the panel's first own property: numPropertyIds + 6 gives entry 6,
    // "NumColumns".
    if (index < numSpecialPanelIds)
        return presetBrowserPanelKeys[index - FloatingTileContent::numPropertyIds];

    // Past the last property the id is invalid, which getPropertyWithDefault and
    // storePropertyUnlessDefault check for before they use a key.
    return {};
}

void PresetBrowserPanel::resized()
{
    if (browser != nullptr)
    {
        browser->setBounds (getLocalBounds());
        // Handed over on each resize as well, so the browser receives the panel's current options
        // even when no description has been read.
        browser->setOptions (options);
    }
}

} // namespace vezu
