// What the tests of envelope modulators share: a fixture that holds its envelope as `env`
// derives from EnvelopeDriving<Fixture> and drives it as its chain does.
#pragma once

#include "runtime/events/VezuEvent.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace vezu::test
{

template <class Fixture> struct EnvelopeDriving
{
    /** n values of the voice, written over -1. */
    std::vector<float> block (int voice, int n)
    {
        auto& env = envelope();
        std::vector<float> out ((size_t) n, -1.0f);
        env.setCurrentVoice (voice);
        env.referToScratch (out.data(), n);
        env.calculateBlock (0, n);
        env.clearCurrentVoice();
        return out;
    }

    void set (int index, float value) { envelope().setAttribute (index, value, juce::dontSendNotification); }

    void noteOn (int number)
    {
        envelope().handleVezuEvent (VezuEvent (VezuEvent::Type::NoteOn, (uint8_t) number, 100, 1));
    }

    void noteOff (int number)
    {
        envelope().handleVezuEvent (VezuEvent (VezuEvent::Type::NoteOff, (uint8_t) number, 0, 1));
    }

private:
    auto& envelope() { return static_cast<Fixture&> (*this).env; }
};

} // namespace vezu::test
