/*
 * Maps script notification names to dispatch types and defines the identifiers declared in IDs.
 */
#include "runtime/dispatch/DispatchTypes.h"

namespace vezu::dispatch
{

DispatchType getDispatchTypeForScriptName (const juce::String& name) noexcept
{
    if (name == "SyncNotification")
        return sendNotificationSync;
    if (name == "AsyncHiPriorityNotification")
        return sendNotificationAsyncHiPriority;
    if (name == "AsyncNotification")
        return sendNotificationAsync;

    // Names are compared exactly, case included, so an empty or unknown name means
    // dontSendNotification.
    return dontSendNotification;
}

// These objects are built during static initialisation, whose order between source files is not
// fixed, so a global object in another file must not rely on them in its constructor.
const juce::Identifier IDs::modules ("modules");
const juce::Identifier IDs::automation ("automation");
const juce::Identifier IDs::samplemap ("samplemap");
const juce::Identifier IDs::content ("content");
const juce::Identifier IDs::broadcaster ("broadcaster");
const juce::Identifier IDs::complex_data ("complex_data");
const juce::Identifier IDs::attribute ("attribute");
const juce::Identifier IDs::bypassed ("bypassed");
const juce::Identifier IDs::other ("other");
const juce::Identifier IDs::value ("value");
const juce::Identifier IDs::property ("property");
const juce::Identifier IDs::repaint ("repaint");
const juce::Identifier IDs::intensity ("intensity");
const juce::Identifier IDs::othermod ("othermod");
const juce::Identifier IDs::namecolour ("namecolour");

} // namespace vezu::dispatch
