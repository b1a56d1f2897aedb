// JUCE's VST3 hosting saves a plug-in as XML around base-64 chunks: "IComponent" is the chunk the
// plug-in's VST3 wrapper writes and reads. These reach that chunk, so that tests and fuzzing can
// hand the wrapper exactly the bytes a damaged project would.

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vezu::hosting
{

// The component chunk inside a state from AudioPluginInstance::getStateInformation; empty when
// there is none.
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState);

// The host state with its component chunk replaced by the given bytes.
juce::MemoryBlock withComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& componentState);

} // namespace vezu::hosting
