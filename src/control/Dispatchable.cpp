/*
 * Creates the weak-reference master on construction and clears it on destruction.
 */
#include "control/Dispatchable.h"

namespace vezu
{

Dispatchable::Dispatchable()
{
    juce::WeakReference<Dispatchable> warmUp (this);
    juce::ignoreUnused (warmUp);
}

Dispatchable::~Dispatchable()
{
    masterReference.clear();
}

} // namespace vezu
