/*
 * Keeps the child synths as raw pointers that the destructor deletes, and lets only a
 * ModulatorSynth through takeSynth.
 */
#include "processors/synth/ChildSynthHandler.h"

#include "processors/synth/ModulatorSynth.h"

namespace vezu
{

ChildSynthHandler::~ChildSynthHandler()
{
    for (auto* s : synths)
        delete s;
}

Processor* ChildSynthHandler::getProcessor (int i)
{
    // An index outside the list gives null, as juce::Array returns a default value there.
    return synths[i];
}

const Processor* ChildSynthHandler::getProcessor (int i) const
{
    return synths[i];
}

ModulatorSynth* ChildSynthHandler::takeSynth (Processor* newProcessor)
{
    auto* synth = dynamic_cast<ModulatorSynth*> (newProcessor);

    if (synth == nullptr)
    {
        jassertfalse;
        delete newProcessor;
    }

    return synth;
}

} // namespace vezu
