/*
 * Builds the MIDI overlay chosen by index for the connected MIDI player and gives it the panel's
 * font and colours. The index is a position in the factory's id list, and listSelectableIndexes()
 * offers the names in that same order, so a chosen name leads to the matching overlay.
 */
#include "ui/floatingtiles/MidiOverlayPanel.h"

#include "modules/midi/MidiPlayer.h"
#include "ui/midi/MidiPlayerOverlays.h"

namespace vezu
{

MidiOverlayPanel::MidiOverlayPanel (FloatingTile* parent) : PanelWithProcessorConnection (parent)
{
    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0x25000000 },
                                               { ColourHolder::textColour, 0xffffffff },
                                               { ColourHolder::itemColour1, 0xff888888 },
                                               { ColourHolder::itemColour2, 0xff444444 },
                                               { ColourHolder::itemColour3, 0xffffffff } });
}

int MidiOverlayPanel::getFixedHeight() const
{
    // The cast also yields null when there is no content yet.
    const auto* overlay = dynamic_cast<const MidiPlayerBaseType*> (getContent());
    return overlay != nullptr ? overlay->getPreferredHeight() : 0;
}

juce::Component* MidiOverlayPanel::buildContent (int index)
{
    auto* player = dynamic_cast<MidiPlayer*> (getConnectedProcessor());

    if (player == nullptr)
        return nullptr;

    const auto ids = MidiOverlayFactory::getInstance().getIdList();
    // An index outside the list becomes a null identifier, which ends the build below.
    const auto name = juce::isPositiveAndBelow (index, ids.size()) ? ids[index] : juce::Identifier();

    if (name.isNull())
        return nullptr;

    // Held by a smart pointer so that the early return below deletes an overlay that is not a
    // component.
    std::unique_ptr<MidiPlayerBaseType> overlay (MidiOverlayFactory::getInstance().create (name, player));
    auto* c = dynamic_cast<juce::Component*> (overlay.get());

    if (c == nullptr)
        return nullptr;

    overlay->setFont (getFont());

    const auto& colours = getColourHolder();
    // The overlays have colour ids of their own, so each one is paired with the panel colour it
    // takes.
    const std::pair<int, int> mapping[] = { { MidiOverlayColours::bgColour, ColourHolder::bgColour },
                                            { MidiOverlayColours::itemColour1, ColourHolder::itemColour1 },
                                            { MidiOverlayColours::itemColour2, ColourHolder::itemColour2 },
                                            { MidiOverlayColours::textColour, ColourHolder::textColour },
                                            { MidiOverlayColours::itemColour3, ColourHolder::itemColour3 } };

    for (auto [id, holderId] : mapping)
        c->setColour (id, colours.getColour (holderId));

    // c is the same object seen as a component; from here the caller owns it.
    overlay.release();
    return c;
}

void MidiOverlayPanel::listSelectableModules (juce::StringArray& ids)
{
    fillModuleListWithType<MidiPlayer> (ids);
}

void MidiOverlayPanel::listSelectableIndexes (juce::StringArray& names)
{
    for (const auto& id : MidiOverlayFactory::getInstance().getIdList())
        names.add (id.toString());
}

} // namespace vezu
