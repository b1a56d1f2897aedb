// The "MidiOverlayPanel": one MIDI player of the module tree shown through one of the MIDI
// overlay types (drop zone, note viewer, looper, controller lanes), chosen by index.
#pragma once

#include "ui/floatingtiles/PanelWithProcessorConnection.h"

namespace vezu
{

/** Message thread only. */
class MidiOverlayPanel : public PanelWithProcessorConnection
{
public:
    explicit MidiOverlayPanel (FloatingTile* parent);

    static juce::Identifier getPanelId() { return "MidiOverlayPanel"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    /** The overlay's preferred height; 0 without one. */
    int getFixedHeight() const override;

    juce::Identifier getAcceptedModuleType() const override { return "MidiPlayer"; }

    /** The overlay of the index for the connected player, in the panel's font and colours;
        null without a player or for an index outside the overlay types. */
    juce::Component* buildContent (int index) override;

    /** The ids of the MIDI players of the module tree, depth first. */
    void listSelectableModules (juce::StringArray& ids) override;

    /** The overlay types: "Drag 'n Drop", "Midi Viewer", "Looper", "CC Viewer". */
    void listSelectableIndexes (juce::StringArray& names) override;

    bool usesIndexList() const override { return true; }
};

} // namespace vezu
