/*
 * Drives a time-stretch engine for one voice, from choosing it by id to handing out finished
 * samples. Factories turn an id into an engine, which is then given the stored channel count and
 * rate. preRoll feeds it the start of the input so that process can begin with sound, and process
 * either writes straight to the outputs or goes through a staging buffer and a linear resampler.
 * The audio thread tries the lock that the configuring, resetting and swapping calls hold, so it
 * outputs silence rather than waiting.
 */
#include "streaming/stretch/TimeStretcher.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

namespace
{
constexpr int maxChannels = 16;
constexpr int preRollChunk = 512;
constexpr int preRollOutput = 8192; // 512 input samples at the smallest ratio
// Three chunks of 512: until this much input has been taken, preRoll runs the engine with its
// output off.
constexpr int preRollOutputOnAfter = 1536;
} // namespace

//==============================================================================
void timestretch_engine_base::setTransposition (double semitones, double tonalityLimit)
{
    setTranspositionFactor ((double) std::pow (2.0f, (float) semitones / 12.0f), tonalityLimit);
}

std::unique_ptr<timestretch_engine_base> timestretch_engine_base::create (const juce::Identifier& id)
{
    if (id == juce::Identifier (getDefaultEngineId()))
        return std::make_unique<signal_smith_stretcher>();

    return nullptr;
}

//==============================================================================
TimeStretcher::TimeStretcher (bool shouldBeEnabled, const juce::String& engineId) : enabled (shouldBeEnabled)
{
    // Must come before the engine is created, as createEngine finds nothing in an empty factory
    // list.
    addDefaultEngineFactory();

    if (enabled)
        engine = createEngine (engineId.isEmpty() ? getDefaultEngineId() : engineId);

    // An id no factory knows takes the default engine.
    if (enabled && engine == nullptr)
        engine = createEngine (getDefaultEngineId());
}

TimeStretcher::TimeStretcher() : TimeStretcher (true) {}

TimeStretcher::~TimeStretcher() = default;

void TimeStretcher::addDefaultEngineFactory()
{
    addEngineFactory ([] (const juce::Identifier& id) { return timestretch_engine_base::create (id); });
}

void TimeStretcher::addEngineFactory (EngineFactory f)
{
    if (f != nullptr)
        engineFactories.push_back (std::move (f));
}

std::unique_ptr<timestretch_engine_base> TimeStretcher::createEngine (const juce::String& id) const
{
    if (id.isEmpty())
        return nullptr;

    const juce::Identifier name (id);

    // The first engine returned wins. The built-in factory is added first, so a later factory
    // cannot take over the built-in id.
    for (const auto& f : engineFactories)
        if (auto e = f (name))
            return e;

    return nullptr;
}

void TimeStretcher::configure (int newNumChannels, double newSampleRate)
{
    // The shape is stored even without an engine, so that setEnabled can configure one created
    // later.
    if (newNumChannels == numChannels && newSampleRate == sampleRate)
        return;

    const juce::ScopedLock sl (lock);
    numChannels = newNumChannels;
    sampleRate = newSampleRate;

    if (engine != nullptr && numChannels > 0 && sampleRate > 0.0)
    {
        engine->configure (numChannels, sampleRate);
        engine->reset();
        // One run of 8192 samples per channel, back to back: stereo takes 16384 floats. preRoll
        // indexes it by the same capped channel count and relies on this size.
        preRollScratch.assign ((size_t) (juce::jlimit (0, maxChannels, numChannels) * preRollOutput), 0.0f);
    }
}

void TimeStretcher::setResampleBuffer (double ratio, float* memory, int numFloats)
{
    // At 1 the memory is dropped before the comparison below, so a different pointer at that ratio
    // does not count as a change.
    if (ratio != 1.0)
    {
        numFloats = memory != nullptr ? juce::jmax (0, numFloats) : 0;
    }
    else
    {
        memory = nullptr;
        numFloats = 0;
    }

    // A caller that grew its memory hands in a new pointer at the same ratio.
    if (ratio == resampleRatio && memory == resampleMemory && numFloats == resampleFloats)
        return;

    resampleRatio = ratio;
    resampleMemory = memory;
    resampleFloats = numFloats;

    if (memory == nullptr || numFloats < 2)
    {
        resampleBuffer = juce::AudioBuffer<float>();
        return;
    }

    // With an odd count the last float stays unused: 1001 gives two channels of 500. The buffer
    // refers to the caller's memory without owning it, so that memory must outlive its use here.
    const int n = numFloats / 2;
    float* channels[2] = { memory, memory + n };
    resampleBuffer.setDataToReferTo (channels, 2, n);
}

void TimeStretcher::reset()
{
    const juce::ScopedLock sl (lock);

    if (engine != nullptr)
        engine->reset();
}

void TimeStretcher::process (const float* const* input, int numInput, float* const* output, int numOutput,
                             int maxOutput) noexcept
{
    const juce::ScopedTryLock sl (lock);

    if (!sl.isLocked())
    {
        // Skipped: silence rather than whatever the buffer held before.
        const double r =
            resampleRatio != 1.0 && resampleBuffer.getNumChannels() > 0 && resampleRatio > 0.0 ? resampleRatio : 1.0;
        const int m = juce::jlimit (0, maxOutput, (int) std::round ((double) numOutput / r));

        for (int c = 0; c < juce::jmin (numChannels, maxChannels); ++c)
            if (output[c] != nullptr && m > 0)
                std::fill (output[c], output[c] + m, 0.0f);

        return;
    }

    if (engine == nullptr || numChannels <= 0 || numOutput <= 0)
        return;

    // The negated comparison also catches a ratio that is not a number, which would pass a test
    // for 0 or less.
    if (resampleRatio == 1.0 || resampleBuffer.getNumChannels() == 0 || !(resampleRatio > 0.0))
    {
        engine->process (input, numInput, output, juce::jmin (numOutput, maxOutput));
        return;
    }

    // The view has two channels: at most two pass through when resampling.
    const int channels = juce::jmin (numChannels, 2);
    const int n = juce::jmin (numOutput, resampleBuffer.getNumSamples());

    if (n <= 0)
        return;

    float* staged[2] = { resampleBuffer.getWritePointer (0), resampleBuffer.getWritePointer (1) };
    engine->process (input, numInput, staged, n);

    // At ratio 2, 512 engine samples become 256; at 0.5, 100 become 200.
    const int m = juce::jmin (maxOutput, (int) std::round ((double) numOutput / resampleRatio));

    for (int c = 0; c < channels; ++c)
    {
        for (int j = 0; j < m; ++j)
        {
            const double p = (double) j * resampleRatio;
            // Both indices stop at the last staged sample. With 100 samples at ratio 0.5, output
            // 199 falls at 99.5 and has no right neighbour, so sample 99 is held.
            const int i = juce::jmin ((int) p, n - 1);
            const int i1 = juce::jmin (i + 1, n - 1);
            const float f = (float) (p - (double) (int) p);
            output[c][j] = staged[c][i] + (staged[c][i1] - staged[c][i]) * f;
        }
    }
}

int TimeStretcher::preRoll (const float* const* input, int numAvailable, double ratio)
{
    const juce::ScopedLock sl (lock);

    if (engine == nullptr || numChannels <= 0)
        return 0;

    engine->reset();

    const double r = limitRatio (ratio);
    const int channels = juce::jmin (numChannels, maxChannels);
    // No more than the caller holds: near the end of a file (the looper's pre-roll from its
    // position) the latency's worth of input would be read past the end of the caller's arrays.
    const int needed = juce::jmin ((int) std::round (engine->getLatency (r)), juce::jmax (0, numAvailable));
    float* scratch[maxChannels];

    for (int c = 0; c < channels; ++c)
        scratch[c] = preRollScratch.data() + (size_t) c * preRollOutput;

    int consumed = 0;
    // Whatever is written later lands in the scratch, where each chunk overwrites the one before.
    engine->setOutputEnabled (false);

    while (consumed < needed)
    {
        const int chunk = juce::jmin (preRollChunk, needed - consumed);
        // Truncated, but never 0: an engine asked for no output takes none of the chunk either,
        // so a last short chunk at a ratio above 1 would be lost and the input would slip
        // against the position the caller moves by. Below 1/16 the dropped output is held at
        // the scratch's 8192 samples.
        const int out = juce::jlimit (1, preRollOutput, (int) ((double) chunk / r));
        const float* in[maxChannels];

        for (int c = 0; c < channels; ++c)
            in[c] = input[c] + consumed;

        engine->process (in, chunk, scratch, out);
        consumed += chunk;

        if (consumed >= preRollOutputOnAfter)
            engine->setOutputEnabled (true);
    }

    // Needed when the input ends early: with 700 samples available the chunks are 512 and 188, the
    // threshold is never reached, and later process calls would leave their outputs unwritten.
    engine->setOutputEnabled (true);
    return consumed;
}

void TimeStretcher::setEnabled (bool shouldBeEnabled, const juce::String& preferredEngineId)
{
    const auto id = preferredEngineId.isEmpty() ? timestretch_engine_base::getDefaultEngineId() : preferredEngineId;
    // An unknown id differs from the built-in engine's, so asking for it again passes this test
    // each time, and the engine that is kept gets configured and reset again.
    const bool changed =
        (engine != nullptr) != shouldBeEnabled || (engine != nullptr && engine->getEngineId() != juce::Identifier (id));

    if (!changed)
        return;

    const juce::ScopedLock sl (lock);
    enabled = shouldBeEnabled;

    if (!shouldBeEnabled)
    {
        engine.reset();
        return;
    }

    if (auto replacement = createEngine (id))
        engine = std::move (replacement);
    else if (engine == nullptr)
        engine = createEngine (timestretch_engine_base::getDefaultEngineId());

    if (engine != nullptr)
    {
        // configure returns early for an unchanged shape, so a new engine has to get its shape and
        // the scratch its size here. Before the first configure there is no shape to give.
        if (numChannels > 0 && sampleRate > 0.0)
        {
            engine->configure (numChannels, sampleRate);
            preRollScratch.assign ((size_t) (juce::jlimit (0, maxChannels, numChannels) * preRollOutput), 0.0f);
        }

        engine->reset();
    }
}

void TimeStretcher::setTransposition (double semitones, double tonalityLimit)
{
    // Without an engine the value is dropped, not remembered. A replacement engine starts from its
    // own setting until this is called again.
    if (engine != nullptr)
        engine->setTransposition (semitones, tonalityLimit);
}

void TimeStretcher::setTranspositionFactor (double factor, double tonalityLimit)
{
    if (engine != nullptr)
        engine->setTranspositionFactor (factor, tonalityLimit);
}

double TimeStretcher::getLatency (double ratio) const
{
    // For the built-in engine at its default block of 4096, a ratio of 0.5 gives 2048 + 1024 =
    // 3072 input samples.
    return engine != nullptr ? engine->getLatency (limitRatio (ratio)) : 0.0;
}

} // namespace vezu
