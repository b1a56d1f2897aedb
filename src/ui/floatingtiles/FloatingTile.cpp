/*
 * Holds one panel inside a tile, works out which title-bar parts the tile shows and lays them out.
 * New content enters through a setContent overload, which swaps it in with installContent, runs
 * the refresh steps and ends by laying out the tile. The shows... queries are computed afresh from
 * the layout data, the parent container and the root's layout mode, so a change to one of these
 * reaches the buttons only with the next resized(). A null parentContainer marks the root; tiles
 * below it climb the container links to read its layout-mode, popup and setup state.
 */
#include "ui/floatingtiles/FloatingTile.h"

#include "runtime/text/JSONReader.h"
#include "ui/floatingtiles/FallbackPanels.h"
#include "ui/floatingtiles/FloatingTileButtons.h"
#include "ui/floatingtiles/FloatingTabComponent.h"
#include "ui/floatingtiles/FloatingTilePopup.h"
#include "ui/floatingtiles/JSONEditor.h"

namespace vezu
{

namespace
{
// Hands ownership over from the panel base to the component base of the same object. The argument
// must not be null, as it is dereferenced at once.
std::unique_ptr<juce::Component> toComponent (std::unique_ptr<FloatingTileContent> panel)
{
    auto* c = panel->asComponent();
    jassert (c != nullptr); // every panel class is a component too

    if (c == nullptr)
        return nullptr;

    // Released only after the cast has succeeded: on the null return above, the unique_ptr still
    // owns the panel and deletes it. Both pointers name one object, so exactly one may own it.
    panel.release();
    return std::unique_ptr<juce::Component> (c);
}
} // namespace

FloatingTile::FloatingTile (MainController* mc, FloatingTileContainer* parent, juce::var description)
    : juce::Component ("Empty"), mainController (mc), layoutData (std::make_unique<LayoutData>()),
      popupLookAndFeel (std::make_unique<TilePopupLookAndFeel>()), parentContainer (parent)
{
    setOpaque (true);
    panelFactory.registerAllPanelTypes();

    closeButton = std::make_unique<CloseButton>();
    moveButton = std::make_unique<MoveButton>();
    foldButton = std::make_unique<FoldButton>();
    resizeButton = std::make_unique<ResizeButton>();

    // The casts give the four unrelated button classes one common type, which the braced list
    // needs to deduce its element type.
    for (juce::Component* b : { (juce::Component*) closeButton.get(), (juce::Component*) moveButton.get(),
                                (juce::Component*) foldButton.get(), (juce::Component*) resizeButton.get() })
        addAndMakeVisible (b);

    // Must come after the buttons exist: refreshButtons() and resized() use them without a null
    // check.
    setContent (description);
}

FloatingTile::~FloatingTile()
{
    // The open popup goes first, while the content and the buttons still exist.
    currentPopup.reset();
    content.reset();
    foldButton.reset();
    moveButton.reset();
    resizeButton.reset();
    closeButton.reset();
    popupListeners.clear();
    detachedPopups.clear();
}

juce::Button* FloatingTile::getFoldButton() const noexcept
{
    return foldButton.get();
}
juce::Button* FloatingTile::getCloseButton() const noexcept
{
    return closeButton.get();
}
juce::Button* FloatingTile::getMoveButton() const noexcept
{
    return moveButton.get();
}
juce::Button* FloatingTile::getResizeButton() const noexcept
{
    return resizeButton.get();
}

// Content -------------------------------------------------------------------------------------

void FloatingTile::installContent (std::unique_ptr<juce::Component> newContent)
{
    // The old panel is moved aside first, so that content already points to the new one while the
    // old one's destructor runs.
    auto old = std::move (content);
    content = std::move (newContent);
    old.reset();

    if (content != nullptr)
    {
        // Reads the panel's own click flags into the two members before refreshMouseClickTarget()
        // overwrites them on the component; without this copy the panel's choice could not be
        // restored after layout mode.
        content->getInterceptsMouseClicks (contentTakesClicks, contentChildrenTakeClicks);
        addAndMakeVisible (content.get());
    }
}

void FloatingTile::setContent (const juce::var& description)
{
    if (description.isVoid() || description.isUndefined())
    {
        // This branch leaves the layout data alone, so an emptied tile does not lose its size or
        // fold state here.
        installContent (std::make_unique<EmptyComponent> (this));
    }
    else
    {
        layoutData->fromDynamicObject (description);
        auto panel = FloatingTileContent::createPanel (description, this);
        // The plain pointer is kept because ownership moves into content on the next line, while
        // the panel still has to read its description afterwards.
        auto* p = panel.get();
        installContent (toComponent (std::move (panel)));
        // Called once the panel is installed, so a panel that looks at its tile while reading
        // finds itself as the current content.
        p->fromDynamicObject (description);
    }

    applyFixedContentSize();
    refreshFoldIcon();
    refreshResizeIcon();
    refreshParentContainer();
    refreshButtons();
    refreshMouseClickTarget();
    resized();
    repaint();
}

void FloatingTile::setContent (std::unique_ptr<juce::Component> newContent)
{
    installContent (std::move (newContent));
    applyFixedContentSize();

    // A container is never folded: the floating tile's own description writes "Folded" -1 here;
    // the module tree's summary of the replacement gives "Size".
    if (isContainer())
        disableFolding();

    refreshParentContainer();
    refreshRootLayout();
    refreshButtons();
    refreshMouseClickTarget();
    resized();
}

void FloatingTile::setNewContent (const juce::Identifier& panelId)
{
    // No description is read on this path: the panel starts with its own defaults and the tile's
    // layout data is not reloaded.
    setContent (toComponent (panelFactory.createFromId (panelId, this)));
}

void FloatingTile::loadFromJSON (const juce::String& json)
{
    juce::var parsed;

    if (JSONReader::parse (json, parsed).wasOk())
        setContent (parsed);
}

juce::String FloatingTile::exportAsJSON() const
{
    // Content that is a plain component and not a panel has no description, which gives an empty
    // text.
    if (auto* p = getCurrentFloatingPanel())
        return JSONEditor::toText (p->toDynamicObject());

    return {};
}

void FloatingTile::resetLayout()
{
    layoutData->reset();
    refreshResizeIcon();
    refreshFoldIcon();
    refreshMouseClickTarget();
    refreshRootLayout();
    refreshParentContainer();
    resized();
}

void FloatingTile::refreshParentContainer()
{
    if (parentContainer != nullptr)
    {
        parentContainer->notifySiblingChange();
        parentContainer->refreshLayout();
    }
}

void FloatingTile::refreshRootLayout()
{
    // A root that holds a single panel has no children to arrange, so only a container is laid out
    // again.
    if (auto* root = getRootFloatingTile())
        if (auto* c = dynamic_cast<FloatingTileContainer*> (root->getCurrentFloatingPanel()))
            c->refreshLayout();
}

// Queries -------------------------------------------------------------------------------------

FloatingTile::ParentType FloatingTile::getParentType() const
{
    // This test makes a tile the root: it depends on the container link alone, not on whether the
    // tile has a parent component. A tile inside some other window component is therefore still a
    // root.
    if (parentContainer == nullptr)
        return ParentType::Root;

    if (auto* r = dynamic_cast<ResizableFloatingTileContainer*> (parentContainer))
        return r->isVertical() ? ParentType::Vertical : ParentType::Horizontal;

    if (dynamic_cast<FloatingTabComponent*> (parentContainer) != nullptr)
        return ParentType::Tabs;

    return ParentType::Other;
}

FloatingTile* FloatingTile::getRootFloatingTile()
{
    auto* t = this;

    // Climbs from container to owning tile. The result is null when a container has no parent
    // shell, which is why callers test it.
    while (t != nullptr && t->getParentType() != ParentType::Root)
        t = t->parentContainer->getParentShell();

    return t;
}

const FloatingTile* FloatingTile::getRootFloatingTile() const
{
    return const_cast<FloatingTile*> (this)->getRootFloatingTile();
}

FloatingTileContent* FloatingTile::getCurrentFloatingPanel()
{
    return dynamic_cast<FloatingTileContent*> (content.get());
}

const FloatingTileContent* FloatingTile::getCurrentFloatingPanel() const
{
    return dynamic_cast<const FloatingTileContent*> (content.get());
}

bool FloatingTile::isEmpty() const
{
    // False while there is no content at all: only the placeholder component counts as empty.
    return dynamic_cast<const EmptyComponent*> (content.get()) != nullptr;
}

bool FloatingTile::isContainer() const
{
    return dynamic_cast<const FloatingTileContainer*> (content.get()) != nullptr;
}

bool FloatingTile::isFolded() const
{
    return layoutData->isFolded();
}

bool FloatingTile::canBeFolded() const
{
    return layoutData->canBeFolded();
}

bool FloatingTile::inLayoutMode() const
{
    if (isRoot())
        return layoutModeEnabled;

    // A vital tile or one in a fixed container stays out of layout mode even when the root has it
    // on. The root has returned above, so parentContainer is not null here.
    if (vital || !parentContainer->isDynamic())
        return false;

    auto* root = getRootFloatingTile();
    return root != nullptr && root->layoutModeEnabled;
}

bool FloatingTile::isInEditableContainer() const
{
    // The isRoot() test must stand before the dereference, since a root has no parentContainer.
    return !vital && !isRoot() && parentContainer->isDynamic();
}

bool FloatingTile::canEditLayout() const
{
    return isRoot() || isInEditableContainer();
}

bool FloatingTile::hasAncestor (const std::function<bool (juce::Component*)>& test) const
{
    // Walks the component tree rather than the tile links, so it also finds hosts that are not
    // tiles. The tile itself is not tested.
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (test (p))
            return true;

    return false;
}

// The tests run in order of precedence and the first match decides. This must not call
// showsFoldButton(), which calls it in turn and would recurse without end.
bool FloatingTile::showsTitleBar() const
{
    const auto forced = layoutData->getForceShowTitle();

    // 0 leaves the choice to the rules below, 2 forces the bar on and any other value forces it
    // off, even for a folded tile.
    if (forced != 0)
        return forced == 2;

    const auto type = getParentType();
    const auto* container = dynamic_cast<const FloatingTileContainer*> (content.get());

    if (type == ParentType::Root && (container == nullptr || !container->isDynamic()))
        return false;

    if (type == ParentType::Tabs && !inLayoutMode())
        return false;

    if (layoutData->hasForcedFoldButton() && !isFolded())
        return false;

    // A folded tile in a stack shrinks to its title strip, whereas one in a row becomes a narrow
    // column with no room for a title.
    if (isFolded())
        return type == ParentType::Vertical;

    if (container != nullptr)
        return (container->isDynamic() && inLayoutMode()) || container->getCustomTitle().isNotEmpty() || canBeFolded();

    if (auto* p = getCurrentFloatingPanel())
        return p->showTitleInPresentationMode();

    return true;
}

bool FloatingTile::showsFoldButton() const
{
    if (layoutData->hasForcedFoldButton())
        return true;

    // A hidden title takes the fold button with it, except on a folded tile, which would otherwise
    // have no button to open it again.
    if (layoutData->getForceShowTitle() == 1 && !isFolded())
        return false;

    if (!canBeFolded())
        return false;

    const auto type = getParentType();

    if (type == ParentType::Tabs)
        return false;

    // In a row the button appears even without a title bar; elsewhere it needs the bar to sit in.
    return type == ParentType::Horizontal || showsTitleBar();
}

bool FloatingTile::showsCloseButton() const
{
    if (hasAncestor ([] (juce::Component* c) { return dynamic_cast<ScriptContentHost*> (c) != nullptr; }))
        return false;

    // Stands before the vital, root and container tests so that it overrides them; only a script
    // interface above the tile wins over it.
    if (closeTogglesVisibility)
        return true;

    if (isContainer() && !inLayoutMode())
        return false;

    // The last empty tile of a container keeps no close button.
    if (!isRoot() && isEmpty() && parentContainer->getNumComponents() == 1)
        return false;

    if (vital || isRoot() || !parentContainer->isDynamic())
        return false;

    switch (getParentType())
    {
    case ParentType::Horizontal:
        // A folded tile in a row is too narrow for the button; in a stack the title strip keeps
        // its full width, so the next case has no such test.
        return !isFolded();
    case ParentType::Vertical:
        return true;
    default:
        return false;
    }
}

bool FloatingTile::showsResizeButton() const
{
    if (isRoot() || vital || !parentContainer->isDynamic() || getParentType() == ParentType::Tabs || !inLayoutMode())
        return false;

    return getParentType() == ParentType::Vertical || !isFolded();
}

bool FloatingTile::showsMoveButton() const
{
    // Gives the button to a dynamic container even at the root, where showsResizeButton() returns
    // false.
    if (auto* c = dynamic_cast<const FloatingTileContainer*> (content.get()))
        if (c->isDynamic() && inLayoutMode())
            return true;

    return showsResizeButton();
}

juce::Rectangle<int> FloatingTile::getContentBounds() const
{
    if (isFolded())
        return {};

    // For example, a tile 100 high gives an area from y 18 with height 82; one 10 high gives
    // height 0 instead of a negative one.
    if (showsTitleBar())
        return { 0, titleBarHeight, getWidth(), juce::jmax (0, getHeight() - titleBarHeight) };

    return getLocalBounds();
}

juce::Path FloatingTile::getIcon() const
{
    if (auto* c = dynamic_cast<const FloatingTileContainer*> (content.get()))
        if (c->getNumComponents() > 0)
            return c->getComponent (0)->getIcon();

    return FloatingTileContent::Factory::getPath (panelFactory.getIndex (this));
}

bool FloatingTile::getSetupPanelsImmediately() const
{
    auto* root = getRootFloatingTile();
    return root != nullptr ? root->setupPanelsImmediately : setupPanelsImmediately;
}

bool FloatingTile::hasOpenPopup() const
{
    auto* root = getRootFloatingTile();
    // Detached popups do not count, only the root's current one.
    return root != nullptr && root->currentPopup != nullptr;
}

void FloatingTile::setLayoutModeEnabled (bool shouldBeEnabled)
{
    layoutModeEnabled = shouldBeEnabled;

    // A std::function because the lambda calls itself. The capture by reference holds since it
    // runs only within this call. Child tiles store nothing: they read the root's flag through
    // inLayoutMode(), so they just need refreshing.
    std::function<void (FloatingTile*)> refresh = [&refresh] (FloatingTile* t)
    {
        t->refreshMouseClickTarget();
        t->resized();
        t->repaint();

        if (auto* c = dynamic_cast<FloatingTileContainer*> (t->getCurrentFloatingPanel()))
            for (int i = 0; i < c->getNumComponents(); ++i)
                refresh (c->getComponent (i));
    };

    refresh (this);
}

void FloatingTile::setCloseButtonHovered (bool hovered)
{
    closeButtonHovered = hovered;
    repaint();
}

// Refresh steps -------------------------------------------------------------------------------

void FloatingTile::refreshContentBounds()
{
    if (content == nullptr)
        return;

    content->setVisible (!isFolded());

    auto scale = 1.0f;

    if (content->isTransformed())
    {
        const auto t = content->getTransform();
        // Averages the two diagonal entries, so a plain zoom gives its factor. A quarter turn
        // gives about 0, and an exact 0 becomes 1 below to avoid dividing by zero.
        scale = (std::abs (t.mat00) + std::abs (t.mat11)) / 2.0f;
    }

    if (scale <= 0.0f)
        scale = 1.0f;

    // Undoes the zoom so that the transformed content fills the tile: at scale 1.5 a tile of 300
    // by 150 gives bounds of 200 by 100. The title strip is not subtracted here.
    content->setBounds (0, 0, juce::roundToInt ((float) getWidth() / scale),
                        juce::roundToInt ((float) getHeight() / scale));
    // setBounds() calls resized() only when the size changes; this call makes the panel lay itself
    // out again when only the fold or title state did.
    content->resized();
}

void FloatingTile::refreshFoldIcon()
{
    if (foldButton == nullptr)
        return;

    auto p = FloatingTileIcons::fold();
    const bool stacked = getParentType() == ParentType::Vertical;

    // The icon turns for an open tile in a stack and for a folded one elsewhere; the two other
    // combinations keep the drawn direction.
    if (isFolded() != stacked)
        p.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi));

    foldButton->setShape (p, false, true, true);
}

void FloatingTile::refreshResizeIcon()
{
    if (resizeButton != nullptr)
        resizeButton->setShape (layoutData->isAbsolute() ? FloatingTileIcons::absoluteSize()
                                                         : FloatingTileIcons::relativeSize(),
                                false, true, true);
}

void FloatingTile::refreshButtons()
{
    if (auto* p = getCurrentFloatingPanel())
    {
        const auto title = p->getBestTitle();
        closeButton->setTooltip ("Delete " + title);
        resizeButton->setTooltip ("Toggle absolute size for " + title);
    }

    // New content is added on top of its siblings, so the buttons have to be raised again after
    // each installation. The false keeps the keyboard focus where it is.
    for (juce::Component* b : { (juce::Component*) moveButton.get(), (juce::Component*) foldButton.get(),
                                (juce::Component*) closeButton.get(), (juce::Component*) resizeButton.get() })
        b->toFront (false);
}

void FloatingTile::refreshMouseClickTarget()
{
    if (content == nullptr)
        return;

    // The title-bar buttons are children too, so a tile always lets clicks through to them.
    if (isEmpty())
    {
        setInterceptsMouseClicks (true, true);
        return;
    }

    // A container's flags stay as they are; the tiles inside it set their own.
    if (isContainer())
        return;

    // In layout mode clicks reach the tile, not the panel; otherwise the panel takes them as it
    // chose itself (a spacer takes none).
    const bool layoutMode = inLayoutMode();
    setInterceptsMouseClicks (layoutMode, true);
    content->setInterceptsMouseClicks (!layoutMode && contentTakesClicks, !layoutMode && contentChildrenTakeClicks);
}

void FloatingTile::collectPanelsInto (FloatingTile* t, FloatingTile* start,
                                      const std::function<void (FloatingTileContent*)>& f)
{
    auto* p = t->getCurrentFloatingPanel();

    if (p == nullptr)
        return;

    // Only the callback is skipped for the start tile; its children are still visited. A container
    // is reported before the panels inside it.
    if (t != start)
        f (p);

    if (auto* c = dynamic_cast<FloatingTileContainer*> (p))
        for (int i = 0; i < c->getNumComponents(); ++i)
            collectPanelsInto (c->getComponent (i), start, f);
}

void FloatingTile::resized()
{
    if (content == nullptr)
        return;

    // Key presses are dispatched from the root, so the other tiles do not ask for the focus.
    setWantsKeyboardFocus (isRoot());
    refreshContentBounds();

    const auto w = getWidth(), h = getHeight();

    if (showsFoldButton())
    {
        titleLeft = 16;
        const bool folded = isFolded();

        if (dynamic_cast<FloatingTabComponent*> (content.get()) != nullptr)
        {
            if (folded)
            {
                foldButton->setBounds (0, 0, juce::jmin (w, 20), h);
                // The button covers the whole height, while the large bottom border holds the icon
                // at the top: with h 200 the border is 182, leaving 17 pixels.
                foldButton->setBorderSize (juce::BorderSize<int> (1, 1, juce::jmax (0, h - 18), 1));
            }
            else
            {
                // Stays a small square in the corner, as a button across the full width would
                // cover the tab bar.
                foldButton->setBounds (0, 0, juce::jmin (w, 20), juce::jmin (h, 20));
                foldButton->setBorderSize (juce::BorderSize<int> (2));
            }
        }
        else if (getParentType() == ParentType::Horizontal && folded)
        {
            foldButton->setBounds (0, 0, juce::jmin (w, 20), h);
            foldButton->setBorderSize (juce::BorderSize<int> (1, 1, juce::jmax (0, h - 18), 1));
        }
        else
        {
            // Spans the whole width so that the title strip is clickable too; the right border of
            // w - 18 holds the icon at the left, 17 pixels wide.
            foldButton->setBounds (0, 0, w, juce::jmin (h, 20));
            foldButton->setBorderSize (
                juce::BorderSize<int> (1, 1, juce::jlimit (0, 4, h - 18), juce::jmax (0, w - 18)));
        }

        foldButton->setVisible (true);
    }
    else
    {
        foldButton->setVisible (false);
        titleLeft = 0;
    }

    titleRight = w;

    // The order runs from the right edge inwards, and a hidden button takes no space. With w 100
    // and all three shown they start at 82, 64 and 46, and titleRight ends at 46.
    const std::pair<juce::Button*, bool> rightButtons[] = { { closeButton.get(), showsCloseButton() },
                                                            { moveButton.get(), showsMoveButton() },
                                                            { resizeButton.get(), showsResizeButton() } };

    for (const auto& [button, shown] : rightButtons)
    {
        if (shown)
        {
            titleRight -= 18;
            button->setBounds (titleRight, 0, 16, 16);
            // Hides a button that would run into the fold icon on a narrow tile: with w 50 the
            // first sits at 32 and shows, the second would sit at 14 and does not.
            button->setVisible (titleRight > 16);
        }
        else
        {
            button->setVisible (false);
        }
    }
}

} // namespace vezu
