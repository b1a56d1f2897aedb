/*
 * Builds one data editor per slot and stacks them while keeping running totals of height and
 * width, which give the component its final size. The layout is fixed in the constructor: pairs
 * stay where they were placed, and only a single column is laid out again on resize.
 */
#include "ui/radedodade/displays/OpaqueNodeDataEditor.h"

#include "ui/radedodade/ModulationSourceBaseComponent.h"
#include "ui/radedodade/displays/DataSlotEditor.h"

namespace radedodade
{

OpaqueNodeDataHolder::Editor::Editor (OpaqueNodeDataHolder* holder, vezu::PooledUIUpdater* u, bool withDragger)
    : RadedodadeExtraComponent (holder, u), updater (u)
{
    if (holder != nullptr)
    {
        // Must be settled before the loop, as addEditor() picks its layout from it.
        paired = holder->getNumSlots() % 2 == 0;

        for (int i = 0; i < holder->getNumSlots(); ++i)
            addEditor (holder->getSlot (i));
    }

    if (withDragger)
    {
        dragger = std::make_unique<ModulationSourceBaseComponent> (u);
        addAndMakeVisible (*dragger);
        totalHeight += 10;
        dragger->setBounds (0, totalHeight, totalWidth, 28);
        totalHeight += 28;
    }

    setSize (totalWidth, totalHeight);

    // Its data editors have timers of their own.
    stop();
}

OpaqueNodeDataHolder::Editor::~Editor()
{
    dragger = nullptr;

    for (int i = editors.size(); --i >= 0;)
        editors.remove (i);
}

void OpaqueNodeDataHolder::Editor::addEditor (data::pimpl::dynamic_base* slot)
{
    auto* e = data::ui::pimpl::createSlotEditor (slot, updater, false);

    if (e == nullptr)
        return;

    addAndMakeVisible (e);
    editors.add (e);
    // Kept because resized() may shrink an editor, after which its own height no longer tells what
    // it wanted.
    ownHeights.push_back (e->getHeight());

    if (!paired)
    {
        e->setTopLeftPosition (0, totalHeight);
        totalHeight += e->getHeight();
        totalWidth = juce::jmax (totalWidth, e->getWidth());
        return;
    }

    if (editors.size() % 2 == 0)
    {
        auto* first = editors[editors.size() - 2];
        first->setBounds (0, totalHeight, pairedWidth, first->getHeight());
        e->setBounds (pairedWidth, totalHeight, pairedWidth, e->getHeight());
        totalHeight += juce::jmax (first->getHeight(), e->getHeight());
    }
    else
    {
        // The row's height is added only when the partner arrives: heights 100 and 80 advance the
        // total by 100.
        e->setTopLeftPosition (0, totalHeight);
    }

    totalWidth = 2 * pairedWidth;
}

void OpaqueNodeDataHolder::Editor::resized()
{
    if (paired)
        return;

    int y = 0;

    for (int i = 0; i < editors.size(); ++i)
    {
        // Heights of 100, 100 and 100 in a box of 250 become 100, 100 and 50.
        const int h = juce::jmin (ownHeights[(size_t) i], juce::jmax (0, getHeight() - y));
        editors[i]->setBounds (0, y, getWidth(), h);
        y += h;
    }
}

} // namespace radedodade
