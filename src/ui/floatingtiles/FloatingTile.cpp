#include "ui/floatingtiles/FloatingTile.h"

#include "engine/fonts/EmbeddedTypefaces.h"
#include "ui/floatingtiles/FallbackPanels.h"
#include "ui/floatingtiles/FloatingTileButtons.h"
#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/floatingtiles/FloatingTilePopup.h"

namespace vezu
{

namespace
{
std::unique_ptr<juce::Component> toComponent (std::unique_ptr<FloatingTileContent> panel)
{
    auto* c = panel->asComponent();
    jassert (c != nullptr); // every panel class is a component too

    if (c == nullptr)
        return nullptr;

    panel.release();
    return std::unique_ptr<juce::Component> (c);
}

// Focus follows a key press a little later, if the component is still there.
void grabFocusLater (juce::Component* c)
{
    juce::Component::SafePointer<juce::Component> safe (c);
    juce::Timer::callAfterDelay (100,
                                 [safe]
                                 {
                                     if (safe != nullptr)
                                         safe->grabKeyboardFocus();
                                 });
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

    for (juce::Component* b : { (juce::Component*) closeButton.get(), (juce::Component*) moveButton.get(),
                                (juce::Component*) foldButton.get(), (juce::Component*) resizeButton.get() })
        addAndMakeVisible (b);

    setContent (description);
}

FloatingTile::~FloatingTile()
{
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
    auto old = std::move (content);
    content = std::move (newContent);
    old.reset();

    if (content != nullptr)
    {
        content->getInterceptsMouseClicks (contentTakesClicks, contentChildrenTakeClicks);
        addAndMakeVisible (content.get());
    }
}

void FloatingTile::setContent (const juce::var& description)
{
    if (description.isVoid() || description.isUndefined())
    {
        installContent (std::make_unique<EmptyComponent> (this));
    }
    else
    {
        layoutData->fromDynamicObject (description);
        auto panel = FloatingTileContent::createPanel (description, this);
        auto* p = panel.get();
        installContent (toComponent (std::move (panel)));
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
    setContent (toComponent (panelFactory.createFromId (panelId, this)));
}

void FloatingTile::loadFromJSON (const juce::String& json)
{
    juce::var parsed;

    if (juce::JSON::parse (json, parsed).wasOk())
        setContent (parsed);
}

juce::String FloatingTile::exportAsJSON() const
{
    if (auto* p = getCurrentFloatingPanel())
        return juce::JSON::toString (p->toDynamicObject(), false, 8);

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
    if (auto* root = getRootFloatingTile())
        if (auto* c = dynamic_cast<FloatingTileContainer*> (root->getCurrentFloatingPanel()))
            c->refreshLayout();
}

// Queries -------------------------------------------------------------------------------------

FloatingTile::ParentType FloatingTile::getParentType() const
{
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

    if (vital || !parentContainer->isDynamic())
        return false;

    auto* root = getRootFloatingTile();
    return root != nullptr && root->layoutModeEnabled;
}

bool FloatingTile::isInEditableContainer() const
{
    return !vital && !isRoot() && parentContainer->isDynamic();
}

bool FloatingTile::canEditLayout() const
{
    return isRoot() || isInEditableContainer();
}

bool FloatingTile::hasAncestor (const std::function<bool (juce::Component*)>& test) const
{
    for (auto* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (test (p))
            return true;

    return false;
}

bool FloatingTile::showsTitleBar() const
{
    const auto forced = layoutData->getForceShowTitle();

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

    if (layoutData->getForceShowTitle() == 1 && !isFolded())
        return false;

    if (!canBeFolded())
        return false;

    const auto type = getParentType();

    if (type == ParentType::Tabs)
        return false;

    return type == ParentType::Horizontal || showsTitleBar();
}

bool FloatingTile::showsCloseButton() const
{
    if (hasAncestor ([] (juce::Component* c) { return dynamic_cast<ScriptContentHost*> (c) != nullptr; }))
        return false;

    if (closeTogglesVisibility)
        return true;

    if (isContainer() && !inLayoutMode())
        return false;

    if (!isRoot() && isEmpty() && parentContainer->getNumComponents() == 1)
        return false;

    if (vital || isRoot() || !parentContainer->isDynamic())
        return false;

    switch (getParentType())
    {
    case ParentType::Horizontal:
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
    if (auto* c = dynamic_cast<const FloatingTileContainer*> (content.get()))
        if (c->isDynamic() && inLayoutMode())
            return true;

    return showsResizeButton();
}

juce::Rectangle<int> FloatingTile::getContentBounds() const
{
    if (isFolded())
        return {};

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
    return root != nullptr && root->currentPopup != nullptr;
}

void FloatingTile::setLayoutModeEnabled (bool shouldBeEnabled)
{
    layoutModeEnabled = shouldBeEnabled;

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

// Layout changes ------------------------------------------------------------------------------

void FloatingTile::setFolded (bool shouldBeFolded)
{
    if (!canBeFolded())
        return;

    layoutData->setFoldState (shouldBeFolded ? 1 : 0);
    refreshFoldIcon();
}

void FloatingTile::disableFolding()
{
    layoutData->setFoldState (-1);
    resized();
}

FloatingTile* FloatingTile::toggleFold()
{
    auto* t = this;

    // The only visible tile of a container folds the container's tile (or the nearest one above
    // it that can fold).
    if (parentContainer != nullptr && parentContainer->getNumComponents() > 0 &&
        parentContainer->getNumVisibleComponents() == 1)
    {
        t = parentContainer->getParentShell();

        while (t != nullptr && !t->canBeFolded())
            t = t->parentContainer != nullptr ? t->parentContainer->getParentShell() : nullptr;

        if (t == nullptr)
            return nullptr;
    }

    if (!t->canBeFolded())
        return nullptr;

    t->setFolded (!t->isFolded());
    auto* result = t;

    if (auto* rc = dynamic_cast<ResizableFloatingTileContainer*> (t->parentContainer))
    {
        // Folding the last resizable tile unfolds another one, so the space stays in use.
        if (t->isFolded() && rc->getNumVisibleAndResizableComponents() == 0 && !t->layoutData->isAbsolute())
        {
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

        rc->setAnimateNextLayout (true);
        rc->refreshLayout();
    }

    t->resized();
    t->repaint();
    return result;
}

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

void FloatingTile::swapTiles (FloatingTile* source, FloatingTile* target)
{
    if (source == nullptr || target == nullptr)
        return;

    if (source->isParentOf (target) || target->isParentOf (source))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error",
                                                "Can't swap parents with their children");
        return;
    }

    if (source == target)
        return;

    auto a = std::move (source->content);
    auto b = std::move (target->content);

    for (auto [tile, panel] : { std::pair (target, a.get()), std::pair (source, b.get()) })
    {
        if (panel != nullptr)
        {
            if (auto* p = dynamic_cast<FloatingTileContent*> (panel))
                p->parentTile = tile;

            tile->addAndMakeVisible (panel);
        }
    }

    source->content = std::move (b);
    target->content = std::move (a);
    std::swap (source->contentTakesClicks, target->contentTakesClicks);
    std::swap (source->contentChildrenTakeClicks, target->contentChildrenTakeClicks);

    for (auto* t : { source, target })
    {
        t->refreshButtons();
        t->resized();
        t->repaint();
    }
}

void FloatingTile::swapContainerType (const juce::Identifier& panelId)
{
    auto* panel = getCurrentFloatingPanel();

    if (panel == nullptr)
        return;

    auto description = panel->toDynamicObject();
    description.getDynamicObject()->setProperty ("Type", panelId.toString());

    if (auto* children = description.getProperty ("Content", {}).getArray())
    {
        std::reverse (children->begin(), children->end());

        for (auto& child : *children)
            if (auto* layout = child.getProperty ("LayoutData", {}).getDynamicObject())
                layout->setProperty ("Size", -0.5);
    }

    setContent (description);
}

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

    layoutData->reset();
    refreshResizeIcon();
    refreshFoldIcon();
    refreshMouseClickTarget();
    refreshRootLayout();
    refreshParentContainer();
    resized();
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
        scale = (std::abs (t.mat00) + std::abs (t.mat11)) / 2.0f;
    }

    if (scale <= 0.0f)
        scale = 1.0f;

    content->setBounds (0, 0, juce::roundToInt ((float) getWidth() / scale),
                        juce::roundToInt ((float) getHeight() / scale));
    content->resized();
}

void FloatingTile::refreshFoldIcon()
{
    if (foldButton == nullptr)
        return;

    auto p = FloatingTileIcons::fold();
    const bool stacked = getParentType() == ParentType::Vertical;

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

    if (isContainer())
        return;

    // In layout mode clicks reach the tile, not the panel; otherwise the panel takes them as it
    // chose itself (a spacer takes none).
    const bool layoutMode = inLayoutMode();
    setInterceptsMouseClicks (layoutMode, true);
    content->setInterceptsMouseClicks (!layoutMode && contentTakesClicks, !layoutMode && contentChildrenTakeClicks);
}

// Popups --------------------------------------------------------------------------------------

FloatingTilePopup* FloatingTile::showPopupForComponent (juce::Component* c, juce::Component* attachTo,
                                                        juce::Point<int> offset)
{
    auto* root = getRootFloatingTile();

    if (root == nullptr)
    {
        delete c;
        return nullptr;
    }

    if (attachTo != nullptr && attachTo->findParentComponentOfClass<FloatingTilePopup>() != nullptr)
    {
        if (c != nullptr)
        {
            auto* top = root->getTopLevelComponent();
            const auto point = top->getLocalPoint (attachTo, offset);
            juce::CallOutBox::launchAsynchronously (std::unique_ptr<juce::Component> (c),
                                                    juce::Rectangle<int> (point.x, point.y, 1, 1), top);
        }

        return root->currentPopup.get();
    }

    auto& animator = juce::Desktop::getInstance().getAnimator();

    if (root->currentPopup != nullptr)
    {
        animator.animateComponent (root->currentPopup.get(), root->currentPopup->getBounds(), 0.0f, 150, true, 1.0,
                                   1.0);
        root->currentPopup->setVisible (false);
    }

    if (c != nullptr)
    {
        root->currentPopup = std::make_unique<FloatingTilePopup> (c, attachTo, offset);
        root->addAndMakeVisible (root->currentPopup.get());
        root->currentPopup->updatePosition();

        if (auto* p = root->currentPopup.get())
        {
            p->setVisible (false);
            animator.fadeIn (p, 150);
            grabFocusLater (p);
        }
    }
    else
    {
        root->currentPopup.reset();
    }

    for (int i = root->popupListeners.size(); --i >= 0;)
    {
        if (auto* l = root->popupListeners[i].get())
            l->popupChanged (c);
        else
            root->popupListeners.remove (i);
    }

    return root->currentPopup.get();
}

void FloatingTile::togglePopupDetached (FloatingTilePopup* p)
{
    if (p == nullptr)
        return;

    if (currentPopup.get() == p)
    {
        detachedPopups.add (currentPopup.release());
        return;
    }

    const auto index = detachedPopups.indexOf (p);

    if (index >= 0)
    {
        auto* again = detachedPopups.removeAndReturn (index);
        auto previous = std::move (currentPopup);
        currentPopup.reset (again);
        previous.reset();
    }
}

void FloatingTile::removePopup (FloatingTilePopup* p)
{
    if (p == nullptr)
        return;

    if (currentPopup.get() == p)
        showPopupForComponent (nullptr, nullptr, {});
    else if (detachedPopups.contains (p))
        detachedPopups.removeObject (p);
}

bool FloatingTile::togglePopupButton (juce::Component* button, bool* flag)
{
    if (flag != nullptr && *flag)
    {
        clearPopupToggle();
        showPopupForComponent (nullptr, nullptr, {});
        return false;
    }

    clearPopupToggle();

    if (flag != nullptr)
        *flag = true;

    popupButton = button;
    popupButtonFlag = flag;
    return true;
}

void FloatingTile::clearPopupToggle()
{
    if (popupButton != nullptr && popupButtonFlag != nullptr)
    {
        *popupButtonFlag = false;
        popupButton->repaint();
    }

    popupButton = nullptr;
    popupButtonFlag = nullptr;
}

void FloatingTile::addPopupListener (PopupListener* l)
{
    popupListeners.addIfNotAlreadyThere (l);
}

void FloatingTile::removePopupListener (PopupListener* l)
{
    popupListeners.removeAllInstancesOf (l);
}

void FloatingTile::collectPanelsInto (FloatingTile* t, FloatingTile* start,
                                      const std::function<void (FloatingTileContent*)>& f)
{
    auto* p = t->getCurrentFloatingPanel();

    if (p == nullptr)
        return;

    if (t != start)
        f (p);

    if (auto* c = dynamic_cast<FloatingTileContainer*> (p))
        for (int i = 0; i < c->getNumComponents(); ++i)
            collectPanelsInto (c->getComponent (i), start, f);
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
    if (e.mods.isRightButtonDown() || !isInSwapMode() || isRoot() || vital || !parentContainer->isDynamic())
        return;

    swapTiles (dynamic_cast<FloatingTile*> (swapSource.getComponent()), this);

    if (auto* root = getRootFloatingTile())
        root->setSwapMode (false, nullptr);
}

void FloatingTile::paint (juce::Graphics& g)
{
    if (isOpaque())
    {
        const bool inScriptOrPopup = hasAncestor (
            [] (juce::Component* c) {
                return dynamic_cast<ScriptContentHost*> (c) != nullptr ||
                       dynamic_cast<FloatingTilePopup*> (c) != nullptr;
            });

        if (inScriptOrPopup)
        {
            const auto* p = getCurrentFloatingPanel();
            const auto bg = p != nullptr ? p->getColourHolder().getColour (FloatingTileContent::ColourHolder::bgColour)
                                         : juce::Colour();
            g.fillAll (bg.isOpaque() ? bg : juce::Colour (0xff222222));
        }
        else
        {
            const auto scheme = getColourScheme();

            if (scheme == 0 || scheme == 1)
                g.fillAll (isRoot() ? juce::Colour (0xff666666) : juce::Colour (scheme == 0 ? 0xff414141 : 0xff5e5e5e));
            else
                g.fillAll (juce::Colours::transparentBlack);
        }
    }

    if (isFolded() && getParentType() == ParentType::Horizontal)
    {
        if (isMouseOver (true))
            g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 8));

        auto icon = getIcon();

        if (!icon.isEmpty())
        {
            icon.applyTransform (icon.getTransformToScaleToFit ({ 1.0f, 19.0f, 14.0f, 14.0f }, true));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
            g.fillPath (icon);
        }
    }

    if (showsTitleBar())
    {
        const auto barHeight = juce::jmin (getHeight(), titleBarHeight);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff222222), 0.0f, 0.0f, juce::Colour (0xff151515), 0.0f,
                                                 16.0f, false));
        g.fillRect (0, 0, getWidth(), barHeight);

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 8));
        g.drawRect (2, 2, juce::jmax (0, getWidth() - 4), juce::jmax (0, barHeight - 4), 1);

        if (titleRight - titleLeft > 40)
        {
            if (auto* p = getCurrentFloatingPanel())
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
                g.setFont (juce::Font (EmbeddedTypefaces::getUIBold()).withHeight (14.0f));
                g.drawText (p->getBestTitle(), titleLeft, 0, titleRight - titleLeft, titleBarHeight,
                            juce::Justification::centred, true);
            }
        }
    }
}

void FloatingTile::paintOverChildren (juce::Graphics& g)
{
    const bool editable = !vital && !isRoot() && parentContainer->isDynamic();

    if (!isContainer() && (isRoot() || editable) && inLayoutMode())
    {
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));

        if (getWidth() > 80 && getHeight() > 80)
        {
            auto icon = FloatingTileIcons::layoutMode();
            icon.applyTransform (
                icon.getTransformToScaleToFit (getLocalBounds().withSizeKeepingCentre (40, 40).toFloat(), true));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
            g.fillPath (icon);
        }
    }

    if (closeButtonHovered)
    {
        g.fillAll (juce::Colours::red.withAlpha ((juce::uint8) 0x1a));
        g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0x4c));
        g.drawRect (getLocalBounds(), 1);
    }

    if (isSwapSource())
        g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));

    if (editable && isInSwapMode() && !isContainer())
    {
        if (isMouseOver (true))
        {
            g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 102));
        }
        else
        {
            g.fillAll (juce::Colour (0xff008000).withAlpha ((juce::uint8) 0x1a));
            g.setColour (juce::Colour (0xff008000).withAlpha ((juce::uint8) 51));
        }

        g.drawRect (getLocalBounds(), 1);
    }
}

bool FloatingTile::dispatchKey (const juce::KeyPress& key)
{
    auto* panel = getCurrentFloatingPanel();

    if (panel == nullptr)
        return false;

    auto test = [this, panel, &key]()
    {
        if (!isShowing())
            return false;

        if (auto* tabs = dynamic_cast<FloatingTabComponent*> (panel))
        {
            if (tabs->getCycleKeyPress().isValid())
            {
                const auto k = keyPressForCommand (tabs, tabs->getCycleKeyPress());

                if (k.isValid() && k == key && tabs->getNumTabs() > 0)
                {
                    tabs->setCurrentTabIndex ((tabs->getCurrentTabIndex() + 1) % tabs->getNumTabs());
                    grabFocusLater (tabs);
                    return true;
                }
            }
        }

        const auto focusKey = keyPressFromText (this, layoutData->getFocusKeyPress());

        if (focusKey.isValid() && focusKey == key)
        {
            grabFocusLater (panel->asComponent());
            return true;
        }

        const auto foldKey = keyPressFromText (this, layoutData->getFoldKeyPress());

        if (foldKey.isValid() && foldKey == key)
        {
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
    return isRoot() && dispatchKey (key);
}

void FloatingTile::resized()
{
    if (content == nullptr)
        return;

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
                foldButton->setBorderSize (juce::BorderSize<int> (1, 1, juce::jmax (0, h - 18), 1));
            }
            else
            {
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

    const std::pair<juce::Button*, bool> rightButtons[] = { { closeButton.get(), showsCloseButton() },
                                                            { moveButton.get(), showsMoveButton() },
                                                            { resizeButton.get(), showsResizeButton() } };

    for (const auto& [button, shown] : rightButtons)
    {
        if (shown)
        {
            titleRight -= 18;
            button->setBounds (titleRight, 0, 16, 16);
            button->setVisible (titleRight > 16);
        }
        else
        {
            button->setVisible (false);
        }
    }
}

} // namespace vezu
