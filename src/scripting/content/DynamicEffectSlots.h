// Binds an item of a dynamic container to one effect of a module's effect chain: the item at
// a position makes the effect at that position (counted among the effects of one class, from the
// container's "min") load the effect its text names.
//
// Threads: the effects are collected under the iterator lock; the loading runs on the caller's
// thread (message or scripting thread, never the audio thread).
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class Processor;

namespace dyncomp
{

/** T is MasterEffectProcessor or VoiceEffectProcessor. An item without "id" takes the id of
    the effect it finds; a position past the last effect (or before the first) changes nothing.
    The binding's own description names it so; the interface's summary calls it setSlotEffect. */
template <class T>
void assignEffectSlot (Processor* effectChain, const juce::ValueTree& containerData, juce::ValueTree item,
                       bool useItemText);

} // namespace dyncomp
} // namespace vezu
