// The base of every panel a floating tile shows: seven default-able properties ("Type", "Title",
// "StyleData", "ColourData", "LayoutData", "Font", "FontSize"), the panel's colour set, a weak
// link to its tile and its titles. Each panel adds juce::Component as a further base; the tile
// keeps its content as a component and reaches this interface by a dynamic cast.
#pragma once

#include "ui/floatingtiles/ObjectWithDefaultProperties.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace vezu
{

class FloatingTile;
class MainController;
class ModuleHost;

class FloatingTileContent : public ObjectWithDefaultProperties
{
public:
    enum PanelPropertyId
    {
        Type = 0,
        Title,
        StyleData,
        ColourData,
        LayoutData,
        Font,
        FontSize,
        numPropertyIds
    };

    class ColourHolder;
    class Factory;

    /** Message thread; the tile hosts the panel and outlives it in normal use. */
    explicit FloatingTileContent (FloatingTile* parent);
    ~FloatingTileContent() override;

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;

    /** The seven above, then the properties the panel's classes added. */
    juce::var getDefaultProperty (int index) const override;
    int getNumDefaultableProperties() const override { return numPropertyIds + (int) panelProperties.size(); }
    juce::Identifier getDefaultablePropertyId (int index) const override;

    virtual juce::String getTitle() const { return getIdentifierForBaseClass().toString(); }

    /** The panel type's registered id. The panels' own descriptions name it so; a script
        objects' description calls it getTypeId, and the owners' name holds. */
    virtual juce::Identifier getIdentifierForBaseClass() const = 0;

    // The content base's own description names these two showTitleInPresentationMode and
    // siblingContentChanged; the tile, container and factory descriptions call them wantsTitleBar
    // and siblingChanged. The base's own names hold: it declares them.

    /** Whether the tile shows a title bar while layout editing is off. */
    virtual bool showTitleInPresentationMode() const { return true; }

    /** Called on every panel of a container after one of its tiles got new content. */
    virtual void siblingContentChanged() {}

    virtual int getFixedWidth() const { return 0; }
    virtual int getFixedHeight() const { return 0; }

    /** The panel named by the description's "Type" ("Empty" when it has none, the factory's
        first type when it names no registered one, an empty placeholder for a description that
        is no object). The panel has not read the description yet. */
    static std::unique_ptr<FloatingTileContent> createPanel (const juce::var& description, FloatingTile* tile);

    static juce::Identifier getEmptyPanelId();

    /** The tile that hosts the panel, or null once it is gone. */
    FloatingTile* getParentShell() const;

    /** The tile's area below its title bar (empty when folded or without a tile). */
    juce::Rectangle<int> getParentContentBounds() const;

    /** The fixed width in a side-by-side container, the fixed height in a stacked one, else 0. */
    int getFixedSizeForOrientation() const;

    bool showTitleBar() const;
    bool showFoldButton() const;

    void setCustomTitle (const juce::String& t) { customTitle = t; }
    const juce::String& getCustomTitle() const noexcept { return customTitle; }

    /** The title the tile shows (module-bound panels build it); repaints the tile and the
        nearest container's layout, so tab names follow. */
    void setDynamicTitle (const juce::String& t);
    const juce::String& getDynamicTitle() const noexcept { return dynamicTitle; }

    /** The dynamic title, else the custom title, else getTitle(); for an untitled container its
        first tile's best title. */
    juce::String getBestTitle() const;

    /** The main controller of the parent tile (null without one). */
    MainController* getMainController() const;
    ModuleHost* getModuleHost() const;

    /** The font named by "Font" at "FontSize", or the default font at height 14. */
    juce::Font getFont() const;
    const juce::String& getFontName() const noexcept { return fontName; }
    float getFontSize() const noexcept { return fontSize; }

    const juce::var& getStyleData() const noexcept { return styleData; }

    ColourHolder& getColourHolder() noexcept { return *colours; }
    const ColourHolder& getColourHolder() const noexcept { return *colours; }

    /** For ids 0 ... 4 the colour and its default both; other ids change nothing. Returns the
        id. */
    int setDefaultPanelColour (int id, juce::Colour c);

    /** The panel as a component (every panel class is one). */
    juce::Component* asComponent();
    const juce::Component* asComponent() const;

protected:
    /** A property a panel class adds: its key and its default. */
    struct PanelProperty
    {
        juce::Identifier id;
        juce::var defaultValue;
    };

    /** Adds the class's properties, numbered from firstIndex (its enumeration's first id, which
        has to be the next free index); a class adds them in its constructor, so a base's come
        before its subclass's. */
    void addPanelProperties (int firstIndex, std::initializer_list<PanelProperty> properties);

private:
    friend class FloatingTile; // a swap moves the panel into another tile

    const PanelProperty* getPanelProperty (int index) const;

    std::unique_ptr<ColourHolder> colours;
    juce::String fontName;
    float fontSize = 14.0f;
    juce::var styleData;
    juce::Component::SafePointer<juce::Component> parentTile;
    juce::String customTitle;
    juce::String dynamicTitle;
    std::vector<PanelProperty> panelProperties;
};

/** The five named colours of a panel, each with a current value and a default, saved as
    "ColourData". A colour is written as its ARGB value in lower-case hexadecimal. */
class FloatingTileContent::ColourHolder : public ObjectWithDefaultProperties
{
public:
    enum ColourId
    {
        bgColour = 0,
        textColour,
        itemColour1,
        itemColour2,
        itemColour3,
        numColourIds
    };

    ColourHolder();

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;
    juce::var getDefaultProperty (int index) const override;
    int getNumDefaultableProperties() const override { return numColourIds; }
    juce::Identifier getDefaultablePropertyId (int index) const override;

    /** Indexes outside 0 ... 4 are ignored. */
    void setColour (int index, juce::Colour c);
    void setDefaultColour (int index, juce::Colour c);

    /** Sets each listed colour (as ARGB) and makes it the index's default as well. */
    void setColoursAndDefaults (std::initializer_list<std::pair<int, juce::uint32>> colours);

    /** Transparent black outside 0 ... 4. The colour set's own description names it getColour;
        the module tree's summary of the panel helpers calls it getPanelColour. */
    juce::Colour getColour (int index) const;
    juce::Colour getDefaultColour (int index) const;

    /** The hexadecimal digits without prefix or leading zeros, and "0x" in front where the
        digits alone (no letter among them) would read back as a decimal number. */
    static juce::String colourToText (juce::Colour c);

    /** The colour a described value stands for: text with a hexadecimal letter or "x" is read
        as hexadecimal, other text as a decimal number, a number by its low 32 bits. Any other
        value gives nothing. */
    static std::optional<juce::Colour> colourFromVar (const juce::var& v);

private:
    juce::Colour colours[numColourIds];
    juce::Colour defaultColours[numColourIds];
};

/** Creates panels by their type id. Entry i of the three lists belongs to one type; a lookup
    takes the first entry with an equal id, and an id that is not registered gets the first
    registered type. */
class FloatingTileContent::Factory
{
public:
    using Creator = std::function<std::unique_ptr<FloatingTileContent> (FloatingTile*)>;

    /** Appends T's panel id, the menu index and a creator that builds T for the tile. */
    template <class T> void registerType (int menuIndex)
    {
        registerCreator (T::getPanelId(), menuIndex, [] (FloatingTile* t) { return std::make_unique<T> (t); });
    }

    /** Registers an id without a panel class of its own: a plain panel that reports the id
        (StandInPanel). The listed types all have their own panels. */
    void registerStandIn (const juce::Identifier& id, int menuIndex, bool showsTitleBar = true);

    void registerCreator (const juce::Identifier& id, int menuIndex, Creator creator);

    /** "Spacer", "VisibilityToggleBar", "HorizontalTile", "VerticalTile" and "Tabs". */
    void registerLayoutPanelTypes();

    /** The 26 types that exported products offer, "Empty" to "MatrixPeakMeter". */
    void registerFrontendPanelTypes();

    /** The layout types, the development types, the frontend list and the rest: 43 types. */
    void registerAllPanelTypes();

    std::unique_ptr<FloatingTileContent> createFromId (const juce::Identifier& id, FloatingTile* tile) const;

    /** The menu index of the tile's panel type: 1 without a panel, 0 for an unregistered type. */
    int getIndex (const FloatingTile* tile) const;

    /** The menu index registered for the id, or 0. */
    int getMenuIndexForId (const juce::Identifier& id) const;

    const juce::Array<juce::Identifier>& getIdList() const noexcept { return ids; }

    /** The icon of a menu index, an empty path where it has none. */
    static juce::Path getPath (int menuIndex);

    /** The icon as a drawable, or nothing where the path draws nothing. */
    static std::unique_ptr<juce::Drawable> createIcon (int menuIndex);

    static void addToPopupMenu (juce::PopupMenu& m, int menuIndex, const juce::String& text, bool enabled = true,
                                bool ticked = false);

    /** Links that stand for a panel type's icon: the link's key (as getPathForLink forms it) and
        the menu index whose icon it shows. */
    void addLinkIcon (const juce::String& key, int menuIndex);

    /** The icon of a link: a web address is its own key, any other link is cleaned into a path
        key and then a link file name; the first stored key equal to it gives the icon, else the
        path is empty. */
    juce::Path getPathForLink (const juce::String& link) const;

private:
    juce::StringArray linkKeys;
    juce::Array<int> linkMenuIndexes;
    juce::Array<juce::Identifier> ids;
    juce::Array<int> menuIndexes;
    std::vector<Creator> creators;
};

} // namespace vezu
