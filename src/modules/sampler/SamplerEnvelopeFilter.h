// The low-pass the sampler's voices run while a sound carries a low-pass envelope: a chain of
// one-pole low-pass filter nodes, of which the first few run (the "LowPassEnvelopeOrder").
#pragma once

#include "dsp/filters/MultiChannelFilter.h"
#include "dsp/filters/SimpleOnePoleSubType.h"
#include "modules/sampler/ModulatorSampler.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/nodes/filters/FilterNodeBase.h"

namespace vezu
{

/** Five 256-voice one-pole filter nodes behind a voice handler of their own, through which the
    voice being filtered is named. */
class ModulatorSampler::EnvelopeFilter
{
public:
    using Node = radedodade::filters::FilterNodeBase<MultiChannelFilter<SimpleOnePoleSubType>, maxVoiceAmount>;

    static constexpr int numFilters = 5;

    /** Every node a reset low-pass at 20 kHz. */
    EnvelopeFilter();

    /** Not while the voices render. */
    void prepare (double sampleRate, int blockSize, int numChannels);

    /** Audio thread: the voice starts from a cleared filter state. */
    void resetVoice (int voiceIndex) noexcept;

    /** Audio thread: the voice's first numPoles nodes (1 ... 5) in series at the cutoff over the
        block, up to the end of the buffer. */
    void process (int voiceIndex, float cutoff, int numPoles, juce::AudioBuffer<float>& buffer, int startSample,
                  int numSamples) noexcept;

    Node& getNode (int index) noexcept { return *nodes.getUnchecked (index); }

private:
    radedodade::PolyHandler voices{ true };
    juce::OwnedArray<Node> nodes;

    JUCE_DECLARE_NON_COPYABLE (EnvelopeFilter)
};

} // namespace vezu
