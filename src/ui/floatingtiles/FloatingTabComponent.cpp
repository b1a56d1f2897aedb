/*
 * Shows the tiles of a container as tabs, one tile per tab. The container's list of tiles and
 * JUCE's tab bar are two separate lists that must keep the same order, because titles, close
 * buttons and menu actions use one index for both. Adding or removing a tile updates the bar
 * through componentAdded and componentRemoved, and moveTabTo moves an entry in both. Questions and
 * menus that stay open while the program runs on hold safe pointers, since the tabs can be deleted
 * before the answer arrives.
 */
#include "ui/floatingtiles/FloatingTabComponent.h"

#include "runtime/text/JSONReader.h"
#include "ui/floatingtiles/FloatingTileButtons.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"
#include "ui/modal/AlertHelpers.h"

#include <optional>

namespace vezu
{

namespace
{
juce::Colour white (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

juce::Font tabFont()
{
    return juce::Font (14.0f);
}

juce::Path plusIcon()
{
    juce::Path p;
    // Both bars are 1.5 thick and start at 4.25, so their middle is at 4.25 + 0.75 = 5, the centre
    // of the 10 by 10 icon.
    p.addRectangle (4.25f, 0.0f, 1.5f, 10.0f);
    p.addRectangle (0.0f, 4.25f, 10.0f, 1.5f);
    return p;
}

// A new tab starts with the custom title, and updateTabs later puts the best title in its place. A
// missing panel or an empty title gives "Untitled", so a tab is not left without text.
juce::String tabTextFor (const FloatingTileContent* panel, bool bestTitle)
{
    const auto title =
        panel == nullptr ? juce::String() : (bestTitle ? panel->getBestTitle() : panel->getCustomTitle());
    return title.isEmpty() ? juce::String ("Untitled") : title;
}
} // namespace

juce::Identifier FloatingTabComponent::getPanelId()
{
    static const juce::Identifier id ("Tabs");
    return id;
}

FloatingTabComponent::FloatingTabComponent (FloatingTile* parent)
    : FloatingTileContainer (parent), juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      tabLookAndFeel (std::make_unique<LookAndFeel>())
{
    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0xff515151 },
                                               { ColourHolder::textColour, 0xffffffff },
                                               { ColourHolder::itemColour1, 0xff666666 } });

    addTileButton =
        std::make_unique<juce::ShapeButton> ("Add Column", white (0xb2), juce::Colours::white, juce::Colours::white);
    addTileButton->setWantsKeyboardFocus (false);
    addTileButton->setShape (plusIcon(), false, false, true);
    addTileButton->onClick = [this]
    {
        if (addButtonCallback)
            addButtonCallback();
        else
            addEmptyTab();
    };
    addAndMakeVisible (addTileButton.get());

    setOutline (0);
    setTabBarDepth (tabBarDepth);
    getTabbedButtonBar().setLookAndFeel (tabLookAndFeel.get());
    setColour (juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);

    // A new container starts with one empty tab; fromDynamicObject removes it again before it
    // builds the described ones.
    addEmptyTab();
}

FloatingTabComponent::~FloatingTabComponent()
{
    // The bar must let go of the look and feel before the member that owns it is destroyed. The
    // tiles are removed here rather than left to the base class, while the tabs and this class's
    // overrides still exist.
    getTabbedButtonBar().setLookAndFeel (nullptr);
    removeAllTiles();
}

void FloatingTabComponent::addEmptyTab()
{
    // Without a parent shell the new tile gets a null controller.
    auto* shell = getParentShell();
    addFloatingTile (new FloatingTile (shell != nullptr ? shell->getMainController() : nullptr, this, {}));
}

void FloatingTabComponent::setAddButtonCallback (std::function<void()> f)
{
    // The add button looks at the callback on each click, so it can be set at any time, and an
    // empty function brings back the default of adding an empty tab.
    addButtonCallback = std::move (f);
}

// Description -----------------------------------------------------------------------------------

juce::Identifier FloatingTabComponent::getDefaultablePropertyId (int index) const
{
    static const juce::Identifier currentTabId ("CurrentTab"), cycleId ("CycleKeyPress");

    switch (index)
    {
    case CurrentTab:
        return currentTabId;
    case CycleKeyPress:
        return cycleId;
    default:
        return FloatingTileContainer::getDefaultablePropertyId (index);
    }
}

juce::var FloatingTabComponent::getDefaultProperty (int index) const
{
    switch (index)
    {
    case CurrentTab:
        // Equals JUCE's index for no selected tab, so a container without a selection stores
        // nothing for this property.
        return -1;
    case CycleKeyPress:
        return juce::String();
    default:
        return FloatingTileContainer::getDefaultProperty (index);
    }
}

juce::var FloatingTabComponent::toDynamicObject() const
{
    auto o = FloatingTileContainer::toDynamicObject();
    storePropertyUnlessDefault (o, CurrentTab, getCurrentTabIndex());
    storePropertyUnlessDefault (o, CycleKeyPress, cycleKeyPress.toString());
    return o;
}

void FloatingTabComponent::fromDynamicObject (const juce::var& object)
{
    // Restoring replaces the whole content: the tiles go first and then any tab still left in the
    // bar, so old and new entries cannot mix.
    removeAllTiles();
    clearTabs();

    // Adding a tile selects its tab, so the stored tab index can be applied only after the base
    // has built the tiles.
    FloatingTileContainer::fromDynamicObject (object);

    // An Identifier must not be made from an empty string, so an empty value leaves the present
    // key id as it is.
    if (const auto cycle = getPropertyWithDefault (object, CycleKeyPress).toString(); cycle.isNotEmpty())
        cycleKeyPress = juce::Identifier (cycle);

    // Tabs are never folded.
    for (auto* t : components)
        t->getLayoutData().setFoldState (0);

    // Out of range (or missing) leaves no tab selected.
    setCurrentTabIndex ((int) getPropertyWithDefault (object, CurrentTab));
}

// Tiles -----------------------------------------------------------------------------------------

juce::Rectangle<int> FloatingTabComponent::getContainerBounds() const
{
    // The area beneath the tab bar. Its height is held at zero when the component is lower than
    // the bar, as a negative height would make no valid rectangle.
    return { 0, tabBarDepth, getWidth(), juce::jmax (0, getHeight() - tabBarDepth) };
}

void FloatingTabComponent::refreshLayout()
{
    FloatingTileContainer::refreshLayout();

    // JUCE calls resized only when the size changes, so the visible tile is told directly to lay
    // out its content again even if its bounds stay the same.
    if (auto* t = dynamic_cast<FloatingTile*> (getCurrentContentComponent()))
        t->resized();

    resized();
}

void FloatingTabComponent::componentAdded (FloatingTile* t)
{
    // The last argument tells JUCE not to delete the tile together with its tab; the tab component
    // only displays it.
    addTab (t->getName(), juce::Colours::transparentBlack, t, false);

    const auto index = getNumTabs() - 1;

    // The tab button takes ownership of the close button, so removing the tab or setting another
    // extra component deletes it.
    if (auto* b = getTabbedButtonBar().getTabButton (index))
        b->setExtraComponent (new CloseButton(), juce::TabBarButton::afterText);

    t->addMouseListener (this, true);

    if (const auto text = tabTextFor (t->getCurrentFloatingPanel(), false); text != getTabNames()[index])
        setTabName (index, text);

    // The newest tab comes to the front, as the index computed above is that of the last tab.
    setCurrentTabIndex (index);
    notifySiblingChange();
    resized();
    repaint();
}

void FloatingTabComponent::componentRemoved (FloatingTile* t)
{
    for (int i = 0; i < getNumTabs(); ++i)
    {
        // The tab is looked up by its content instead of by an index into the tile list. The loop
        // ends right after the removal, because the later tabs have then moved down by one.
        if (getTabContentComponent (i) == t)
        {
            removeTab (i);
            break;
        }
    }

    t->removeMouseListener (this);
    // Selects the last remaining tab. When none is left this is 0 - 1 = -1, which JUCE takes as no
    // selection.
    setCurrentTabIndex (getNumTabs() - 1);
    notifySiblingChange();
    resized();
    repaint();
}

// Layout and painting ---------------------------------------------------------------------------

void FloatingTabComponent::resized()
{
    auto* shell = getParentShell();

    // A layout can be requested before the panel sits in its tile, for instance while the
    // constructor adds the first tab. Such a call ends here, since there is no shell layout to
    // follow yet.
    if (getParentComponent() == nullptr || shell == nullptr || shell->getCurrentFloatingPanel() == nullptr)
        return;

    // The order matters: JUCE places the bar and its buttons, updateTabs may then change texts and
    // with them the widths, and only after that is the right edge of the last tab known for the
    // add button.
    juce::TabbedComponent::resized();
    updateTabs();

    auto& bar = getTabbedButtonBar();
    // The shell's fold button takes the first 16 pixels, so the bar is moved to the right by that
    // much.
    const auto foldOffset = shell->showsFoldButton() ? 16 : 0;

    if (foldOffset > 0)
        bar.setTopLeftPosition (foldOffset, bar.getY());

    const auto numTabs = getNumTabs();
    // The button edge is measured inside the bar, so the fold offset is added afterwards. With a
    // last tab ending at 200 and a fold button, the add button goes to 16 + 204 = 220; without
    // tabs it goes to 16 + 2 = 18.
    const auto x = numTabs > 0 ? bar.getTabButton (numTabs - 1)->getRight() + 4 : 2;
    addTileButton->setBounds (foldOffset + x, 2, 16, 16);
}

void FloatingTabComponent::updateTabs()
{
    // The names follow the tiles only while every tile has its tab.
    if (getNumTabs() != components.size())
        return;

    for (int i = 0; i < components.size(); ++i)
    {
        auto* t = components[i];

        // The name is set only when it differs, so a layout pass with unchanged titles leaves the
        // bar alone.
        if (const auto text = tabTextFor (t->getCurrentFloatingPanel(), true); text != getTabNames()[i])
            setTabName (i, text);

        // A vital tile, or any tile while the container is not dynamic, loses its close button.
        // Only componentAdded creates one, so it does not come back if the state changes later.
        if (t->isVital() || !dynamic)
            if (auto* b = getTabbedButtonBar().getTabButton (i); b != nullptr && b->getExtraComponent() != nullptr)
                b->setExtraComponent (nullptr, juce::TabBarButton::afterText);
    }

    if (!dynamic)
        addTileButton->setVisible (false);
}

void FloatingTabComponent::paint (juce::Graphics& g)
{
    g.setColour (getColourHolder().getColour (ColourHolder::bgColour));
    g.fillRect (0, 0, getWidth(), tabBarDepth);
    // The line under the tabs has the same colour as the front tab drawn by the look and feel, so
    // the selected tab appears joined to it.
    g.setColour (getColourHolder().getColour (ColourHolder::itemColour1));
    g.fillRect (0, 20, getWidth(), 4);
}

// A rectangle with its two upper corners cut off. For a tab 100 wide at the origin the outline
// runs from (0, 4) to (3, 1), along to (97, 1), down to (100, 4) and then around the square
// bottom.
juce::Path FloatingTabComponent::getTabOutline (juce::Rectangle<float> r)
{
    juce::Path p;
    p.startNewSubPath (r.getX(), r.getY() + 4.0f);
    p.lineTo (r.getX() + 3.0f, r.getY() + 1.0f);
    p.lineTo (r.getRight() - 3.0f, r.getY() + 1.0f);
    p.lineTo (r.getRight(), r.getY() + 4.0f);
    p.lineTo (r.getRight(), r.getBottom());
    p.lineTo (r.getX(), r.getBottom());
    p.closeSubPath();
    return p;
}

// Mouse and focus -------------------------------------------------------------------------------

void FloatingTabComponent::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the tiles arrive here too, because componentAdded registers this object as their
    // mouse listener. Only those on the tab component itself are used.
    if (e.eventComponent != this)
        return;

    const auto flags = e.mods.getRawFlags();

    if ((flags & forwardButtonFlag) != 0)
        selectAdjacentTab (true);
    else if ((flags & backButtonFlag) != 0)
        selectAdjacentTab (false);
}

void FloatingTabComponent::selectAdjacentTab (bool forward)
{
    const auto n = getNumTabs();

    if (n <= 1)
        return;

    const auto current = getCurrentTabIndex();
    // Wraps around at both ends. With four tabs, going forward from 3 gives 4 % 4 = 0, and going
    // back from 0 gives (0 - 1 + 4) % 4 = 3; adding n keeps the left side of the modulo from being
    // negative.
    setCurrentTabIndex (forward ? (current + 1) % n : (current - 1 + n) % n);
}

void FloatingTabComponent::currentTabChanged (int newIndex, const juce::String&)
{
    // An index outside the list, such as -1 when no tab is selected, gives null here and ends the
    // method below.
    auto* tile = components[newIndex];
    auto* panel = tile != nullptr ? tile->getContentComponent() : nullptr;

    if (panel == nullptr)
        return;

    // The panel can be deleted during the 100 milliseconds before the callback runs, so the
    // callback holds a pointer that turns null in that case.
    juce::Component::SafePointer<juce::Component> safe (panel);

    juce::Timer::callAfterDelay (100,
                                 [safe]
                                 {
                                     // Another tab may have been chosen in the meantime. JUCE
                                     // expects a component to be showing when it grabs the focus,
                                     // so a hidden panel is left alone.
                                     if (auto* c = safe.getComponent();
                                         c != nullptr && (c->isShowing() || c->isOnDesktop()))
                                     {
                                         c->grabKeyboardFocus();
                                         c->repaint();
                                     }
                                 });
}

// Close button ----------------------------------------------------------------------------------

FloatingTabComponent::CloseButton* FloatingTabComponent::getCloseButton (int tabIndex) const
{
    if (auto* b = getTabbedButtonBar().getTabButton (tabIndex))
        return dynamic_cast<CloseButton*> (b->getExtraComponent());

    return nullptr;
}

void FloatingTabComponent::closeTabFromButton (int tabIndex)
{
    auto* tile = components[tabIndex];

    if (tile == nullptr)
        return;

    // An empty tile holds nothing to lose, so it is removed without a question.
    if (tile->isEmpty())
    {
        removeFloatingTile (tile);
        return;
    }

    auto* panel = tile->getCurrentFloatingPanel();
    const auto title = panel != nullptr ? panel->getTitle() : juce::String();
    // Asked without a modal loop, for the reason the tab menu is (the host may close the editor
    // inside a nested loop); the tile goes only if it is still there when the answer comes.
    juce::Component::SafePointer<juce::Component> safeTabs (this), safeTile (tile);

    AlertHelpers::showOkCancelWindowAsync ("Delete tab", "Do you want to delete the tab " + title, 2,
                                           [safeTabs, safeTile] (bool ok)
                                           {
                                               auto* tabs =
                                                   dynamic_cast<FloatingTabComponent*> (safeTabs.getComponent());
                                               auto* t = dynamic_cast<FloatingTile*> (safeTile.getComponent());

                                               if (ok && tabs != nullptr && t != nullptr && tabs->getIndexOf (t) >= 0)
                                                   tabs->removeFloatingTile (t);
                                           });
}

FloatingTabComponent::CloseButton::CloseButton()
    : juce::ShapeButton ("Close", white (0x33), white (0xcc), juce::Colours::white)
{
    setShape (FloatingTileIcons::close(), false, true, true);
    // The button is its own listener, so it needs no link to the tab component; it finds its owner
    // through its parents when clicked.
    addListener (this);
}

void FloatingTabComponent::CloseButton::buttonClicked (juce::Button*)
{
    auto* tabButton = findParentComponentOfClass<juce::TabBarButton>();
    auto* tabs = findParentComponentOfClass<FloatingTabComponent>();

    if (tabButton == nullptr || tabs == nullptr)
        return;

    // The index is searched for at the time of the click instead of being stored, since moving or
    // removing tabs would make a stored one wrong.
    for (int i = tabs->getNumTabs(); --i >= 0;)
    {
        if (tabs->getTabbedButtonBar().getTabButton (i) == tabButton)
        {
            // This can remove the tab and delete this button with it, so nothing of the button may
            // be used after the call.
            tabs->closeTabFromButton (i);
            return;
        }
    }
}

// Look and feel ---------------------------------------------------------------------------------

int FloatingTabComponent::LookAndFeel::getTabButtonBestWidth (juce::TabBarButton& button, int)
{
    // The extra 48 pixels leave room for the margin before the text and for the close button: a
    // text 60 wide gives a tab of 108.
    return (int) (tabFont().getStringWidthFloat (button.getButtonText()) + 48.0f);
}

juce::Rectangle<int>
FloatingTabComponent::LookAndFeel::getTabButtonExtraComponentBounds (const juce::TabBarButton& button,
                                                                     juce::Rectangle<int>&, juce::Component&)
{
    // A 16 by 16 square that ends two pixels before the right edge; in a tab 108 wide it spans 90
    // to 106.
    return { button.getWidth() - 18, 2, 16, 16 };
}

void FloatingTabComponent::LookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                                       bool)
{
    const auto w = button.getWidth();

    if (isMouseOver)
    {
        g.setColour (white (0x13));
        g.fillPath (getTabOutline ({ 0.0f, 0.0f, (float) w, 20.0f }));
    }

    // The look and feel knows no panel of its own, so the colours come from the nearest panel
    // above the button, with white if there is none.
    auto* owner = button.findParentComponentOfClass<FloatingTileContent>();
    g.setColour (owner != nullptr ? owner->getColourHolder().getColour (ColourHolder::textColour)
                                  : juce::Colours::white);
    g.setFont (tabFont());
    g.drawText (button.getButtonText(), juce::Rectangle<int> (5, 2, w - 10, button.getHeight() - 4),
                juce::Justification::centredLeft, true);
}

// Fills the shape of the selected tab beneath its button, which then draws only its text and the
// hover tint on top. Without a selected tab there is no front button and nothing is drawn.
void FloatingTabComponent::LookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& bar, juce::Graphics& g,
                                                                      int, int)
{
    auto* front = bar.getTabButton (bar.getCurrentTabIndex());

    if (front == nullptr)
        return;

    auto* owner = bar.findParentComponentOfClass<FloatingTileContent>();
    // The fallback is the same grey that the constructor sets as the default for this colour.
    g.setColour (owner != nullptr ? owner->getColourHolder().getColour (ColourHolder::itemColour1)
                                  : juce::Colour (0xff666666));
    g.fillPath (getTabOutline (front->getBounds().toFloat()));
}

void FloatingTabComponent::popupMenuClickOnTab (int tabIndex, const juce::String&)
{
    auto* tile = components[tabIndex];
    const bool vital = tile != nullptr && tile->isVital();

    juce::PopupMenu m;
    m.setLookAndFeel (&popupLookAndFeel);
    m.addItem (RenameTab, "Rename Tab", tile != nullptr && !vital);
    m.addSeparator();
    m.addItem (ExportTab, "Export Tab as JSON", tile != nullptr && !vital);
    m.addItem (ReplaceTab, "Replace Tab with JSON in clipboard", tile != nullptr && !vital);
    m.addItem (CloseAllTabs, "Close all tabs", getNumTabs() > 0);
    m.addItem (CloseOtherTabs, "Close other tabs", getNumTabs() > 1);
    // The last argument ticks the item when the tab is already the first one.
    m.addItem (MoveToFront, "Move to front", tile != nullptr, tabIndex == 0);
    m.addItem (SortTabs, "Sort tabs", true);

    // Not modal: a nested loop inside the host's mouse event lets the host close the editor and
    // delete these tabs while the menu is open.
    juce::Component::SafePointer<juce::Component> safe (this);

    m.showMenuAsync (juce::PopupMenu::Options(),
                     [safe, tabIndex] (int result)
                     {
                         if (auto* tabs = dynamic_cast<FloatingTabComponent*> (safe.getComponent()))
                             tabs->performTabMenuAction (result, tabIndex);
                     });
}

void FloatingTabComponent::performTabMenuAction (int result, int tabIndex)
{
    // Null if the index no longer names a tile; the actions that need a tile check for it. A menu
    // closed without a choice returns 0, which is no item's id and falls to the default case.
    auto* tile = components[tabIndex];

    switch (result)
    {
    case RenameTab:
        if (tile != nullptr)
        {
            if (auto* p = tile->getCurrentFloatingPanel())
                p->setCustomTitle (AlertHelpers::askForName ("Tab", "Enter the tab name"));

            getTabbedButtonBar().repaint();
        }
        break;
    case ExportTab:
        if (tile != nullptr && tile->getCurrentFloatingPanel() != nullptr)
            juce::SystemClipboard::copyTextToClipboard (tile->exportAsJSON());
        break;
    case ReplaceTab:
        if (tile != nullptr)
            replaceTabWithJSON (tabIndex, juce::SystemClipboard::getTextFromClipboard());
        break;
    case CloseAllTabs:
        // The list shrinks with each removal, so the first tile is fetched anew each time; the
        // loop depends on removeFloatingTile taking the tile out of the list.
        while (!components.isEmpty())
            removeFloatingTile (components.getFirst());
        break;
    case MoveToFront:
        if (tile != nullptr)
            moveTabTo (tabIndex, 0, true);
        break;
    case SortTabs:
        sortTabs();
        break;
    case CloseOtherTabs:
        closeOtherTabs (tabIndex);
        break;
    default:
        break;
    }
}

// Parses and checks the text before the tile is touched, so a failed result means that the tab
// still has its former panel.
juce::Result FloatingTabComponent::replaceTabWithJSON (int tabIndex, const juce::String& json)
{
    auto* tile = components[tabIndex];

    if (tile == nullptr)
        return juce::Result::fail ("No such tab");

    juce::var description;
    auto result = JSONReader::parse (json, description).toResult();

    // Only an object describes a panel: a number, text or list in the clipboard would replace
    // the tab's panel by the empty placeholder and lose it.
    if (result.wasOk() && (description.getDynamicObject() == nullptr || description.isArray()))
        result = juce::Result::fail ("The clipboard holds no JSON object: nothing was changed");

    if (result.wasOk())
        tile->setContent (description);

    return result;
}

void FloatingTabComponent::moveTabTo (int from, int to, bool animate)
{
    if (from == to || !juce::isPositiveAndBelow (from, components.size()) ||
        !juce::isPositiveAndBelow (to, components.size()))
        return;

    // Both lists are moved by the same step. If only one were, tab i would no longer show tile i,
    // and closing or renaming a tab would reach the wrong tile.
    moveTab (from, to, animate);
    moveFloatingTile (from, to);
}

// A selection sort by the index of the connected data: each round moves the smallest remaining
// index to position i, and panels without a connection end up behind. Indices 2, none, 0, 1 become
// 0, 2, none, 1, then 0, 1, 2, none.
void FloatingTabComponent::sortTabs()
{
    auto indexOf = [this] (int i) -> std::optional<int>
    {
        if (auto* p = dynamic_cast<PanelWithProcessorConnection*> (components[i]->getCurrentFloatingPanel()))
            return p->getCurrentIndex();

        return std::nullopt;
    };

    for (int i = 0; i < components.size(); ++i)
    {
        int best = -1;
        int bestIndex = 0;

        for (int j = i; j < components.size(); ++j)
        {
            // The strict comparison keeps the first of several equal indices, so tabs with the
            // same index stay in their present order.
            if (auto index = indexOf (j); index.has_value() && (best == -1 || *index < bestIndex))
            {
                best = j;
                bestIndex = *index;
            }
        }

        // No connected panel is left from position i on, so the remaining tabs can stay where they
        // are.
        if (best == -1)
            break;

        moveTabTo (best, i, true);
    }
}

void FloatingTabComponent::closeOtherTabs (int tabIndex)
{
    if (!juce::isPositiveAndBelow (tabIndex, components.size()))
        return;

    // With the kept tab in front, all others can be removed at position 1 without tracking how its
    // index shifts. Keeping tab 2 of four means one move to 0 and then three removals.
    moveTabTo (tabIndex, 0, false);

    while (components.size() > 1)
        removeFloatingTile (components[1]);
}

} // namespace vezu
