// Control nodes that turn note and controller events into values: control.midi (gate, velocity,
// note number, frequency or a random number by its "Mode", sent after the event), control.midi_cc
// (one controller, pitch bend, aftertouch or note value, sent at once) and control.voice_bang
// (its "Value" again at every note-on, in polyphonic networks only). Events arrive on the audio
// thread; parameters may be set from any thread.

#pragma once

#include "radedodade/core/ParameterData.h"
#include "radedodade/nodes/control/ControlNodeBases.h"
#include "radedodade/nodes/control/ModeHolders.h"
#include "radedodade/nodes/control/ValueNodes.h"

namespace vezu
{
class VezuEvent;
}

namespace radedodade
{

namespace midi_logic
{
/** The MIDI node's mode. A name outside the list keeps the mode it had. */
struct dynamic : public SelectableMode
{
    class editor;

    static constexpr const char* modeNamespace = "midi_logic";
    static juce::StringArray getModes() { return { "Gate", "Velocity", "NoteNumber", "Frequency", "Random" }; }

    // "Gate" until a stored mode of the table replaces it; other names keep the mode.
    dynamic() : SelectableMode (getModes(), "Gate", 0) {}
    ~dynamic() override { masterReference.clear(); }

    void initialise (NodeBase* node)
    {
        parentNode = node;
        SelectableMode::initialise (node);
    }

    // The MIDI logic editor's description calls this onModeChanged, the logic modes' updateMode;
    // the mode holder's name holds, as every node with a selectable mode overrides the one callback.
    void onModeChange (const juce::String& newMode) override
    {
        if (getModeNames().contains (newMode))
            SelectableMode::onModeChange (newMode);
    }

    /** Raises the network's error when the node sits where no MIDI reaches it. */
    void checkContext();

    /** The mode's value for the event; false for an event the mode does not use. */
    bool getMidiValue (const vezu::VezuEvent& e, double& v) const noexcept;

    /** The same, also kept in display when it differs from the last (audio thread). */
    bool getMidiValue (const vezu::VezuEvent& e, double& v) noexcept;

    NodeBase* parentNode = nullptr;

    /** What the editor's meter shows. */
    control::display_record display;

    JUCE_DECLARE_WEAK_REFERENCEABLE (dynamic)
};
} // namespace midi_logic

namespace control
{

/** Sends the value of its mode after each event that gives a new one. Needs a MIDI context: a
    polyphonic network or a "midichain" container above it, and no "no_midi" container. */
template <typename MidiType> class midi : public mothernode, public pimpl::templated_mode
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "Create a modulation signal from MIDI input"; }
    static constexpr bool isNormalisedModulation() { return true; }
    static constexpr bool isProcessingVezuEvent() { return true; }

    midi();

    void initialise (NodeBase* node) { mode.initialise (node); }
    void prepare (PrepareSpecs specs);
    void reset() noexcept { changed = 0; }

    void process (ProcessDataDyn&) noexcept {}
    void processFrame (MonoFrame&) noexcept {}
    void processFrame (StereoFrame&) noexcept {}

    void handleVezuEvent (vezu::VezuEvent& e) noexcept;
    bool handleModulation (double& v) noexcept;

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<midi, mothernode>::template createFrom<midi> (object, updater);
    }

    MidiType mode;

private:
    float modValue = 0.0f;
    int changed = 0;
};

/** Sends the value of one controller ("CCNumber" 0 ... 127), the pitch bend (128), aftertouch
    (129), note-on (130) or note-off (131) velocity as it arrives. */
class midi_cc : public value_node_base
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription() { return "sends a MIDI cc value"; }
    static constexpr bool isNormalisedModulation() { return true; }

    static juce::StringArray getControllerNames();

    midi_cc() : value_node_base (getNodeTypeId()) {}

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<midi_cc>::create (object, updater);
    }

    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    /** Any thread. */
    void setCCNumber (double v);
    void setEnableMPE (double v) { mpeEnabled = v != 0.0; }
    void setDefaultValue (double v);

    void createParameters (ParameterDataList& list);

    bool isMPEEnabled() const noexcept { return mpeEnabled; }

private:
    shared_value<int> ccNumber{ 1 };
    shared_value<int> expectedType{ 3 };
    shared_value<bool> mpeEnabled{ false };
    shared_value<double> defaultValue{ 0.0 };
};

/** Sends its "Value" at every note-on; refuses a network without voices. */
class voice_bang : public value_node_base
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription()
    {
        return "sends out the current value when a voice is started (note-on is received)";
    }
    static constexpr bool isNormalisedModulation() { return true; }

    voice_bang() : value_node_base (getNodeTypeId()) {}

    void prepare (PrepareSpecs specs) override;
    void handleVezuEvent (vezu::VezuEvent& e) noexcept;

    static juce::Component* createExtraComponent (void* object, vezu::PooledUIUpdater* updater)
    {
        return pimpl::modulation_display_factory::template createFrom<voice_bang> (object, updater);
    }

    void setValue (double v) { value = v; }
    void createParameters (ParameterDataList& list);

private:
    shared_value<double> value{ 0.0 };
};

} // namespace control
} // namespace radedodade
