// Test entry point: every test runs with a JUCE message manager on the main thread, so
// timers, async updaters and message-thread assertions behave as they do in a host.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
