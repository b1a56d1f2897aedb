// The base of the sounds a synth plays. Whether a sound applies to a note, a MIDI channel and a
// velocity (0 to 127) decides whether a note-on starts a voice with it.
//
// Threads: the tests run on the audio thread at note-on; they never allocate or lock.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

class ModulatorSynthSound : public juce::SynthesiserSound
{
public:
    /** Most sounds play at any velocity; those with a range answer for themselves. */
    virtual bool appliesToVelocity (int velocity)
    {
        juce::ignoreUnused (velocity);
        return true;
    }
};

} // namespace vezu
