/*
 * Keeps an ordered list of child tiles, saves and restores them, and lays them out in a row or
 * column with draggable bars between them. Adding or removing a tile changes the list first, then
 * calls a hook of the derived container, which rebuilds the bars and runs the layout. Absolute
 * sizes are pixels, while relative sizes are negative numbers whose ratio to one another divides
 * the space that is left. Dragging a bar rescales the relative sizes on both sides of it and lays
 * out again. The bars remember their neighbours from when they were built, so a change of order,
 * folding or size mode needs refreshLayout, not just resized.
 */
#include "ui/floatingtiles/FloatingTileContainer.h"

#include "runtime/gui/PathFactory.h"

namespace vezu
{

FloatingTileContainer::FloatingTileContainer (FloatingTile* parent) : FloatingTileContent (parent) {}

FloatingTileContainer::~FloatingTileContainer()
{
    // The derived container removed its tiles already; whatever is left goes without callbacks.
    components.clear();
}

// Indices not handled here go to the base class. A case in this switch wins over the base, so its
// values must not collide with those the base uses.
juce::Identifier FloatingTileContainer::getDefaultablePropertyId (int index) const
{
    static const juce::Identifier dynamicId ("Dynamic"), contentId ("Content");

    switch (index)
    {
    case Dynamic:
        return dynamicId;
    case Content:
        return contentId;
    default:
        return FloatingTileContent::getDefaultablePropertyId (index);
    }
}

juce::var FloatingTileContainer::getDefaultProperty (int index) const
{
    switch (index)
    {
    case Dynamic:
        return true;
    case Content:
        return juce::var (juce::Array<juce::var>());
    default:
        return FloatingTileContent::getDefaultProperty (index);
    }
}

juce::var FloatingTileContainer::toDynamicObject() const
{
    auto o = FloatingTileContent::toDynamicObject();
    storePropertyUnlessDefault (o, Dynamic, dynamic, true);

    juce::Array<juce::var> children;

    // A tile is written through its panel, in list order. One without a panel leaves no entry and
    // so does not come back on loading.
    for (auto* t : components)
        if (auto* p = t->getCurrentFloatingPanel())
            children.add (p->toDynamicObject());

    storePropertyUnlessDefault (o, Content, children);
    return o;
}

void FloatingTileContainer::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);
    dynamic = (bool) getPropertyWithDefault (object, Dynamic);
    // Tiles already present must go first, among them the empty one the resizable container's
    // constructor adds; otherwise the restored tiles would be appended to them.
    removeAllTiles();

    const auto children = getPropertyWithDefault (object, Content);

    if (auto* list = children.getArray())
    {
        auto* mc = getMainController();

        for (const auto& child : *list)
            addFloatingTile (new FloatingTile (mc, this, child));
    }
}

void FloatingTileContainer::refreshLayout()
{
    auto* tile = getParentShell();

    if (tile == nullptr)
        return;

    auto all = FloatingTile::collectPanels<FloatingTileContainer> (tile);

    // This container is skipped because its own refresh is the one running; calling it again from
    // here would recurse without end.
    for (auto* c : all)
        if (c != this)
            c->refreshLayout();
}

void FloatingTileContainer::addFloatingTile (FloatingTile* t)
{
    // The container owns the tile from here on. It has to be in the list before componentAdded
    // runs, because that hook builds the bars and the layout from the list.
    components.add (t);
    componentAdded (t);
    t->refreshRootLayout();
}

void FloatingTileContainer::removeFloatingTile (FloatingTile* t)
{
    jassert (components.contains (t));

    // The assertion acts in debug builds only, so this test keeps a release build from deleting a
    // tile that belongs elsewhere.
    if (!components.contains (t))
        return;

    // Taken out of the list without being deleted: the hook and the root refresh still use the
    // tile, while the layout they start must no longer count it. The delete therefore comes last.
    components.removeObject (t, false);
    componentRemoved (t);
    t->refreshRootLayout();
    delete t;
}

void FloatingTileContainer::removeAllTiles()
{
    // The index merely counts; it is the last tile that goes each time, so no remaining tile
    // changes its position.
    for (int i = components.size(); --i >= 0;)
        removeFloatingTile (components.getLast());
}

void FloatingTileContainer::moveFloatingTile (int from, int to)
{
    if (!juce::isPositiveAndBelow (from, components.size()))
        return;

    // A target past the end becomes -1, which the array takes as the last place: with three tiles,
    // moving to 3 puts the tile at the end. No layout is started here, and the bars keep their old
    // neighbours until refreshLayout runs.
    components.move (from, to < components.size() ? to : -1);
}

void FloatingTileContainer::notifySiblingChange()
{
    for (auto* t : components)
        if (auto* p = t->getCurrentFloatingPanel())
            p->siblingContentChanged();
}

int FloatingTileContainer::getNumVisibleComponents() const
{
    int n = 0;

    for (auto* t : components)
        n += t->getLayoutData().isVisible() ? 1 : 0;

    return n;
}

int FloatingTileContainer::getNumVisibleAndResizableComponents() const
{
    int n = 0;

    for (auto* t : components)
    {
        const auto& l = t->getLayoutData();
        // Counts tiles that share the leftover space, so folded tiles and those with a pixel size
        // are left out.
        n += (l.isVisible() && !l.isFolded() && !l.isAbsolute()) ? 1 : 0;
    }

    return n;
}

void FloatingTileContainer::setSwapMode (bool enabled, FloatingTile* source)
{
    // Switching the mode off also clears the source, so the tiles are then handed null whatever
    // the caller passed.
    swapSource = enabled ? source : nullptr;

    for (auto* t : components)
        t->setSwapMode (enabled, dynamic_cast<FloatingTile*> (swapSource.getComponent()));
}

// Finds the nearest container at or above the tile. The tile's own panel is tested first, so a
// tile that holds a container yields that one and not the one around it; null means the top was
// reached.
FloatingTileContainer* FloatingTileContainer::getParentContainer (FloatingTile* t)
{
    while (t != nullptr)
    {
        if (auto* c = dynamic_cast<FloatingTileContainer*> (t->getCurrentFloatingPanel()))
            return c;

        auto* parent = t->getParentContainer();

        if (parent == nullptr)
            return nullptr;

        t = parent->getParentShell();
    }

    return nullptr;
}

// Resizable containers ------------------------------------------------------------------------

juce::Identifier HorizontalTile::getPanelId()
{
    static const juce::Identifier id ("HorizontalTile");
    return id;
}

juce::Identifier VerticalTile::getPanelId()
{
    static const juce::Identifier id ("VerticalTile");
    return id;
}

ResizableFloatingTileContainer::ResizableFloatingTileContainer (FloatingTile* parent, bool isVerticalTile)
    : FloatingTileContainer (parent), vertical (isVerticalTile)
{
    setDefaultPanelColour (ColourHolder::bgColour, juce::Colour (0xff373737));
    setDefaultPanelColour (ColourHolder::itemColour1, juce::Colour (0xff666666));

    addTileButton = std::make_unique<juce::ShapeButton> ("Add Column", juce::Colours::white.withAlpha (0.7f),
                                                         juce::Colours::white, juce::Colours::white);
    auto icon = PathFactory::bars (2, 6.0f, 4.0f, 10.0f, vertical);
    // These two bars form a plus sign. In the vertical case both are centred on 14, 4.75: 12 + 2
    // and 13.25 + 0.75 across, 4 + 0.75 and 2.75 + 2 down.
    icon.addRectangle (vertical ? 12.0f : 13.0f, 4.0f, 4.0f, 1.5f);
    icon.addRectangle (vertical ? 13.25f : 14.25f, 2.75f, 1.5f, 4.0f);
    addTileButton->setShape (icon, false, false, true);
    addAndMakeVisible (addTileButton.get());
    addTileButton->addListener (this);

    // The container itself lets clicks pass through, while its tiles, bars and button still
    // receive them.
    setInterceptsMouseClicks (false, true);
    addFloatingTile (new FloatingTile (parent != nullptr ? parent->getMainController() : nullptr, this, {}));
}

ResizableFloatingTileContainer::~ResizableFloatingTileContainer()
{
    // Removal has to happen here and not in the base destructor, where componentRemoved would no
    // longer reach this class. It also has to come before the bars and the button go, because each
    // removal rebuilds the bars and may lay out the button.
    removeAllTiles();
    resizers.clear();
    addTileButton = nullptr;
}

juce::Rectangle<int> ResizableFloatingTileContainer::getContainerBounds() const
{
    // The title bar takes the top 20 pixels. The height is held at zero or more, so a container 15
    // high gives an empty area, not a negative one.
    if (showTitleBar())
        return { 0, 20, getWidth(), juce::jmax (0, getHeight() - 20) };

    return getLocalBounds();
}

void ResizableFloatingTileContainer::refreshLayout()
{
    // Nested containers are refreshed first, then this one, whose layout runs at the end of
    // rebuildResizers. The animation flag is cleared only afterwards, so it holds for that one
    // layout.
    FloatingTileContainer::refreshLayout();
    rebuildResizers();
    animateNextLayout = false;
}

void ResizableFloatingTileContainer::componentAdded (FloatingTile* t)
{
    addAndMakeVisible (t);

    if (vertical)
        t->setBounds (0, 0, 0, getHeight());
    else
        t->setBounds (0, 0, getWidth(), 0);

    notifySiblingChange();
    refreshLayout();
}

void ResizableFloatingTileContainer::componentRemoved (FloatingTile* t)
{
    removeChildComponent (t);
    notifySiblingChange();
    refreshLayout();
}

void ResizableFloatingTileContainer::rebuildResizers()
{
    // The bars are made anew because they collect their neighbours once, when constructed. Bar k -
    // 1 stands in front of tile k, a pairing performLayout relies on, so a bar that is not wanted
    // is hidden and not left out.
    resizers.clear();

    for (int k = 1; k < components.size(); ++k)
    {
        auto* r = resizers.add (new InternalResizer (*this, k - 1));
        addAndMakeVisible (r);
        r->setVisible (r->hasPanelsOnBothSides());
    }

    resized();
}

void ResizableFloatingTileContainer::buttonClicked (juce::Button* b)
{
    if (b == addTileButton.get())
        addFloatingTile (new FloatingTile (getMainController(), this, {}));
}

void ResizableFloatingTileContainer::mouseDown (const juce::MouseEvent& e)
{
    if (auto* tile = getParentShell())
        tile->mouseDown (e.getEventRelativeTo (tile));
}

void ResizableFloatingTileContainer::paint (juce::Graphics& g)
{
    g.setColour (getColourHolder().getColour (ColourHolder::bgColour));
    g.fillRect (getContainerBounds());
}

void ResizableFloatingTileContainer::resized()
{
    auto* tile = getParentShell();

    // Layout can be requested before the container is attached to a tile, for instance from its
    // constructor; there is nothing to arrange then.
    if (getParentComponent() == nullptr || tile == nullptr || tile->getCurrentFloatingPanel() == nullptr)
        return;

    addTileButton->setVisible (tile->showsTitleBar() && dynamic);
    addTileButton->setBounds (tile->showsFoldButton() ? 18 : 1, 1, 30, 15);
    // Tiles are added after the button and would lie in front of it. The false keeps this from
    // taking the keyboard focus.
    addTileButton->toFront (false);

    performLayout (getContainerBounds());
}

void ResizableFloatingTileContainer::placeChild (juce::Component* c, int offset, int size, juce::Rectangle<int> area)
{
    const auto bounds = vertical ? juce::Rectangle<int> (area.getX(), offset, area.getWidth(), size)
                                 : juce::Rectangle<int> (offset, area.getY(), size, area.getHeight());

    // Bars jump straight to their place; only tiles that are already visible glide there, over 150
    // milliseconds.
    if (dynamic_cast<InternalResizer*> (c) == nullptr && animateNextLayout && c->isVisible())
        juce::Desktop::getInstance().getAnimator().animateComponent (c, bounds, 1.0f, 150, false, 1.3, 0.0);
    else
        c->setBounds (bounds);
}

void ResizableFloatingTileContainer::performLayout (juce::Rectangle<int> area)
{
    const auto start = getStart (area);
    const auto total = getExtent (area);

    // A single visible tile has nothing to share with, so it fills the area even if folded, and
    // the bars are disabled. Just an absolute tile keeps its own size, at least 16 pixels.
    if (getNumVisibleComponents() == 1)
    {
        for (auto* r : resizers)
            r->setEnabled (false);

        for (auto* t : components)
        {
            const auto& l = t->getLayoutData();
            t->setVisible (l.isVisible());

            if (l.isAbsolute())
                placeChild (t, start, juce::jmax (16, (int) l.getCurrentSize()), area);
            else
                t->setBounds (area);
        }

        return;
    }

    auto remaining = total;
    double sum = 0.0;

    // The first pass finds what the relative tiles may share: the area less the bars, 16 pixels
    // for each folded tile and the pixel size of each absolute one. Folding is tested before the
    // size mode, so a folded absolute tile also counts as 16. Relative sizes are negative, so
    // subtracting them makes the sum positive.
    for (int i = 0; i < components.size(); ++i)
    {
        auto* t = components[i];
        const auto& l = t->getLayoutData();
        t->setVisible (l.isVisible());

        if (!l.isVisible())
            continue;

        if (i != components.size() - 1)
            remaining -= InternalResizer::getPreferredSize();

        if (l.isFolded())
            remaining -= 16;
        else if (l.isAbsolute())
            remaining -= (int) l.getCurrentSize();
        else
            sum -= l.getCurrentSize();
    }

    auto position = start;

    for (int i = 0; i < components.size(); ++i)
    {
        auto* t = components[i];
        const auto& l = t->getLayoutData();

        if (i > 0)
        {
            if (auto* r = resizers[i - 1])
            {
                if (l.isVisible())
                {
                    placeChild (r, position, InternalResizer::getPreferredSize(), area);
                    position += InternalResizer::getPreferredSize();
                }
                else
                {
                    r->setEnabled (false);
                }
            }
        }

        if (!l.isVisible())
            continue;

        if (l.isFolded())
        {
            placeChild (t, position, 16, area);
            position += 16;
        }
        else if (l.isAbsolute())
        {
            const auto extent = juce::jmax (16, (int) l.getCurrentSize());
            t->setVisible (extent > l.getMinSize());
            placeChild (t, position, extent, area);
            position += (int) l.getCurrentSize();
        }
        else
        {
            const auto share = sum > 0.0 ? -l.getCurrentSize() / sum : 0.0;
            const auto extent = juce::jmax (16, (int) (share * remaining));
            // Sizes of -0.375 and -0.125 give a sum of 0.5 and shares of 0.75 and 0.25, so 400
            // remaining pixels become 300 and 100. A tile whose extent does not exceed its minimum
            // is hidden but keeps its place, so the tiles after it do not shift.
            t->setVisible (extent > l.getMinSize());
            placeChild (t, position, extent, area);
            position += extent;
        }
    }
}

// Resizer ---------------------------------------------------------------------------------------

ResizableFloatingTileContainer::InternalResizer::InternalResizer (ResizableFloatingTileContainer& p, int i)
    : parent (p), index (i)
{
    // Sorts the tiles into those before and after the bar: with four tiles and index 1, tiles 0
    // and 1 come before, 2 and 3 after. Folded and absolute tiles are left out because a drag
    // changes relative sizes alone.
    for (int k = 0; k < parent.getNumComponents(); ++k)
    {
        auto* t = parent.getComponent (k);
        const auto& l = t->getLayoutData();

        if (l.isFolded() || l.isAbsolute())
            continue;

        (k <= index ? prevPanels : nextPanels).add (t);
    }

    if (isDragEnabled())
        setMouseCursor (parent.isVertical() ? juce::MouseCursor::UpDownResizeCursor
                                            : juce::MouseCursor::LeftRightResizeCursor);
}

bool ResizableFloatingTileContainer::InternalResizer::isDragEnabled() const
{
    if (prevPanels.isEmpty())
        return false;

    // The tile may have been deleted, folded or made absolute since the bar was built, so its
    // present state is checked.
    auto* last = prevPanels.getLast().getComponent();
    return last != nullptr && !last->getLayoutData().isFolded() && !last->getLayoutData().isAbsolute();
}

void ResizableFloatingTileContainer::InternalResizer::mouseDown (const juce::MouseEvent& e)
{
    // Taken in the parent's coordinates, because the bar itself moves during the drag.
    const auto p = e.getEventRelativeTo (&parent).getPosition();
    downPosition = parent.isVertical() ? p.y : p.x;
    active = true;

    // Records the sizes at the time of the press. Each drag step scales these and not the current
    // ones, so rounding and clamping do not build up over a long drag.
    auto collect = [] (const juce::Array<juce::Component::SafePointer<FloatingTile>>& tiles, juce::Array<double>& sizes)
    {
        sizes.clearQuick();
        double total = 0.0;

        for (auto& t : tiles)
        {
            const auto s = t != nullptr ? t->getLayoutData().getCurrentSize() : 0.0;
            sizes.add (s);
            total += s;
        }

        return total;
    };

    const auto prevTotal = collect (prevPanels, prevSizes);
    const auto nextTotal = collect (nextPanels, nextSizes);
    // Relative sizes are negative, so d is positive and both shares come out negative: -0.5 on
    // each side gives d = 1 and shares of -0.5. Zero marks a side with nothing to resize, and
    // mouseDrag then does nothing.
    const auto d = -(prevTotal + nextTotal);

    prevShare = d != 0.0 ? prevTotal / d : 0.0;
    nextShare = d != 0.0 ? nextTotal / d : 0.0;
}

void ResizableFloatingTileContainer::InternalResizer::mouseDrag (const juce::MouseEvent& e)
{
    const auto area = parent.getContainerBounds();
    const auto delta =
        juce::roundToInt (parent.isVertical() ? e.getDistanceFromDragStartY() : e.getDistanceFromDragStartX());
    const auto newPosition = juce::jlimit (parent.getStart (area), parent.getEnd (area), downPosition + delta);
    const auto extent = parent.getExtent (area);

    if (extent <= 0 || prevShare == 0.0 || nextShare == 0.0)
        return;

    // The movement as a fraction of the container. With both shares at -0.5, moving 0.1 forward
    // gives factors of 1.2 and 0.8, so the sides become -0.6 and -0.4 and their total stays the
    // same.
    const auto moved = (double) (newPosition - downPosition) / (double) extent;
    const auto prevFactor = (prevShare - moved) / prevShare;
    const auto nextFactor = (nextShare + moved) / nextShare;

    auto apply = [] (juce::Array<juce::Component::SafePointer<FloatingTile>>& tiles, const juce::Array<double>& sizes,
                     double factor)
    {
        // The limits keep sizes negative, as the layout needs. A move of 0.6 against a share of
        // -0.5 gives a factor of -0.2, which would turn -0.5 into +0.1; it is held at -0.001.
        for (int i = 0; i < tiles.size(); ++i)
            if (auto* t = tiles[i].getComponent())
                t->getLayoutData().setCurrentSize (juce::jlimit (-1.0, -0.001, sizes[i] * factor));
    };

    apply (prevPanels, prevSizes, prevFactor);
    apply (nextPanels, nextSizes, nextFactor);
    // Lays out without rebuilding: refreshLayout would delete this bar while its own mouse handler
    // is still running.
    parent.resized();
}

void ResizableFloatingTileContainer::InternalResizer::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff373737));

    // The bar's shape tells its direction: a tall one gets its edge lines left and right, a wide
    // one top and bottom.
    if (getHeight() > getWidth())
    {
        g.setColour (juce::Colour (0xff4c4c4c));
        g.drawVerticalLine (0, 0.0f, (float) getHeight());
        g.drawVerticalLine (getWidth() - 1, 0.0f, (float) getHeight());
    }
    else
    {
        g.setColour (juce::Colour (0xff404040));
        g.drawHorizontalLine (0, 0.0f, (float) getWidth());
        g.drawHorizontalLine (getHeight() - 1, 0.0f, (float) getWidth());
    }

    if (isDragEnabled())
    {
        // The drag colour is opaque and covers the edge lines, while the hover tint at alpha 0x33,
        // a fifth, lets them show through.
        if (active)
            g.fillAll (juce::Colour (0xff90ffb1).withBrightness (0.8f));
        else if (isMouseOver())
            g.fillAll (juce::Colour (0xff90ffb1).withAlpha ((juce::uint8) 0x33));
    }
}

} // namespace vezu
