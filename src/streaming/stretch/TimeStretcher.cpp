#include "streaming/stretch/TimeStretcher.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace vezu
{

namespace
{
struct EngineRegistry
{
    std::mutex lock;
    std::map<juce::String, timestretch_engine_base::Creator> creators;

    static EngineRegistry& get()
    {
        static EngineRegistry r;
        return r;
    }
};

constexpr int maxChannels = 16;
constexpr int preRollChunk = 512;
constexpr int preRollOutput = 8192; // 512 input samples at the smallest ratio
constexpr int preRollOutputOnAfter = 1536;
} // namespace

//==============================================================================
void timestretch_engine_base::setPitchSemitones (double semitones, double tonalityLimit)
{
    setTransposeFactor ((double) std::pow (2.0f, (float) semitones / 12.0f), tonalityLimit);
}

void timestretch_engine_base::registerEngine (const juce::String& id, Creator c)
{
    auto& r = EngineRegistry::get();
    const std::lock_guard<std::mutex> sl (r.lock);
    r.creators.emplace (id, std::move (c));
}

std::unique_ptr<timestretch_engine_base> timestretch_engine_base::create (const juce::String& id)
{
    const auto name = id.isEmpty() ? getDefaultEngineId() : id;

    if (name == getDefaultEngineId())
        return std::make_unique<signal_smith_stretcher>();

    if (name == "overlap")
        return std::make_unique<overlap_stretcher>();

    Creator c;

    {
        auto& r = EngineRegistry::get();
        const std::lock_guard<std::mutex> sl (r.lock);

        if (auto it = r.creators.find (name); it != r.creators.end())
            c = it->second;
    }

    return c ? std::unique_ptr<timestretch_engine_base> (c()) : nullptr;
}

//==============================================================================
void overlap_stretcher::configure (int newNumChannels, double sampleRate)
{
    numChannels = juce::jlimit (0, maxChannels, newNumChannels);
    windowLength = juce::jlimit (64, historyLength / 8, (int) std::round (0.04 * sampleRate));
    searchLength = windowLength / 4;
    history.assign ((size_t) numChannels, std::vector<float> ((size_t) historyLength, 0.0f));
    reset();
}

void overlap_stretcher::reset()
{
    // Only what was written since the last reset can hold data: a voice that never sounded
    // (one of many kept per voice) costs nothing to reset on the audio thread.
    const auto used = (std::ptrdiff_t) juce::jmin<juce::int64> (numWritten, (juce::int64) historyLength);

    for (auto& h : history)
        std::fill (h.begin(), h.begin() + used, 0.0f);

    numWritten = 0;
    centre = 0.0;
    phase = 0.0;
    shift[0] = shift[1] = 0.0;
}

int overlap_stretcher::getInputLatency (double) const
{
    return windowLength + searchLength + 1;
}

void overlap_stretcher::setTransposeFactor (double factor, double limit)
{
    transpose.store (factor > 0.0 && std::isfinite (factor) ? factor : 1.0, std::memory_order_relaxed);
    tonalityLimit.store (limit, std::memory_order_relaxed);
}

float overlap_stretcher::readAt (const float* h, double position) const noexcept
{
    if (!(position >= 0.0))
        return 0.0f;

    const auto i = (juce::int64) position;
    const float f = (float) (position - (double) i);
    const float a = h[(size_t) (i & (historyLength - 1))];
    const float b = h[(size_t) ((i + 1) & (historyLength - 1))];
    return a + (b - a) * f;
}

void overlap_stretcher::process (const float* const* input, int numInput, float* const* output, int numOutput) noexcept
{
    if (numChannels == 0 || windowLength == 0)
        return;

    numInput = juce::jmax (0, numInput);

    // More input than the history holds beside two windows: only its end is kept.
    const int keep = juce::jmin (numInput, historyLength - 4 * windowLength);
    const int skip = numInput - keep;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* h = history[(size_t) c].data();

        for (int i = 0; i < keep; ++i)
            h[(size_t) ((numWritten + skip + i) & (historyLength - 1))] = input[c][skip + i];
    }

    const double start = (double) numWritten;
    numWritten += numInput;

    if (numOutput <= 0)
    {
        centre = (double) numWritten;
        return;
    }

    const double rate = (double) numInput / (double) numOutput;
    const double w = (double) windowLength;
    const double p = transpose.load (std::memory_order_relaxed);
    const double phaseStep = (p - rate) / w;
    const auto* h0 = history[0].data();

    auto frac = [] (double x) { return x - std::floor (x); };

    // A head that jumps (at zero gain) lands where its signal lines up with the other head's
    // last samples, so the cross-fade adds no phase drift: a pitch that stays true.
    auto align = [&] (double landing, double other)
    {
        double best = -1.0e300, bestShift = 0.0;

        for (int d = 0; d <= searchLength; d += 2)
        {
            double sum = 0.0;

            for (int m = 0; m < 64; ++m)
                sum += (double) readAt (h0, other - m * p) * (double) readAt (h0, landing - d - m * p);

            if (sum > best)
            {
                best = sum;
                bestShift = -(double) d;
            }
        }

        return bestShift;
    };

    for (int j = 0; j < numOutput; ++j)
    {
        // The window ends one sample before the newest input, so both interpolation points exist.
        const double base = start + rate * (double) (j + 1) - w - 1.0;
        const double p0 = phase;
        const double p1 = frac (p0 + 0.5);
        const double s0 = std::sin (juce::MathConstants<double>::pi * p0);
        const float g0 = (float) (s0 * s0);
        const float g1 = 1.0f - g0;
        const double r0 = base + p0 * w + shift[0];
        const double r1 = base + p1 * w + shift[1];

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* h = history[(size_t) c].data();
            output[c][j] = g0 * readAt (h, r0) + g1 * readAt (h, r1);
        }

        const double before = phase;
        phase = frac (phase + phaseStep);

        const double nextBase = base + rate;

        if (std::abs (phase - before) > 0.5)
            shift[0] = align (nextBase + phase * w, nextBase + frac (phase + 0.5) * w + shift[1]);

        if (std::abs (frac (phase + 0.5) - p1) > 0.5)
            shift[1] = align (nextBase + frac (phase + 0.5) * w, nextBase + phase * w + shift[0]);
    }

    centre = (double) numWritten;
}

//==============================================================================
TimeStretcher::TimeStretcher (bool shouldBeEnabled, const juce::String& engineId) : enabled (shouldBeEnabled)
{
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
    addEngineFactory ([] (const juce::Identifier& id) { return timestretch_engine_base::create (id.toString()); });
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

    for (const auto& f : engineFactories)
        if (auto e = f (name))
            return e;

    return nullptr;
}

void TimeStretcher::configure (int newNumChannels, double newSampleRate)
{
    if (newNumChannels == numChannels && newSampleRate == sampleRate)
        return;

    const juce::ScopedLock sl (lock);
    numChannels = newNumChannels;
    sampleRate = newSampleRate;

    if (engine != nullptr && numChannels > 0 && sampleRate > 0.0)
    {
        engine->configure (numChannels, sampleRate);
        preRollScratch.assign ((size_t) (juce::jlimit (0, maxChannels, numChannels) * preRollOutput), 0.0f);
    }
}

void TimeStretcher::setResampleBuffer (double ratio, float* memory, int numFloats)
{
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

    const int m = juce::jmin (maxOutput, (int) std::round ((double) numOutput / resampleRatio));

    for (int c = 0; c < channels; ++c)
    {
        for (int j = 0; j < m; ++j)
        {
            const double p = (double) j * resampleRatio;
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
    const int needed = juce::jmin ((int) std::round (engine->getLatency (r)), juce::jmax (0, numAvailable));
    float* scratch[maxChannels];

    for (int c = 0; c < channels; ++c)
        scratch[c] = preRollScratch.data() + (size_t) c * preRollOutput;

    int consumed = 0;
    engine->setOutputEnabled (false);

    while (consumed < needed)
    {
        const int chunk = juce::jmin (preRollChunk, needed - consumed);
        const int out = juce::jlimit (1, preRollOutput, (int) std::round ((double) chunk / r));
        const float* in[maxChannels];

        for (int c = 0; c < channels; ++c)
            in[c] = input[c] + consumed;

        engine->process (in, chunk, scratch, out);
        consumed += chunk;

        if (consumed >= preRollOutputOnAfter)
            engine->setOutputEnabled (true);
    }

    engine->setOutputEnabled (true);
    return consumed;
}

void TimeStretcher::setEnabled (bool shouldBeEnabled, const juce::String& preferredEngineId)
{
    const auto id = preferredEngineId.isEmpty() ? timestretch_engine_base::getDefaultEngineId() : preferredEngineId;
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
    if (engine != nullptr)
        engine->setPitchSemitones (semitones, tonalityLimit);
}

void TimeStretcher::setTranspositionFactor (double factor, double tonalityLimit)
{
    if (engine != nullptr)
        engine->setTransposeFactor (factor, tonalityLimit);
}

double TimeStretcher::getLatency (double ratio) const
{
    return engine != nullptr ? engine->getLatency (limitRatio (ratio)) : 0.0;
}

} // namespace vezu
