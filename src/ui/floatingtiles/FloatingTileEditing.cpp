// The tile's layout changes: folding, sizes, swapping, the container type, closing, layout
// mode, and the keys the root dispatches.

#include "ui/floatingtiles/FloatingTile.h"
#include "runtime/gui/TopLevelWindowWithKeyMappings.h"

#include "ui/floatingtiles/FallbackPanels.h"
#include "ui/floatingtiles/FloatingTabComponent.h"
#include "ui/floatingtiles/JSONEditor.h"
#include "ui/modal/AlertHelpers.h"

namespace vezu
{

// Focus follows a key press or a new popup a little later, if the component is still there
// and on screen (a hidden one cannot take it).
void FloatingTile::grabFocusLater (juce::Component* c, bool repaintAfterwards)
{
    // The callback runs 100 ms after this call has returned. The safe pointer turns null if the
    // component is deleted in between, where a raw pointer would dangle.
    juce::Component::SafePointer<juce::Component> safe (c);
    juce::Timer::callAfterDelay (100,
                                 [safe, repaintAfterwards]
                                 {
                                     if (safe == nullptr || !safe->isShowing())
                                         return;

                                     safe->grabKeyboardFocus();

                                     if (repaintAfterwards)
                                         safe->repaint();
                                 });
}

// Layout changes ------------------------------------------------------------------------------

void FloatingTile::setFolded (bool shouldBeFolded)
{
    // The layout data keeps the ban on folding in the same number as the fold state, as -1.
    // Writing 0 or 1 to such a tile would lift the ban.
    if (!canBeFolded())
        return;

    layoutData->setFoldState (shouldBeFolded ? 1 : 0);
    refreshFoldIcon();
}

// The state -1 also reads as "not folded", so a folded tile opens in the layout data. Only this
// tile is laid out again here, not its parent container.
void FloatingTile::disableFolding()
{
    layoutData->setFoldState (-1);
    resized();
}

// Returns the tile whose state is now of interest, which dispatchKey gives the focus: the toggled
// tile, the sibling opened in its place, or null if nothing could be folded.
FloatingTile* FloatingTile::toggleFold()
{
    auto* t = this;

    // The only visible tile of a container folds the container's tile (or the nearest one above
    // it that can fold).
    if (parentContainer != nullptr && parentContainer->getNumComponents() > 0 &&
        parentContainer->getNumVisibleComponents() == 1)
    {
        t = parentContainer->getParentShell();

        // Climbs one container at a time. A tile without a parent container ends the search with
        // null, and then nothing is folded.
        while (t != nullptr && !t->canBeFolded())
            t = t->parentContainer != nullptr ? t->parentContainer->getParentShell() : nullptr;

        if (t == nullptr)
            return nullptr;
    }

    if (!t->canBeFolded())
        return nullptr;

    // From here on t may be an ancestor, so the work below goes through t and not through this.
    t->setFolded (!t->isFolded());
    auto* result = t;

    if (auto* rc = dynamic_cast<ResizableFloatingTileContainer*> (t->parentContainer))
    {
        // Folding the last resizable tile unfolds another one, so the space stays in use.
        if (t->isFolded() && rc->getNumVisibleAndResizableComponents() == 0 && !t->layoutData->isAbsolute())
        {
            // Opens just the first folded sibling with a relative size, as an absolute one would
            // not take up the freed space. With A open and B and C folded, folding A leaves no
            // resizable tile, so B opens and is returned while C stays folded.
            for (int i = 0; i < rc->getNumComponents(); ++i)
            {
                auto* other = rc->getComponent (i);

                if (other != t && !other->layoutData->isAbsolute() && other->isFolded())
                {
                    other->setFolded (false);
                    result = other;
                    break;
                }
            }
        }

        // The flag applies to the next layout, so it has to be set before refreshLayout.
        rc->setAnimateNextLayout (true);
        rc->refreshLayout();
    }

    t->resized();
    t->repaint();
    return result;
}

// The sign of the size tells its unit: an absolute size is a positive number of pixels, a relative
// one a negative share of the container. A tile of 200 pixels in a container 800 wide becomes
// -0.25; the way back stores the tile's present extent on screen.
void FloatingTile::toggleAbsoluteSize()
{
    auto* rc = dynamic_cast<ResizableFloatingTileContainer*> (parentContainer);

    if (rc == nullptr)
        return;

    const bool stacked = getParentType() == ParentType::Vertical;

    if (layoutData->isAbsolute())
    {
        const auto area = rc->getContainerBounds();
        const auto extent = (double) (stacked ? area.getHeight() : area.getWidth());

        // A container without any extent yet would cause a division by zero, so the size stays in
        // pixels then.
        if (extent > 0.0)
            layoutData->setCurrentSize (-(layoutData->getCurrentSize() / extent));
    }
    else
    {
        layoutData->setCurrentSize ((double) (stacked ? getHeight() : getWidth()));
    }

    refreshResizeIcon();
    rc->refreshLayout();
}

// A fixed size of 0 means the panel does not ask for one, and the stored size stays. Only the
// layout data changes here; laying out the container is left to the caller.
void FloatingTile::applyFixedContentSize()
{
    if (auto* p = getCurrentFloatingPanel())
    {
        const auto size = p->getFixedSizeForOrientation();

        if (size != 0)
            layoutData->setCurrentSize ((double) size);
    }
}

void FloatingTile::setSwapMode (bool on, FloatingTile* source)
{
    layoutData->setSwapping (on);
    swapSource = source;

    // A container panel is told as well, so starting or ending the mode on the root reaches down
    // into the tree.
    if (auto* c = dynamic_cast<FloatingTileContainer*> (getCurrentFloatingPanel()))
        c->setSwapMode (on, source);

    repaint();
}

bool FloatingTile::isInSwapMode() const
{
    return layoutData->isSwapping();
}

bool FloatingTile::isSwapSource() const
{
    return isInSwapMode() && swapSource.getComponent() == this;
}

// Only the panels change places. Each tile keeps its own layout data, so the size, id and
// shortcuts stay with the position and not with the content.
void FloatingTile::swapTiles (FloatingTile* source, FloatingTile* target)
{
    if (source == nullptr || target == nullptr)
        return;

    // isParentOf covers ancestors at any depth. Moving a container into a tile that it holds
    // itself would turn the component tree into a loop.
    if (source->isParentOf (target) || target->isParentOf (source))
    {
        AlertHelpers::showMessageWindowAsync ("Error", "Can't swap parents with their children", 3);
        return;
    }

    if (source == target)
        return;

    // The locals own both panels while they change parents, so neither is deleted when the tiles'
    // pointers are overwritten below.
    auto a = std::move (source->content);
    auto b = std::move (target->content);

    for (auto [tile, panel] : { std::pair (target, a.get()), std::pair (source, b.get()) })
    {
        if (panel != nullptr)
        {
            // The back pointer is set before the panel is added, because addAndMakeVisible can
            // call back into the panel, which should then see its new tile.
            if (auto* p = dynamic_cast<FloatingTileContent*> (panel))
                p->parentTile = tile;

            tile->addAndMakeVisible (panel);
        }
    }

    source->content = std::move (b);
    target->content = std::move (a);
    // The click flags belong to the content, so they travel with it.
    std::swap (source->contentTakesClicks, target->contentTakesClicks);
    std::swap (source->contentChildrenTakeClicks, target->contentChildrenTakeClicks);

    for (auto* t : { source, target })
    {
        t->refreshButtons();
        t->resized();
        t->repaint();
    }
}

void FloatingTile::editJSON()
{
    auto* panel = getCurrentFloatingPanel();
    auto* root = getRootFloatingTile();
    auto* button = getMoveButton();

    if (panel == nullptr || root == nullptr)
        return;

    auto editor = std::make_unique<JSONEditor> (panel);
    editor->setSize (300, 400);

    // The popup hangs on the move button if there is one, otherwise on the tile. The offset is the
    // centre of whichever was chosen, in its own coordinates.
    juce::Component* attachTo = button != nullptr ? static_cast<juce::Component*> (button) : this;
    const auto offset = attachTo->getLocalBounds().getCentre();
    // release ends the ownership here; from this call on the editor is in the hands of the popup
    // code.
    root->showPopupForComponent (editor.release(), attachTo, offset);
}

// Converts by way of the description: the panel is written out, its type replaced, and the content
// rebuilt from the result. Pointers to the old panel or its tiles must not be used after
// setContent.
void FloatingTile::swapContainerType (const juce::Identifier& panelId)
{
    auto* panel = getCurrentFloatingPanel();

    if (panel == nullptr)
        return;

    auto description = panel->toDynamicObject();
    description.getDynamicObject()->setProperty ("Type", panelId.toString());

    // A juce::var shares its array and objects instead of copying them, so these edits reach the
    // description itself. Children A, B, C become C, B, A, each with the relative size -0.5,
    // because an old height in pixels would make no sense as a width.
    if (auto* children = description.getProperty ("Content", {}).getArray())
    {
        std::reverse (children->begin(), children->end());

        for (auto& child : *children)
            if (auto* layout = child.getProperty ("LayoutData", {}).getDynamicObject())
                layout->setProperty ("Size", -0.5);
    }

    setContent (description);
}

// Closing has three outcomes: a tile set to toggle only shows or hides itself, an empty tile is
// removed from its container, and a filled one is emptied but stays. Removing a filled tile thus
// takes two closes.
void FloatingTile::closeTile()
{
    if (closeTogglesVisibility)
    {
        layoutData->setVisible (!layoutData->isVisible());

        if (parentContainer != nullptr)
        {
            parentContainer->refreshLayout();
            parentContainer->notifySiblingChange();
        }

        return;
    }

    if (content != nullptr)
    {
        // The true argument makes the animator fade a proxy image of the panel, so the real one
        // can be hidden and replaced at once. The image has to be taken before setVisible (false).
        if (content->isShowing())
            juce::Desktop::getInstance().getAnimator().animateComponent (content.get(), content->getBounds(), 0.0f, 300,
                                                                         true, 1.0, 1.0);
        content->setVisible (false);
    }

    if (isEmpty())
    {
        // Removing the tile deletes it: nothing may touch this afterwards.
        if (auto* container = findParentComponentOfClass<FloatingTileContainer>())
            container->removeFloatingTile (this);

        return;
    }

    if (auto* c = dynamic_cast<FloatingTileContainer*> (getCurrentFloatingPanel()))
        c->removeAllTiles();

    installContent (std::make_unique<EmptyComponent> (this));
    juce::Desktop::getInstance().getAnimator().fadeIn (content.get(), 300);

    resetLayout();
}

// juce::Component -----------------------------------------------------------------------------

void FloatingTile::mouseEnter (const juce::MouseEvent&)
{
    if (inLayoutMode() || isFolded())
        repaint();
}

void FloatingTile::mouseExit (const juce::MouseEvent&)
{
    if (inLayoutMode() || isFolded())
        repaint();
}

void FloatingTile::mouseDown (const juce::MouseEvent& e)
{
    // isRoot must be tested before parentContainer is used, since the root has no parent
    // container.
    if (e.mods.isRightButtonDown() || !isInSwapMode() || isRoot() || vital || !parentContainer->isDynamic())
        return;

    // The source may have been deleted since the mode began. swapTiles then gets null and does
    // nothing, and the mode still ends below.
    swapTiles (dynamic_cast<FloatingTile*> (swapSource.getComponent()), this);

    if (auto* root = getRootFloatingTile())
        root->setSwapMode (false, nullptr);
}

// Searches depth first: a tile tries its own shortcuts before those of its children, and the first
// tile that uses the key ends the search.
bool FloatingTile::dispatchKey (const juce::KeyPress& key)
{
    auto* panel = getCurrentFloatingPanel();

    if (panel == nullptr)
        return false;

    auto test = [this, panel, &key]()
    {
        // A hidden tile ignores its own shortcuts, but its children are still asked below.
        if (!isShowing())
            return false;

        if (auto* tabs = dynamic_cast<FloatingTabComponent*> (panel))
        {
            if (tabs->getCycleKeyPress().isValid())
            {
                if (TopLevelWindowWithKeyMappings::matches (tabs, key, tabs->getCycleKeyPress()) &&
                    tabs->getNumTabs() > 0)
                {
                    // The modulo wraps around: with three tabs, index 2 leads to (2 + 1) % 3 = 0.
                    // The test for at least one tab above keeps it from dividing by zero.
                    tabs->setCurrentTabIndex ((tabs->getCurrentTabIndex() + 1) % tabs->getNumTabs());
                    grabFocusLater (tabs);
                    return true;
                }
            }
        }

        const auto focusKey =
            TopLevelWindowWithKeyMappings::getKeyPressFromString (this, layoutData->getFocusKeyPress());

        // The validity test comes first so that a tile without a shortcut does not match.
        if (focusKey.isValid() && focusKey == key)
        {
            grabFocusLater (panel->asComponent());
            return true;
        }

        const auto foldKey = TopLevelWindowWithKeyMappings::getKeyPressFromString (this, layoutData->getFoldKeyPress());

        if (foldKey.isValid() && foldKey == key)
        {
            // The key counts as used even if nothing could be folded, so no tile further down
            // reacts to it.
            if (auto* changed = toggleFold())
                grabFocusLater (changed);

            return true;
        }

        return false;
    };

    if (test())
        return true;

    if (auto* c = dynamic_cast<FloatingTileContainer*> (panel))
        for (int i = 0; i < c->getNumComponents(); ++i)
            if (c->getComponent (i)->dispatchKey (key))
                return true;

    return false;
}

bool FloatingTile::keyPressed (const juce::KeyPress& key)
{
    // JUCE offers an unused key press to the parent components in turn. If every tile dispatched
    // it, the same subtrees would be searched again at each level.
    return isRoot() && dispatchKey (key);
}

} // namespace vezu
