/*
 * Keeps a panel's saved properties, titles, font and colours, and reaches the tile that hosts it.
 * createPanel looks only at "Type" and asks the tile's factory for the panel; a later
 * fromDynamicObject call fills that panel, and toDynamicObject writes the state back. Layout data
 * lives in the tile, reached through getParentShell, which can return null, so its result is
 * tested before use. Properties added by a panel class are numbered after the seven fixed ones;
 * their keys and defaults are served here, but their values are neither read nor written by the
 * two conversion methods. ColourHolder applies the same scheme to five colours.
 */
#include "ui/floatingtiles/FloatingTileContent.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "control/FontProvider.h"
#include "ui/floatingtiles/FallbackPanels.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/FloatingTileContainer.h"

namespace vezu
{

namespace
{
juce::var newObject()
{
    return juce::var (new juce::DynamicObject());
}

// A copy of the layout object without "Size", for a panel whose size is fixed.
juce::var withoutSize (const juce::var& layout)
{
    if (auto* o = layout.getDynamicObject())
    {
        // Removing the key from a clone leaves the caller's object with its "Size".
        auto copy = o->clone();
        copy->removeProperty ("Size");
        return juce::var (copy.get());
    }

    return layout;
}
} // namespace

FloatingTileContent::FloatingTileContent (FloatingTile* parent)
    : colours (std::make_unique<ColourHolder>()), styleData (newObject()), parentTile (parent)
{
    // Default and current value are set together, so an untouched itemColour3 does not differ from
    // its default when the colours are saved.
    colours->setDefaultColour (ColourHolder::itemColour3, juce::Colour (0x99ffffff));
    colours->setColour (ColourHolder::itemColour3, juce::Colour (0x99ffffff));
}

FloatingTileContent::~FloatingTileContent() = default;

juce::Identifier FloatingTileContent::getDefaultablePropertyId (int index) const
{
    // The order must match PanelPropertyId, because the index picks the key directly.
    static const juce::Identifier keys[] = { "Type",       "Title", "StyleData", "ColourData",
                                             "LayoutData", "Font",  "FontSize" };

    if (juce::isPositiveAndBelow (index, (int) numPropertyIds))
        return keys[index];

    auto* p = getPanelProperty (index);
    return p != nullptr ? p->id : juce::Identifier();
}

juce::var FloatingTileContent::getDefaultProperty (int index) const
{
    // Type and LayoutData have no case of their own: they reach getPanelProperty, which returns
    // null for an index below 7, so their default is a void var.
    switch (index)
    {
    case Title:
        return juce::String();
    case StyleData:
        return newObject();
    case ColourData:
        return colours->toDynamicObject();
    case Font:
        return "Oxygen Bold";
    case FontSize:
        return 14.0;
    default:
        break;
    }

    // A copy, so that no caller changes the default of an array or object.
    auto* p = getPanelProperty (index);
    return p != nullptr ? p->defaultValue.clone() : juce::var();
}

void FloatingTileContent::addPanelProperties (int firstIndex, std::initializer_list<PanelProperty> properties)
{
    // The qualified call bypasses overrides and counts the seven fixed properties plus those added
    // so far. The first call therefore needs firstIndex 7; after a base class has added two, the
    // subclass must start at 9. A wrong start would make the enumeration's ids point at other
    // properties.
    jassert (firstIndex == FloatingTileContent::getNumDefaultableProperties());
    juce::ignoreUnused (firstIndex);
    panelProperties.insert (panelProperties.end(), properties);
}

const FloatingTileContent::PanelProperty* FloatingTileContent::getPanelProperty (int index) const
{
    // Index 7 is entry 0 of panelProperties and index 8 is entry 1. The returned pointer goes into
    // the vector, so it must not be kept across addPanelProperties, which may reallocate.
    const auto i = index - (int) numPropertyIds;
    return juce::isPositiveAndBelow (i, (int) panelProperties.size()) ? &panelProperties[(size_t) i] : nullptr;
}

juce::var FloatingTileContent::toDynamicObject() const
{
    auto o = newObject();

    storePropertyUnlessDefault (o, Type, getIdentifierForBaseClass().toString());
    storePropertyUnlessDefault (o, Title, customTitle, juce::String());
    storePropertyUnlessDefault (o, StyleData, styleData);
    storePropertyUnlessDefault (o, Font, fontName);
    storePropertyUnlessDefault (o, FontSize, (double) fontSize);

    if (auto* tile = getParentShell())
    {
        const auto layout = tile->getLayoutData().toDynamicObject();
        // A nonzero fixed size comes from the panel class, so "Size" is left out of what is saved.
        // A panel without a tile writes no "LayoutData" at all.
        storePropertyUnlessDefault (o, LayoutData, getFixedSizeForOrientation() != 0 ? withoutSize (layout) : layout);
    }

    storePropertyUnlessDefault (o, ColourData, colours->toDynamicObject());
    return o;
}

void FloatingTileContent::fromDynamicObject (const juce::var& object)
{
    // Only the custom title is restored. A dynamic title set earlier stays and still wins in
    // getBestTitle.
    setCustomTitle (getPropertyWithDefault (object, Title).toString());
    styleData = getPropertyWithDefault (object, StyleData);
    fontName = getPropertyWithDefault (object, Font).toString();
    fontSize = (float) (double) getPropertyWithDefault (object, FontSize);
    colours->fromDynamicObject (getPropertyWithDefault (object, ColourData));

    if (auto* tile = getParentShell())
        tile->getLayoutData().fromDynamicObject (getPropertyWithDefault (object, LayoutData));
}

juce::Identifier FloatingTileContent::getEmptyPanelId()
{
    static const juce::Identifier id ("Empty");
    return id;
}

std::unique_ptr<FloatingTileContent> FloatingTileContent::createPanel (const juce::var& description, FloatingTile* tile)
{
    jassert (tile != nullptr);

    // A var can hold an object that is not a DynamicObject, so both tests are needed before
    // properties are read.
    if (!description.isObject() || description.getDynamicObject() == nullptr)
        return std::make_unique<EmptyComponent> (tile);

    const auto type = description.getProperty ("Type", {}).toString();
    // An Identifier must not be built from an empty string, so a missing "Type" is replaced before
    // the conversion.
    const auto id = type.isEmpty() ? getEmptyPanelId() : juce::Identifier (type);
    return tile->getPanelFactory().createFromId (id, tile);
}

FloatingTile* FloatingTileContent::getParentShell() const
{
    return dynamic_cast<FloatingTile*> (parentTile.getComponent());
}

juce::Rectangle<int> FloatingTileContent::getParentContentBounds() const
{
    if (auto* tile = getParentShell())
        return tile->getContentBounds();

    return {};
}

int FloatingTileContent::getFixedSizeForOrientation() const
{
    if (auto* tile = getParentShell())
    {
        switch (tile->getParentType())
        {
        case FloatingTile::ParentType::Horizontal:
            return getFixedWidth();
        case FloatingTile::ParentType::Vertical:
            return getFixedHeight();
        default:
            return 0;
        }
    }

    // Zero means "not fixed": toDynamicObject then keeps "Size" in the layout data.
    return 0;
}

bool FloatingTileContent::showTitleBar() const
{
    auto* tile = getParentShell();
    return tile != nullptr && tile->showsTitleBar();
}

bool FloatingTileContent::showFoldButton() const
{
    auto* tile = getParentShell();
    return tile != nullptr && tile->showsFoldButton();
}

void FloatingTileContent::setDynamicTitle (const juce::String& t)
{
    dynamicTitle = t;

    if (auto* c = asComponent())
        c->repaint();

    if (auto* tile = getParentShell())
    {
        tile->repaint();

        if (auto* container = FloatingTileContainer::getParentContainer (tile))
        {
            if (auto* cc = container->asComponent())
            {
                // Called directly because the container's bounds have not changed, so JUCE would
                // not call resized by itself. The new title is already stored by now, so a layout
                // that asks for it gets the new text.
                cc->resized();
                cc->repaint();
            }
        }
    }
}

juce::String FloatingTileContent::getBestTitle() const
{
    if (dynamicTitle.isNotEmpty())
        return dynamicTitle;

    if (customTitle.isNotEmpty())
        return customTitle;

    auto t = getTitle();

    if (t.isEmpty())
    {
        // An untitled container borrows from its first tile, and the call recurses through nested
        // containers until one level has a title. With no tiles, or no panel in the first one, the
        // result stays empty.
        if (auto* container = dynamic_cast<const FloatingTileContainer*> (this))
        {
            if (container->getNumComponents() > 0)
                if (auto* first = container->getComponent (0)->getCurrentFloatingPanel())
                    return first->getBestTitle();
        }
    }

    return t;
}

MainController* FloatingTileContent::getMainController() const
{
    if (auto* tile = getParentShell())
        return tile->getMainController();

    return nullptr;
}

ModuleHost* FloatingTileContent::getModuleHost() const
{
    return hostOf (getMainController());
}

// fontName is empty until fromDynamicObject has set it, so a newly built panel gets the fallback.
// That fallback has height 14 whatever fontSize holds.
juce::Font FloatingTileContent::getFont() const
{
    if (fontName.isNotEmpty())
        if (auto* host = getModuleHost())
            return host->getFontProvider().getFontFromString (fontName, fontSize);

    return juce::Font (14.0f);
}

juce::Component* FloatingTileContent::asComponent()
{
    // A cross-cast between two sibling bases, which static_cast cannot do. It gives null while
    // this base's constructor runs, since the component part is not yet reachable then.
    return dynamic_cast<juce::Component*> (this);
}

const juce::Component* FloatingTileContent::asComponent() const
{
    return dynamic_cast<const juce::Component*> (this);
}

// ColourHolder ------------------------------------------------------------------------------

FloatingTileContent::ColourHolder::ColourHolder()
{
    for (int i = 0; i < numColourIds; ++i)
        colours[i] = defaultColours[i] = juce::Colour (0x00000000);
}

juce::Identifier FloatingTileContent::ColourHolder::getDefaultablePropertyId (int index) const
{
    static const juce::Identifier keys[] = { "bgColour", "textColour", "itemColour1", "itemColour2", "itemColour3" };
    return juce::isPositiveAndBelow (index, (int) numColourIds) ? keys[index] : juce::Identifier();
}

juce::var FloatingTileContent::ColourHolder::getDefaultProperty (int index) const
{
    if (juce::isPositiveAndBelow (index, (int) numColourIds))
        return colourToText (defaultColours[index]);

    return {};
}

juce::String FloatingTileContent::ColourHolder::colourToText (juce::Colour c)
{
    const auto argb = c.getARGB();
    // Widening the unsigned value to 64 bits keeps it positive, so no sign digits appear.
    // 0x99ffffff becomes "99ffffff", while 0x10 becomes "10" and needs the prefix below, or it
    // would read back as ten.
    const auto digits = juce::String::toHexString ((juce::int64) argb);

    // Digits without a letter would read back as a decimal number: 0 ... 9 are the same either
    // way, anything above needs the prefix.
    if (argb > 9 && !digits.containsAnyOf ("abcdef"))
        return "0x" + digits;

    return digits;
}

std::optional<juce::Colour> FloatingTileContent::ColourHolder::colourFromVar (const juce::var& v)
{
    if (v.isString())
    {
        const auto text = v.toString();

        // "0x10" contains an "x" and reads as 16; plain "10" goes on to the decimal branch and
        // reads as 10.
        if (text.containsAnyOf ("ABCDEFabcdefx"))
            return juce::Colour ((juce::uint32) text.getHexValue32());

        // Read as 64 bits and then cut to 32, because opaque colours exceed the signed 32-bit
        // range: "4294967295" gives 0xffffffff, and so does "-1".
        return juce::Colour ((juce::uint32) (juce::uint64) text.getLargeIntValue());
    }

    // Numbers that fit 32 bits (what a JSON parser or a script gives for colours with alpha
    // below 0x80) count as well as 64-bit ones.
    if (v.isInt64() || v.isInt())
        return juce::Colour ((juce::uint32) (juce::uint64) (juce::int64) v);

    // Doubles, booleans and void values end here, and fromDynamicObject then leaves that colour as
    // it was.
    return std::nullopt;
}

juce::var FloatingTileContent::ColourHolder::toDynamicObject() const
{
    auto o = newObject();

    // Both sides are compared as text from colourToText, so equal colours always give equal
    // strings.
    for (int i = 0; i < numColourIds; ++i)
        storePropertyUnlessDefault (o, i, colourToText (colours[i]), colourToText (defaultColours[i]));

    return o;
}

void FloatingTileContent::ColourHolder::fromDynamicObject (const juce::var& object)
{
    for (int i = 0; i < numColourIds; ++i)
        if (const auto c = colourFromVar (getPropertyWithDefault (object, i)))
            colours[i] = *c;
}

void FloatingTileContent::ColourHolder::setColour (int index, juce::Colour c)
{
    if (juce::isPositiveAndBelow (index, (int) numColourIds))
        colours[index] = c;
}

void FloatingTileContent::ColourHolder::setDefaultColour (int index, juce::Colour c)
{
    if (juce::isPositiveAndBelow (index, (int) numColourIds))
        defaultColours[index] = c;
}

void FloatingTileContent::ColourHolder::setColoursAndDefaults (
    std::initializer_list<std::pair<int, juce::uint32>> colours)
{
    // The parameter hides the member array of the same name, so the members are written through
    // the two setters, which also drop an index out of range.
    for (const auto& [index, argb] : colours)
    {
        setColour (index, juce::Colour (argb));
        setDefaultColour (index, juce::Colour (argb));
    }
}

int FloatingTileContent::setDefaultPanelColour (int id, juce::Colour c)
{
    // Changing both makes the new colour count as unchanged when saving, until setColour moves the
    // current value away from it.
    colours->setColour (id, c);
    colours->setDefaultColour (id, c);
    return id;
}

juce::Colour FloatingTileContent::ColourHolder::getColour (int index) const
{
    // The fallback equals the value the constructor gives each colour, so a caller cannot tell a
    // bad index from a colour never set.
    return juce::isPositiveAndBelow (index, (int) numColourIds) ? colours[index] : juce::Colour();
}

juce::Colour FloatingTileContent::ColourHolder::getDefaultColour (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numColourIds) ? defaultColours[index] : juce::Colour();
}

} // namespace vezu
