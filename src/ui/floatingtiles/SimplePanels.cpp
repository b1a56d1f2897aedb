/*
 * Implements three tile panels: a tooltip bar styled from the panel's settings, a note whose text
 * is stored with the layout, and a bar of icons that show or hide tiles. The icon bar has the
 * longest path: loading just records ids, siblingContentChanged() matches them to tiles,
 * refreshButtons() rebuilds the icons and resized() places them. An empty list of controlled tiles
 * stands for the tiles of the surrounding container. A click writes the new visibility into the
 * tile's layout data and then has the tile's container lay itself out again.
 */
#include "ui/floatingtiles/SimplePanels.h"

#include "ui/floatingtiles/FallbackPanels.h"
#include "ui/floatingtiles/FloatingTileContainer.h"
#include "ui/floatingtiles/FloatingTileList.h"

namespace vezu
{

// Tooltip panel --------------------------------------------------------------------------------

TooltipPanel::TooltipPanel (FloatingTile* parent) : FloatingTileContent (parent)
{
    using H = ColourHolder;
    getColourHolder().setColoursAndDefaults (
        { { H::bgColour, 0xff383838 }, { H::itemColour1, 0x33ffffff }, { H::textColour, 0xccffffff } });

    tooltipBar = std::make_unique<TooltipBar>();
    addAndMakeVisible (*tooltipBar);
}

TooltipPanel::~TooltipPanel()
{
    tooltipBar = nullptr;
}

void TooltipPanel::fromDynamicObject (const juce::var& object)
{
    // The base class has to read the object first, because the colours and the font passed to the
    // bar below come from it.
    FloatingTileContent::fromDynamicObject (object);

    const auto& colours = getColourHolder();
    tooltipBar->setColour (TooltipBar::backgroundColour, colours.getColour (ColourHolder::bgColour));
    tooltipBar->setColour (TooltipBar::iconColour, colours.getColour (ColourHolder::itemColour1));
    tooltipBar->setColour (TooltipBar::textColour, colours.getColour (ColourHolder::textColour));
    tooltipBar->setFont (getFont());
    tooltipBar->repaint();
}

// Note -----------------------------------------------------------------------------------------

Note::Note (FloatingTile* parent) : FloatingTileContent (parent)
{
    plaf = std::make_unique<PopupLookAndFeel>();
    editor = std::make_unique<juce::TextEditor> ("", 0);
    addAndMakeVisible (*editor);

    editor->setFont (juce::Font (14.0f));
    editor->setMultiLine (true, true);
    editor->setReturnKeyStartsNewLine (true);
    editor->setLookAndFeel (plaf.get());

    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor->setColour (juce::TextEditor::textColourId, juce::Colour (0xccffffff));
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff90ffb1));
    editor->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    editor->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x80ffffff));
    editor->addListener (this);
}

Note::~Note()
{
    // The editor uses the look and feel without owning it, so it is detached and deleted before
    // plaf goes.
    editor->removeListener (this);
    editor->setLookAndFeel (nullptr);
    editor = nullptr;
    plaf = nullptr;
}

juce::var Note::toDynamicObject() const
{
    auto obj = FloatingTileContent::toDynamicObject();
    storePropertyUnlessDefault (obj, Text, editor->getText(), "");
    return obj;
}

void Note::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);
    // A missing "Text" gives the default, an empty text, so loading replaces whatever was typed
    // before. The notification reaches the editor's listeners, and this note is one of them.
    editor->setText (getPropertyWithDefault (object, Text).toString(), juce::sendNotification);
}

juce::var Note::getDefaultProperty (int index) const
{
    if (index == Text)
        return "";

    // Indices below numPropertyIds belong to the base class; an unknown index above them gives a
    // void var.
    return index < FloatingTileContent::numPropertyIds ? FloatingTileContent::getDefaultProperty (index) : juce::var();
}

juce::Identifier Note::getDefaultablePropertyId (int index) const
{
    if (index == Text)
        return "Text";

    return index < FloatingTileContent::numPropertyIds ? FloatingTileContent::getDefaultablePropertyId (index)
                                                       : juce::Identifier();
}

void Note::resized()
{
    // The top 16 pixels stay free of the editor; in a tile lower than that its height is 0 and not
    // negative.
    editor->setBounds (0, 16, getWidth(), juce::jmax (getHeight() - 16, 0));
}

// Visibility toggle bar ------------------------------------------------------------------------

VisibilityToggleBar::Icon::Icon (FloatingTile* t) : tile (t)
{
    // Opacities of the hidden state for the normal, hovered and pressed button: 40, 50 and 60
    // percent white. The visible state is full white in all three.
    const juce::uint8 offAlphas[] = { 102, 128, 153 };

    for (int i = 0; i < 3; ++i)
    {
        offColours[i] = juce::Colours::white.withAlpha (offAlphas[i]);
        onColours[i] = juce::Colours::white;
    }

    button = std::make_unique<juce::ShapeButton> ("button", offColours[0], offColours[1], offColours[2]);
    addAndMakeVisible (*button);

    if (t != nullptr)
    {
        // The starting state comes from the layout, so a tile that was loaded hidden gets a dimmed
        // icon at once.
        isOn = t->getLayoutData().isVisible();
        button->setShape (t->getIcon(), false, true, true);
    }

    refreshColour();
    button->addListener (this);
}

VisibilityToggleBar::Icon::~Icon()
{
    button->removeListener (this);
    button = nullptr;
    tile = nullptr;
}

void VisibilityToggleBar::Icon::refreshColour()
{
    // The tile may have been deleted while its icon is still on the bar; the icon then keeps its
    // last look.
    auto* t = tile.getComponent();

    if (t == nullptr)
        return;

    // The tooltip names what the next click will do, so a visible tile reads "Hide".
    if (auto* panel = t->getCurrentFloatingPanel())
        button->setTooltip ((isOn ? "Hide " : "Show ") + panel->getBestTitle());

    const auto* c = isOn ? onColours : offColours;
    button->setColours (c[0], c[1], c[2]);
    button->repaint();
}

void VisibilityToggleBar::Icon::buttonClicked (juce::Button*)
{
    auto* t = tile.getComponent();

    if (t == nullptr)
        return;

    // Toggles the state in the layout data, not the icon's own flag. If the tile was hidden by
    // other means while isOn is still true, the click shows it and the flag is right again.
    isOn = !t->getLayoutData().isVisible();
    t->getLayoutData().setVisible (isOn);

    if (auto* container = t->getParentContainer())
        container->refreshLayout();

    refreshColour();
}

void VisibilityToggleBar::Icon::resized()
{
    button->setBounds (3, 3, juce::jmax (getWidth() - 6, 0), juce::jmax (getHeight() - 6, 0));
}

VisibilityToggleBar::VisibilityToggleBar (FloatingTile* parent) : FloatingTileContent (parent)
{
    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0xff515151 } });

    // The container holding the bar's own tile is the one controlled. It is kept as a component
    // pointer that can be checked for deletion, and getControlledContainer() casts it back, giving
    // null if there is none.
    if (parent != nullptr)
        if (auto* container = parent->getParentContainer())
            controlledContainer = container->asComponent();

    refreshButtons();
}

VisibilityToggleBar::~VisibilityToggleBar() = default;

FloatingTileContainer* VisibilityToggleBar::getControlledContainer() const
{
    return dynamic_cast<FloatingTileContainer*> (controlledContainer.getComponent());
}

juce::var VisibilityToggleBar::toDynamicObject() const
{
    auto obj = FloatingTileContent::toDynamicObject();
    juce::Array<juce::var> ids;

    // Tiles deleted since they were matched are left out of the stored ids.
    for (const auto& t : controlledTiles)
        if (auto* tile = t.getComponent())
            ids.add (FloatingTileList::getTileIdentifier (tile).toString());

    storePropertyUnlessDefault (obj, IconIds, juce::var (ids));
    storePropertyUnlessDefault (obj, Alignment, alignment);
    return obj;
}

void VisibilityToggleBar::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);
    alignment = (int) getPropertyWithDefault (object, Alignment);

    // Kept: the array lives in the var, so a temporary would free it under the loop.
    const auto ids = getPropertyWithDefault (object, IconIds);

    // Ids are merely noted here, because the tiles they name may not have been created yet while a
    // layout is loading; siblingContentChanged() looks them up.
    if (const auto* list = ids.getArray())
        for (const auto& id : *list)
            pendingIconIds.add (id.toString());
}

juce::var VisibilityToggleBar::getDefaultProperty (int index) const
{
    if (index == Alignment)
        return 36;

    if (index == IconIds)
        return juce::var (juce::Array<juce::var>());

    return index < FloatingTileContent::numPropertyIds ? FloatingTileContent::getDefaultProperty (index) : juce::var();
}

juce::Identifier VisibilityToggleBar::getDefaultablePropertyId (int index) const
{
    if (index == Alignment)
        return "Alignment";

    if (index == IconIds)
        return "IconIds";

    return index < FloatingTileContent::numPropertyIds ? FloatingTileContent::getDefaultablePropertyId (index)
                                                       : juce::Identifier();
}

// Resolves the pending ids completely or not at all. With "A" and "B" pending and just A's tile
// present, the matches are dropped, the bar shows the container's tiles and both ids stay pending;
// a later call that finds both fills controlledTiles in the order of the ids.
void VisibilityToggleBar::siblingContentChanged()
{
    if (!pendingIconIds.isEmpty())
    {
        controlledTiles.clear();

        auto* container = getControlledContainer();
        // The search starts at the shell around the container, so it takes in the siblings of the
        // bar. Without a container the panel list is empty and the ids stay pending.
        auto* start = container != nullptr ? container->getParentShell() : nullptr;
        const auto panels = start != nullptr ? FloatingTile::collectPanels<FloatingTileContent> (start)
                                             : juce::Array<FloatingTileContent*>();

        for (const auto& id : pendingIconIds)
        {
            FloatingTile* match = nullptr;

            for (auto* p : panels)
            {
                if (auto* t = p->getParentShell();
                    t != nullptr && FloatingTileList::getTileIdentifier (t).toString() == id)
                {
                    // The first panel with the id wins, so two tiles sharing one id still yield a
                    // single icon for it.
                    match = t;
                    break;
                }
            }

            // One id without a tile: all tiles until a later change brings it.
            if (match == nullptr)
            {
                controlledTiles.clear();
                refreshButtons();
                return;
            }

            controlledTiles.add (match);
        }

        pendingIconIds.clear();
    }

    refreshButtons();
}

// Refuses the bar's own tile, which would otherwise let the bar hide itself, as well as empty
// tiles and spacers, where a toggle has nothing to show.
bool VisibilityToggleBar::shouldGetIcon (FloatingTile* t) const
{
    if (t == nullptr || t == getParentShell() || t->isEmpty())
        return false;

    return dynamic_cast<SpacerPanel*> (t->getCurrentFloatingPanel()) == nullptr;
}

void VisibilityToggleBar::refreshButtons()
{
    // The icons own their buttons and are rebuilt from scratch, so nothing may hold on to an Icon
    // across this call. When no container is found, the bar ends up without icons.
    icons.clear();
    juce::Array<FloatingTile*> considered;

    if (controlledTiles.isEmpty())
    {
        auto* container = getControlledContainer();

        if (container == nullptr)
            return;

        auto* ownTile = getParentShell();

        for (int i = 0; i < container->getNumComponents(); ++i)
        {
            auto* t = container->getComponent (i);

            // A container around the bar itself gets no button: it would hide the bar.
            if (t->isContainer() && ownTile != nullptr && t->isParentOf (ownTile))
                continue;

            considered.add (t);
        }
    }
    else
    {
        // Counts down so that removing an entry does not shift those still to be checked. After
        // this loop the pointers added below are not null.
        for (int i = controlledTiles.size(); --i >= 0;)
            if (controlledTiles.getReference (i).getComponent() == nullptr)
                controlledTiles.remove (i);

        for (const auto& t : controlledTiles)
            considered.add (t.getComponent());
    }

    for (auto* t : considered)
        if (shouldGetIcon (t))
            addAndMakeVisible (icons.add (new Icon (t)));

    resized();
}

void VisibilityToggleBar::paint (juce::Graphics& g)
{
    g.fillAll (getColourHolder().getColour (ColourHolder::bgColour));
}

void VisibilityToggleBar::resized()
{
    // Without a resizable container there is no direction to lay out along, and the icons keep the
    // bounds they have.
    auto* container = dynamic_cast<ResizableFloatingTileContainer*> (getControlledContainer());

    if (container == nullptr || icons.isEmpty())
        return;

    // In a vertical container the tiles are stacked, so the bar is a horizontal strip and the
    // icons run along its width; otherwise they run down its height.
    const auto vertical = container->isVertical();
    const auto s = juce::jmin (40, vertical ? getHeight() : getWidth());
    const auto length = vertical ? getWidth() : getHeight();
    // A bar of 300 by 30 in a vertical container with 3 icons has s = 30 and, for alignment 36, an
    // offset of (300 - 90) / 2 = 105, which puts the icons at 105, 140 and 175. Other alignments
    // start at 0.
    auto offset = alignment == 36 ? (length - s * icons.size()) / 2 : 0;

    for (auto* icon : icons)
    {
        if (vertical)
            icon->setBounds (offset, 0, s, s);
        else
            icon->setBounds (0, offset, s, s);

        offset += s + 5;
    }
}

} // namespace vezu
