/*
 * Emits the code for the MIDI message queue once, matching the header's extern template
 * declaration.
 */
#include "runtime/containers/MultithreadedLockfreeQueue.h"

namespace vezu
{

template class MultithreadedLockfreeQueue<juce::MidiMessage>;

} // namespace vezu
