/*
 * Shapes up to two channels with a selectable curve, optionally oversampled, and mixes the result
 * with a dry copy delayed to match. Attribute writes land in atomics; gain, mode and oversampling
 * changes also recompute derived values at once, while new filter corners only raise a flag that
 * the audio callback consumes. The callback splits its range into pieces no longer than the
 * prepared block and runs each through the whole effect in place. A spin lock guards the
 * oversampler and the smoother that runs at its rate, since attribute writes replace the one and
 * reset the other.
 */
#include "modules/effects/ShapeFX.h"

#include "modules/effects/EffectAttributeState.h"
#include "modules/effects/ShaperModes.h"
#include "runtime/realtime/BlockSplitter.h"

#include <cmath>

namespace vezu
{

namespace
{
constexpr float shapeFXDefaults[ShapeFX::numParameters] = { 0.0f, 0.0f, 20.0f, 20000.0f, 1.0f, 1.0f, 0.0f,
                                                            0.0f, 1.0f, 1.0f,  0.0f,     1.0f, 0.0f };
constexpr double smoothingMs = 40.0;
constexpr double shapeFXRampSeconds = 0.04;
constexpr float minimumFrequency = 20.0f;
constexpr double dcFrequency = 30.0;

float shapeFXDecibelsToGain (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
}

float shapeFXGainToDecibels (float gain) noexcept
{
    return gain > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
}

/** The whole-number part, -1 for values no int holds (and NaN). */
int shapeFXWholeNumber (float v) noexcept
{
    return std::abs (v) < 1.0e9f ? (int) v : -1;
}

/** Zero, subnormal, infinite and NaN gains become 0. */
float usableGain (float g) noexcept
{
    return std::isnormal (g) ? g : 0.0f;
}

// Rounds the requested factor to a power of two on a logarithmic scale and returns the exponent. A
// factor of 3 has a log2 of about 1.58, which rounds to 2, a factor of 4; 0 and the -1 of an
// unusable value give 0, no oversampling. The upper limit applies after the rounding.
int oversamplingExponent (int factor) noexcept
{
    if (factor <= 1)
        return 0;

    return juce::jlimit (0, ShapeFX::maxOversamplingExponent, juce::roundToInt (std::log2 ((double) factor)));
}
} // namespace

// Recomputes the display curve when the table reports a change other than a display position. It
// holds a plain reference to the effect, so it must be taken off the table before the effect goes.
struct ShapeFX::TableUpdater final : public ComplexDataUIUpdaterBase::EventListener
{
    explicit TableUpdater (ShapeFX& p) : parent (p) {}

    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var) override
    {
        if (t != ComplexDataUIUpdaterBase::EventType::DisplayPosition)
            parent.updateDisplayCurve();
    }

    ShapeFX& parent;
};

namespace
{
const std::initializer_list<int> shapeFXModes = { shaping::LinearMode, shaping::AtanMode,       shaping::TanhMode,
                                                  shaping::SinMode,    shaping::AsinhMode,      shaping::SaturateMode,
                                                  shaping::SquareMode, shaping::SquareRootMode, shaping::CurveMode };
} // namespace

const juce::StringArray& ShapeFX::getModeNames()
{
    static const juce::StringArray names = shaping::getModeNames (shaping::numModes, shapeFXModes);
    return names;
}

// The stored defaults come first and the two updates last: updateGain measures the shaper of the
// current mode, and updateOversampling reads the stored factor. The table listener is added once
// the shapers exist.
ShapeFX::ShapeFX (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id), LookupTableProcessor (mc, 1)
{
    for (int i = 0; i < numParameters; ++i)
        values[(size_t) i].store (shapeFXDefaults[i]);

    for (auto& d : dryDelays)
        d = std::make_unique<DelayLine> (dryDelayCapacity);

    limiter.setAttack (0.03);
    limiter.setRelease (100.0);
    limiter.setThreshold (-0.5);

    shaping::createShapers (shapers, shaping::numModes, shapeFXModes,
                            [this] (int m) -> ShaperBase*
                            {
                                if (m == shaping::SaturateMode)
                                    return saturator = new InternalSaturator();

                                if (m == shaping::CurveMode)
                                    return new TableShaper (getCurveTable());

                                return nullptr;
                            });

    for (const char* name : { "BiasLeft", "BiasRight", "HighPass", "LowPass", "Mode", "Oversampling", "Gain", "Reduce",
                              "Autogain", "LimitInput", "Drive", "Mix", "BypassFilters" })
        parameterNames.add (name);

    completeModulationChains();

    if (auto* t = getCurveTable())
    {
        tableUpdater = std::make_unique<TableUpdater> (*this);
        t->getUpdater().addEventListener (tableUpdater.get());
    }

    updateGain();
    updateOversampling();
}

// Base classes still exist while this body runs, so the table can be reached. The listener has to
// be removed here, before the tableUpdater member is destroyed, or a later table event would call
// a dead object.
ShapeFX::~ShapeFX()
{
    if (auto* t = getCurveTable(); t != nullptr && tableUpdater != nullptr)
        t->getUpdater().removeEventListener (tableUpdater.get());
}

SampleLookupTable* ShapeFX::getCurveTable() const noexcept
{
    return getNumDataObjects (DataType::Table) > 0 ? dynamic_cast<SampleLookupTable*> (getTableUnchecked (0)) : nullptr;
}

// A mode out of range gives null, which callers treat as no shaping; applyAttribute stores -1 for
// an unusable value and relies on this.
ShapeFX::ShaperBase* ShapeFX::getShaper (int m) const noexcept
{
    return juce::isPositiveAndBelow (m, (int) shaping::numModes) ? shapers.getUnchecked (m) : nullptr;
}

float ShapeFX::getAttribute (int index) const
{
    if (!juce::isPositiveAndBelow (index, (int) numParameters))
        return 0.0f;

    if (index == Gain)
        return shapeFXGainToDecibels (linearGain.load (std::memory_order_relaxed));

    return values[(size_t) index].load (std::memory_order_relaxed);
}

float ShapeFX::getDefaultValue (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numParameters) ? shapeFXDefaults[index] : 0.0f;
}

void ShapeFX::applyAttribute (int index, float value)
{
    switch (index)
    {
    case HighPass:
    case LowPass:
        // The corner is stored before the flag is raised with release order, so an audio thread
        // that takes the flag also sees the new corner. The upper limit waits for updateFilter,
        // which knows the sample rate.
        values[(size_t) index].store (juce::jmax (minimumFrequency, value));
        filtersChanged.store (true, std::memory_order_release);
        break;
    case Mode:
        values[Mode].store ((float) shapeFXWholeNumber (value));
        mode.store (shapeFXWholeNumber (value));
        updateGain();
        break;
    case Gain:
        values[Gain].store (value);
        linearGain.store (shapeFXDecibelsToGain (value));
        updateGain();
        break;
    case Autogain:
        values[Autogain].store (value);
        updateGain();
        break;
    case Oversampling:
    {
        const int factor = shapeFXWholeNumber (value);

        // A repeated factor leaves the running oversampler alone; a rebuild allocates and starts
        // with empty filters.
        if (factor == (int) values[Oversampling].load())
            break;

        values[Oversampling].store ((float) factor);
        updateOversampling();
        break;
    }
    case BiasLeft:
    case BiasRight:
    case Reduce:
    case LimitInput:
    case Drive:
    case Mix:
    case BypassFilters:
        values[(size_t) index].store (value);
        break;
    default:
        break;
    }
}

// Derives the values that depend on gain, mode and "Autogain" together: the saturator's amount and
// the compensation gain. Each of those attributes stores its own value first and then calls this.
// For the saturator, 30 dB becomes an amount of 30 * 0.99 / 60 = 0.495.
void ShapeFX::updateGain()
{
    const float g = linearGain.load();
    const int m = mode.load();

    // A gain below 0 dB asks for a negative amount, which would put a pole into the curve; the
    // saturator holds it at 0 (a straight line).
    if (m == shaping::SaturateMode && saturator != nullptr)
        saturator->setSaturationAmount (
            juce::jmin (shapeFXGainToDecibels (g) * 0.99f / 60.0f, InternalSaturator::maxAmount));

    float compensation = 1.0f;

    if (values[Autogain].load() > 0.5f)
    {
        if (const auto* s = getShaper (m))
        {
            // Sums the curve's absolute output over 128 inputs from 0 to the gain, then inverts a
            // 64th of it. A curve that returns its input gives a sum of 64 at gain 1, so the
            // compensation is 1; at gain 2 the sum is 128 and the compensation 0.5.
            float sum = 0.0f;
            for (int i = 0; i < 128; ++i)
                sum += std::abs (s->getSingleValue ((float) i / 127.0f * g));

            compensation = 1.0f / (sum * 0.015625f);
        }
    }

    // A curve that is silent over these inputs gives a sum of 0 and an infinite quotient;
    // usableGain turns that into 0.
    compensationGain.store (usableGain (compensation));
}

void ShapeFX::updateOversampling()
{
    const int exponent = oversamplingExponent ((int) values[Oversampling].load());

    auto next = std::make_unique<juce::dsp::Oversampling<float>> (
        2, (size_t) exponent, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false);

    if (getLargestBlockSize() > 0)
        next->initProcessing ((size_t) getLargestBlockSize());

    updateLatencyDelay (*next);

    {
        const juce::SpinLock::ScopedLockType sl (oversamplerLock);
        std::swap (oversampler, next);
        oversamplingFactor.store (1 << exponent);

        if (preparedRate > 0.0)
        {
            // Bit reduction runs on oversampled samples, so the ramp is counted at that rate: a
            // factor of 4 at 48000 Hz gives 4 * 48000 * 0.04 = 7680 steps.
            reductionCompensation.reset ((int) std::floor ((1 << exponent) * preparedRate * shapeFXRampSeconds));
            reductionCompensation.setCurrentAndTargetValue (compensationGain.load());
        }
    }

    // The old one goes here, outside the lock.
    next.reset();
}

// The dry path has to lag by the oversampler's latency, or mixing it with the wet path would
// cancel some frequencies. The delay takes whole samples and stays below the line's capacity: a
// latency of 3.6 becomes 4.
void ShapeFX::updateLatencyDelay (const juce::dsp::Oversampling<float>& o)
{
    const int latency = juce::jmin (dryDelayCapacity - 1, juce::roundToInt (o.getLatencyInSamples()));

    for (auto& d : dryDelays)
        d->setDelayTimeSamples (latency);
}

int ShapeFX::getOversamplingLatency() const
{
    const juce::SpinLock::ScopedLockType sl (oversamplerLock);
    return oversampler != nullptr ? juce::roundToInt (oversampler->getLatencyInSamples()) : 0;
}

void ShapeFX::prepareToPlay (double sampleRate, int blockSize)
{
    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);

    if (!(sampleRate > 0.0))
        return;

    preparedRate = sampleRate;
    preparedBlockSize = juce::jmax (0, blockSize);

    // The dry buffer only grows. A later, smaller block size leaves it longer than needed, which
    // is why processEffectRange also looks at the prepared size.
    if (blockSize > 0 && dryBuffer.getNumSamples() < blockSize)
    {
        dryBuffer.setSize (2, blockSize, true, false, false);
        dryBuffer.clear();
    }

    for (auto* stage : { &driveStage, &compensationStage })
    {
        stage->smoother.setSampleRate (sampleRate);
        stage->smoother.setSmoothingTime (smoothingMs);
    }

    // Starts at the current mix without a ramp: even entries are wet weights, odd ones dry
    // weights, a pair for each channel.
    const float mix = values[Mix].load();
    for (size_t i = 0; i < mixSmoothers.size(); ++i)
    {
        mixSmoothers[i].reset (sampleRate, shapeFXRampSeconds);
        mixSmoothers[i].setCurrentAndTargetValue (i % 2 == 0 ? mix : 1.0f - mix);
    }

    for (auto& d : dryDelays)
        d->prepareToPlay (sampleRate);

    updateOversampling();
    updateFilter (false);
    updateFilter (true);

    for (auto& f : inputFilters)
        f.reset();

    for (auto& f : outputFilters)
    {
        f.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, dcFrequency));
        f.reset();
    }

    limiter.setSampleRate (sampleRate);
    limiter.reset();
}

// Entries 0 and 1 of the input filters are the high-pass for left and right, 2 and 3 the low-pass.
// At 32000 Hz a corner of 20000 is held at 15680, while the stored attribute keeps 20000.
void ShapeFX::updateFilter (bool lowPass) noexcept
{
    if (!(preparedRate > 0.0))
        return;

    // The Butterworth sections need a corner below half the rate.
    const double highest = preparedRate * 0.49;
    const double corner =
        juce::jmin (highest, (double) values[lowPass ? LowPass : HighPass].load (std::memory_order_relaxed));
    const auto c = lowPass ? juce::IIRCoefficients::makeLowPass (preparedRate, corner)
                           : juce::IIRCoefficients::makeHighPass (preparedRate, corner);
    const size_t first = lowPass ? 2 : 0;

    inputFilters[first].setCoefficients (c);
    inputFilters[first + 1].setCoefficients (c);
}

void ShapeFX::updateMix() noexcept
{
    // Wet smoothers (even) ramp to Mix, dry ones (odd) to 1 - Mix.
    const float mix = values[Mix].load (std::memory_order_relaxed);
    for (size_t i = 0; i < mixSmoothers.size(); ++i)
    {
        const float target = i % 2 == 0 ? mix : 1.0f - mix;
        if (mixSmoothers[i].getTargetValue() != target)
            mixSmoothers[i].setTargetValue (target);
    }
}

// The relaxed load keeps the usual case cheap. The flag is cleared before the corners are read, so
// a change that arrives meanwhile raises it again and is taken at the next call.
void ShapeFX::takeFilterChanges() noexcept
{
    if (filtersChanged.load (std::memory_order_relaxed) && filtersChanged.exchange (false, std::memory_order_acquire))
    {
        updateFilter (false);
        updateFilter (true);
    }
}

void ShapeFX::clearAudioState() noexcept
{
    for (auto& f : inputFilters)
        f.reset();

    for (auto& f : outputFilters)
        f.reset();

    limiter.reset();

    for (auto& d : dryDelays)
        d->clear();

    const juce::SpinLock::ScopedLockType sl (oversamplerLock);
    if (oversampler != nullptr)
        oversampler->reset();
}

// One smoothed gain per frame serves both channels, so the stereo balance holds during a ramp. A
// null right channel means mono.
void ShapeFX::GainStage::process (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = smoother.smooth (target);
        left[i] *= g;
        if (right != nullptr)
            right[i] *= g;
    }
}

// Rounds samples up to a grid of 2^(16 - reduce) steps per unit and shifts them down by half a
// step. With reduce 12 and a compensation of 1 the step is 1/16: 0.3 gives ceil(4.8) = 5, then
// 0.3125 - 0.03125 = 0.28125. The compensation is multiplied in before the rounding and divided
// out after it, so the step keeps its size once compensationStage has applied the same gain. The
// caller must hold the oversampler lock, which also guards reductionCompensation.
void ShapeFX::applyBitReduction (float* left, float* right, int numSamples) noexcept
{
    const float reduce = values[Reduce].load (std::memory_order_relaxed);

    if (reduce == 0.0f)
        return;

    const float q = std::pow (2.0f, 16.0f - reduce);
    const float s = 1.0f / q;
    const float h = s * 0.5f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float c = reductionCompensation.getNextValue();

        // A compensation of 0 silences the wet path: the grid would divide by it.
        if (!(c != 0.0f))
        {
            left[i] = 0.0f;
            if (right != nullptr)
                right[i] = 0.0f;
            continue;
        }

        left[i] = (std::ceil (c * left[i] * q) * s - h) / c;
        if (right != nullptr)
            right[i] = (std::ceil (c * right[i] * q) * s - h) / c;
    }
}

void ShapeFX::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    // The oversampler takes at most the prepared block size at once.
    const int capacity = juce::jmin (dryBuffer.getNumSamples(), preparedBlockSize);

    // Before prepare there is no dry buffer and no oversampler to shape with: the signal passes.
    if (numSamples <= 0 || b.getNumChannels() == 0 || capacity == 0)
        return;

    b.setNotClear();
    takeFilterChanges();

    driveStage.target = linearGain.load (std::memory_order_relaxed);
    compensationStage.target = compensationGain.load (std::memory_order_relaxed);

    updateMix();

    const bool stereo = b.getNumChannels() > 1;

    BlockSplitter::forEachPiece (numSamples, capacity,
                                 [&] (int done, int n)
                                 {
                                     processRange (b.getWritePointer (0, startSample + done),
                                                   stereo ? b.getWritePointer (1, startSample + done) : nullptr, n);
                                 });
}

void ShapeFX::processRange (float* left, float* right, int n) noexcept
{
    const int numChannels = right != nullptr ? 2 : 1;
    float* channels[2] = { left, right };
    float* dry[2] = { dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1) };

    // 1. The dry copies, weighted by 1 - Mix.
    for (int c = 0; c < numChannels; ++c)
    {
        auto& weight = mixSmoothers[(size_t) (c * 2 + 1)];
        for (int i = 0; i < n; ++i)
            dry[c][i] = channels[c][i] * weight.getNextValue();
    }

    const bool filtersOn = !(values[BypassFilters].load (std::memory_order_relaxed) > 0.5f);

    // 2. High-pass, then low-pass.
    if (filtersOn)
    {
        for (int stage = 0; stage < 2; ++stage)
            for (int c = 0; c < numChannels; ++c)
                inputFilters[(size_t) (stage * 2 + c)].processSamples (channels[c], n);
    }

    // 3. Drive, 4. bias, 5. limiter.
    driveStage.process (left, right, n);

    const float biasLeft = values[BiasLeft].load (std::memory_order_relaxed);
    const float biasRight = values[BiasRight].load (std::memory_order_relaxed);
    if (biasLeft != 0.0f)
        juce::FloatVectorOperations::add (left, biasLeft, n);
    if (right != nullptr && biasRight != 0.0f)
        juce::FloatVectorOperations::add (right, biasRight, n);

    if (values[LimitInput].load (std::memory_order_relaxed) > 0.5f)
        limiter.process (left, right, n);

    // 6. The shaping section, under the oversampler lock.
    {
        const juce::SpinLock::ScopedLockType sl (oversamplerLock);

        const float compensation = compensationGain.load (std::memory_order_relaxed);
        if (reductionCompensation.getTargetValue() != compensation)
            reductionCompensation.setTargetValue (compensation);

        auto* shaper = getShaper (mode.load (std::memory_order_relaxed));

        // At factor 1 the shaper runs on the plain block, without resampling filters and without a
        // dry delay.
        if (oversampler == nullptr || oversampler->getOversamplingFactor() <= 1)
        {
            if (shaper != nullptr)
                shaper->processBlock (left, right, n);

            applyBitReduction (left, right, n);
        }
        else
        {
            juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) n);
            auto up = oversampler->processSamplesUp (block);
            const int upLength = (int) up.getNumSamples();
            float* upLeft = up.getChannelPointer (0);
            float* upRight = numChannels > 1 ? up.getChannelPointer (1) : nullptr;

            if (shaper != nullptr)
                shaper->processBlock (upLeft, upRight, upLength);

            applyBitReduction (upLeft, upRight, upLength);
            oversampler->processSamplesDown (block);

            if (oversampler->getLatencyInSamples() > 0.0f)
                for (int c = 0; c < numChannels; ++c)
                    dryDelays[(size_t) c]->processBlock (dry[c], n);
        }
    }

    // 7. The DC filter, 8. compensation.
    if (filtersOn)
        for (int c = 0; c < numChannels; ++c)
            outputFilters[(size_t) c].processSamples (channels[c], n);

    if (values[Autogain].load (std::memory_order_relaxed) > 0.5f)
        compensationStage.process (left, right, n);

    // 9. Wet weight, 10. the dry path back in.
    for (int c = 0; c < numChannels; ++c)
    {
        auto& weight = mixSmoothers[(size_t) (c * 2)];
        for (int i = 0; i < n; ++i)
            channels[c][i] = channels[c][i] * weight.getNextValue() + dry[c][i];
    }
}

// Runs a straight ramp through the current shaper for the display. Inputs go from -1 up to just
// under 1, scaled by the same gain the drive stage applies to audio.
void ShapeFX::updateDisplayCurve()
{
    const float g = linearGain.load();

    for (int i = 0; i < displaySize; ++i)
        displayCurve[(size_t) i] = ((float) i / (float) displaySize * 2.0f - 1.0f) * g;

    // The scratch array fills the place of a right channel and is not read here. A mode outside
    // the array gives null, and the ramp stays straight.
    if (auto* s = shapers[mode.load()])
        s->processBlock (displayCurve.data(), displayScratch.data(), displaySize);

    displayNormalisation = compensationGain.load();
    triggerWaveformUpdate();
}

// Hands out a pointer to the member data, not a copy; updateDisplayCurve overwrites the same
// values in place.
void ShapeFX::getWaveformTableValues (int, const float*& data, int& numValues, float& normalisation)
{
    data = displayCurve.data();
    numValues = displaySize;
    normalisation = displayNormalisation;
}

juce::ValueTree ShapeFX::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();

    if (auto* t = getCurveTable())
        v.setProperty ("Curve", t->toBase64String(), nullptr);

    juce::Array<int> indexes;
    for (int i = 0; i < numParameters; ++i)
        indexes.add (i);

    EffectAttributeState::exportAttributes (*this, v, indexes);
    return v;
}

void ShapeFX::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);

    // The curve is loaded before the attributes, so an updateGain set off by one of them measures
    // the restored curve.
    if (auto* t = getCurveTable())
        t->fromBase64String (v.getProperty ("Curve").toString());

    juce::Array<int> indexes;
    for (int i = 0; i < numParameters; ++i)
        indexes.add (i);

    EffectAttributeState::restoreAttributes (*this, v, indexes);
}

} // namespace vezu
