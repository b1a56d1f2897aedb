// The "Synth" API class, as far as the MIDI scripts use it now: the keys held down and the
// sustain pedal, counted from the events that pass the script's module.
#pragma once

#include "runtime/events/VezuEvent.h"
#include "runtime/scripting/ApiClass.h"

#include <atomic>
#include <bitset>

namespace vezu::ScriptingApi
{

class Synth final : public ApiClass
{
public:
    Synth();

    juce::Identifier getObjectTypeName() const override;

    /** Audio thread (or the scripting thread in deferred mode): counts an event that is not
        artificial. A note-on marks its key and adds one, a note-off unmarks it and takes one
        (never below 0), an all-notes-off clears everything; controller 64 sets the pedal. */
    void handleNoteCounter (const VezuEvent& e) noexcept;

    /** All keys up, count 0. */
    void clearPressedKeys() noexcept;

    int getNumPressedKeys() const noexcept { return numPressedKeys.load(); }
    bool isKeyDown (int noteNumber) const noexcept;

    void setSustainPedal (bool isDown) noexcept { sustainState.store (isDown); }
    bool isSustainPedalDown() const noexcept { return sustainState.load(); }

private:
    std::atomic<int> numPressedKeys{ 0 };
    std::atomic<bool> sustainState{ false };
    std::atomic<bool> keysDown[128] = {};
};

} // namespace vezu::ScriptingApi
