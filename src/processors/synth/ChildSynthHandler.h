// The child list of a synth that holds synths (the synth chain and the synth group): the
// synths in order, owned by the handler.
#pragma once

#include "processors/chains/Chain.h"

namespace vezu
{

class ModulatorSynth;

class ChildSynthHandler : public Chain::Handler
{
public:
    ChildSynthHandler() = default;

    /** Deletes the synths still in the list. */
    ~ChildSynthHandler() override;

    Processor* getProcessor (int i) override;
    const Processor* getProcessor (int i) const override;
    int getNumProcessors() const override { return synths.size(); }

protected:
    /** The synth, or null when it is none; what is no synth is deleted then, as add takes
        ownership of it. */
    static ModulatorSynth* takeSynth (Processor* newProcessor);

    juce::Array<ModulatorSynth*> synths;
};

} // namespace vezu
