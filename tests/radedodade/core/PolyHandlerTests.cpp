// The polyphony handler's answer for the voice index: all voices on the thread that sets
// parameters now, the rendered voice otherwise, and voice 0 whenever polyphony is off.
#include "radedodade/core/PolyHandler.h"

#include <gtest/gtest.h>

namespace radedodade
{
namespace
{

TEST (PolyHandler, TheVoiceIndexIsTheRenderedVoiceTimesTheEnabledState)
{
    enum Where
    {
        outsideVoices,
        inVoice,
        onAllVoiceThread
    };
    struct Case
    {
        bool enabled;
        Where where;
        int expected;
    };
    const Case cases[] = { { true, outsideVoices, -1 }, { true, inVoice, 5 },  { true, onAllVoiceThread, -1 },
                           { false, outsideVoices, 0 }, { false, inVoice, 0 }, { false, onAllVoiceThread, 0 } };

    for (const auto& c : cases)
    {
        PolyHandler handler (c.enabled);
        handler.voiceIndex.store (c.where == inVoice ? 5 : -1);
        if (c.where == onAllVoiceThread)
            handler.parameterThread.store (juce::Thread::getCurrentThreadId());

        EXPECT_EQ (handler.getVoiceIndex(), c.expected) << "enabled " << c.enabled << ", case " << (int) c.where;
        EXPECT_EQ (getAddressedVoiceIndex (&handler), c.expected);
    }

    EXPECT_EQ (getAddressedVoiceIndex (nullptr), -1) << "no handler";
}

} // namespace
} // namespace radedodade
