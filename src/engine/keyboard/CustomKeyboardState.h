// The main controller's on-screen keyboard state: the held notes (JUCE's keyboard state), a
// colour per key and the lowest key the keyboards show. Notes turned on or off here go into
// the controller's keyboard MIDI input, which the next audio block plays.
#pragma once

#include "runtime/updaters/SafeChangeBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>

namespace vezu
{

class ModuleHost;

class CustomKeyboardState : public SafeChangeBroadcaster, public juce::MidiKeyboardState
{
public:
    class LookAndFeelBase;

    static constexpr int numKeys = 128;

    /** Played notes go to the host's keyboard MIDI input; without a host they go nowhere. */
    explicit CustomKeyboardState (ModuleHost* host = nullptr);
    ~CustomKeyboardState() override;

    /** Any thread. Stores the colour for notes 0 ... 127 (transparent black: none); every call
        tells the listeners later, on the message thread. */
    void setColourForSingleKey (int noteNumber, juce::Colour colour);
    juce::Colour getColourForSingleKey (int noteNumber) const noexcept;
    bool isColourDefinedForKey (int noteNumber) const noexcept;

    void setLowestKey (int key) noexcept { lowestKey.store (key); }
    int getLowestKey() const noexcept { return lowestKey.load(); }

    /** A display setting kept for the keyboard views; the state itself does not read it. */
    void setDisplaySetting (int value) noexcept { displaySetting.store (value); }
    int getDisplaySetting() const noexcept { return displaySetting.load(); }

private:
    struct Forwarder final : public juce::MidiKeyboardState::Listener
    {
        explicit Forwarder (ModuleHost* h) : host (h) {}
        void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
        void handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float velocity) override;
        ModuleHost* host;
    };

    // Scripts colour keys on the scripting thread while keyboards paint.
    std::array<std::atomic<juce::uint32>, numKeys> keyColours;
    std::atomic<int> lowestKey{ 40 };
    std::atomic<int> displaySetting{ 0 };
    Forwarder forwarder;

    JUCE_DECLARE_NON_COPYABLE (CustomKeyboardState)
};

} // namespace vezu
