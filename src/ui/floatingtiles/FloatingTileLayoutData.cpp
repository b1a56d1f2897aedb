// The tile's layout data and the key texts of its shortcuts.

#include "ui/floatingtiles/FloatingTile.h"

namespace vezu
{

FloatingTile::LayoutData::LayoutData()
{
    reset();
}

// The object is shared with the caller and not copied, so a change made through either is seen by
// both. Anything that is not an object gives an empty one, without writing the defaults.
void FloatingTile::LayoutData::fromDynamicObject (const juce::var& object)
{
    if (object.getDynamicObject() != nullptr)
        layoutObject = object;
    else
        layoutObject = juce::var (new juce::DynamicObject());
}

// The names must stand in the order of the property enumeration, as the index is used as the
// position. An index out of range gives a null identifier.
juce::Identifier FloatingTile::LayoutData::getDefaultablePropertyId (int index) const
{
    static const juce::Identifier keys[] = {
        "ID",      "Size",          "Folded",      "Visible", "ForceFoldButton", "ForceShowTitle",
        "MinSize", "FocusKeyPress", "FoldKeyPress"
    };
    return juce::isPositiveAndBelow (index, (int) numProperties) ? keys[index] : juce::Identifier();
}

juce::var FloatingTile::LayoutData::getDefaultProperty (int index) const
{
    switch (index)
    {
    case ID:
        return "anonymous";
    case Size:
        return -0.5;
    case Folded:
        return 0;
    case Visible:
        return true;
    case ForceFoldButton:
        return 0;
    case ForceShowTitle:
        return 0;
    case MinSize:
        return -1;
    case FocusKeyPress:
    case FoldKeyPress:
        return juce::String();
    default:
        return {};
    }
}

// The swap flag lives outside the object, so it is not part of the saved layout and needs its own
// reset.
void FloatingTile::LayoutData::reset()
{
    layoutObject = juce::var (new juce::DynamicObject());
    fillWithDefaults (layoutObject);
    swapping = false;
}

void FloatingTile::LayoutData::set (int index, const juce::var& value)
{
    storePropertyUnlessDefault (layoutObject, index, value);
}

juce::String FloatingTile::LayoutData::getID() const
{
    const auto id = get (ID).toString();
    return id.isEmpty() ? juce::String ("anonymous") : id;
}

double FloatingTile::LayoutData::getCurrentSize() const
{
    return (double) get (Size);
}

// The fold property has three states: 1 is folded, 0 is open, and -1 is barred from folding. The
// last one therefore reads as neither folded nor foldable.
bool FloatingTile::LayoutData::isFolded() const
{
    return (int) get (Folded) > 0;
}

bool FloatingTile::LayoutData::canBeFolded() const
{
    return (int) get (Folded) >= 0;
}

bool FloatingTile::LayoutData::isVisible() const
{
    return (bool) get (Visible);
}

// The property is a number, 0 by default, and any other value counts as true.
bool FloatingTile::LayoutData::hasForcedFoldButton() const
{
    return (bool) get (ForceFoldButton);
}

int FloatingTile::LayoutData::getForceShowTitle() const
{
    return (int) get (ForceShowTitle);
}

int FloatingTile::LayoutData::getMinSize() const
{
    return (int) get (MinSize);
}

juce::String FloatingTile::LayoutData::getFocusKeyPress() const
{
    return get (FocusKeyPress).toString();
}

juce::String FloatingTile::LayoutData::getFoldKeyPress() const
{
    return get (FoldKeyPress).toString();
}

} // namespace vezu
