/*
 * Runs one monophonic oscillator whose phase, uptime, is counted in table entries, so one cycle is
 * tableSize entries long. For each sample calculateNewValue reads the waveform at that phase,
 * applies the fade-in, maps the result to the modulation mode, smooths it and moves on by
 * angleDelta. calculateBlock then blends the block with the intensity chain and, at intervals,
 * feeds the frequency chain into updateFrequency, which recomputes angleDelta. Note-ons restart
 * phase and fade-in through resetPhase, while tempo and transport callbacks change the step size
 * or move the phase. The waveforms are stored upside down: playback takes 1 minus the table or
 * slider value, and gain mode turns it back.
 */
#include "modules/modulators/LfoModulator.h"

#include "control/ModuleHost.h"
#include "modules/modulators/AttributeValues.h"
#include "processors/core/StoredAttributes.h"
#include "processors/factory/Constrainers.h"
#include "processors/modulators/ModulationQueries.h"
#include "runtime/converters/TempoSyncer.h"

#include <cmath>

namespace vezu
{

namespace
{
const juce::Identifier frequencyId ("Frequency");
const juce::Identifier fadeInId ("FadeIn");
const juce::Identifier waveFormTypeId ("WaveFormType");
// Saved trees use this spelling, while the attribute is named with waveFormTypeId; the two differ
// in the case of one letter and are not interchangeable.
const juce::Identifier waveformTypePropertyId ("WaveformType");
const juce::Identifier legatoId ("Legato");
const juce::Identifier tempoSyncId ("TempoSync");
const juce::Identifier smoothingTimeId ("SmoothingTime");
const juce::Identifier numStepsId ("NumSteps");
const juce::Identifier lfoModulatorLoopEnabledId ("LoopEnabled");
const juce::Identifier phaseOffsetId ("PhaseOffset");
const juce::Identifier syncToMasterClockId ("SyncToMasterClock");
const juce::Identifier ignoreNoteOnId ("IgnoreNoteOn");
const juce::Identifier customWaveformId ("CustomWaveform");
const juce::Identifier stepDataId ("StepData");

// Wrapping with a mask works only while tableSize is a power of two; it also wraps negative
// positions to the end of the table.
constexpr int tableMask = LfoModulator::tableSize - 1;

/** Halves to even, as the current rounding mode does. */
double roundHalfEven (double v) noexcept
{
    return std::nearbyint (v);
}

float lfoModulatorReadProperty (const juce::ValueTree& v, const juce::Identifier& id, double fallback = 0.0)
{
    return (float) (double) v.getProperty (id, fallback);
}

/** The quarter-note length of a tempo index; 19 and above play as a quarter. */
float quarterLengthOf (int index) noexcept
{
    return TempoSyncer::getTempoFactor (index >= TempoSyncer::numTempos ? TempoSyncer::quarterIndex : index);
}
} // namespace

//==============================================================================
const LfoModulator::SharedTables& LfoModulator::getSharedTables()
{
    // Built once, on first use, and shared by all instances. The constructor calls this function
    // so that the tables exist before a block is rendered.
    static const SharedTables tables = []
    {
        SharedTables t;
        juce::Random r;
        r.setSeedRandomly();

        float randomValue = 0.0f;

        for (int i = 0; i < tableSize; ++i)
        {
            const auto k = (size_t) i;
            // Starts at 1, falls to 0 at entry 256 and rises again. Since playback inverts it, the
            // raw signal starts at 0 and peaks in the middle of the cycle.
            t.sine[k] = (float) (std::cos ((double) i * juce::MathConstants<double>::pi / 256.0) * 0.5 + 0.5);
            t.triangle[k] = i < 256 ? 1.0f - 2.0f * (float) i / 512.0f : 2.0f * (float) i / 512.0f - 1.0f;
            t.saw[k] = (float) i / 512.0f;
            t.square[k] = i < 256 ? 1.0f : 0.0f;

            // 16 random steps of 32 entries each.
            if (i % 32 == 0)
                randomValue = r.nextFloat();

            // Only a picture for the display: the random waveform that is heard draws its values
            // from randomGenerator in calculateNewValue.
            t.randomDisplay[k] = randomValue;
        }

        return t;
    }();

    return tables;
}

//==============================================================================
void LfoModulator::DataWatcher::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    // calculateBlock itself posts DisplayPosition events for the playing table; redrawing the
    // waveform for these would repeat the work with nothing changed in its shape.
    if (t != ComplexDataUIUpdaterBase::EventType::DisplayPosition)
        lfo.triggerWaveformUpdate();
}

LfoModulator::LfoModulator (ModuleHost* mc, const juce::String& id, int mode)
    : TimeVariantModulator (mc, id, mode), ProcessorWithStaticExternalData (mc, 1, 1)
{
    // The pointers have to be fetched before watch, which registers the listener on whatever they
    // point to.
    updateExternalData();
    watch (true);

    for (int i = 0; i < numInternalChains; ++i)
    {
        ModulatorChain::BufferedChain::Setup s;
        s.parent = this;
        s.id = i == IntensityChain ? "LFO Intensity Mod" : "LFO Frequency Mod";
        s.kind = ModulatorChain::BufferedChain::Ordinary;
        s.mode = Modulation::GainMode;
        chains[(size_t) i] = std::make_unique<ModulatorChain::BufferedChain> (s);
    }

    // Displays show the values as -1 ... 1.
    setWaveformValueTransform ([] (float v) { return 2.0f * v - 1.0f; });

    editorStateIdentifiers.add ("IntensityChainShown");
    editorStateIdentifiers.add ("FrequencyChainShown");

    for (const auto& p : { frequencyId, fadeInId, waveFormTypeId, legatoId, tempoSyncId, smoothingTimeId, numStepsId,
                           lfoModulatorLoopEnabledId, phaseOffsetId, syncToMasterClockId, ignoreNoteOnId })
        parameterNames.add (p);

    updateNumAttributes();
    randomGenerator.setSeedRandomly();

    for (int i = FrequencyChain; i >= IntensityChain; --i)
        if (auto* ft = chains[(size_t) i]->getChain()->getFactoryType())
            ft->setConstrainer (new NoGlobalEnvelopeConstrainer(), true);

    // The text converters below are kept by other objects and may be called after this modulator
    // is gone; the weak reference is then null and they return an empty text.
    const juce::WeakReference<Processor> self (this);

    chains[IntensityChain]->getChain()->getModulatorHandler().setTableValueConverter (
        [self] (float x)
        {
            auto* lfo = dynamic_cast<LfoModulator*> (self.get());
            return lfo != nullptr ? juce::String (juce::roundToInt (x * lfo->getIntensity() * 100.0f)) + "%"
                                  : juce::String();
        });

    getSharedTables();
    updateWaveformTable();

    // A starting value only: prepareToPlay calls setFadeInTime, which computes coefficient and
    // base for the real sample rate.
    fadeInBase = (1.0f - fadeInCoefficient) * 1.3f;

    auto timeText = [self] (float x)
    {
        auto* lfo = dynamic_cast<LfoModulator*> (self.get());
        return lfo != nullptr ? lfo->getTimeText (x) : juce::String();
    };

    if (customTable != nullptr)
        customTable->setXTextConverter (timeText);

    chains[FrequencyChain]->getChain()->getModulatorHandler().setTableValueConverter (timeText);

    // Tells the current tempo and transport at once.
    if (auto* host = getModuleHost())
    {
        host->addTempoListener (this);
        tempoListenerAdded = true;
    }
}

LfoModulator::~LfoModulator()
{
    // The table and the slider pack hold a pointer to dataWatcher, so it has to be taken off while
    // both pointers are still valid.
    watch (false);

    for (auto& c : chains)
        c = nullptr;

    if (tempoListenerAdded)
        if (auto* host = getModuleHost())
            host->removeTempoListener (this);

    stepDisplayBuffer = nullptr;
}

void LfoModulator::updateExternalData()
{
    // Null when the linked table is of another type; the custom waveform then plays the sine.
    customTable = dynamic_cast<SampleLookupTable*> (getTable (0));
    stepData = getSliderPack (0);

    if (customTable != nullptr)
        customTable->setXTextConverter (ModulationHelpers::getMidiValueText);
}

void LfoModulator::watch (bool shouldWatch)
{
    ComplexDataUIBase* objects[] = { customTable, stepData };

    for (auto* o : objects)
    {
        if (o == nullptr)
            continue;

        if (shouldWatch)
            o->getUpdater().addEventListener (&dataWatcher);
        else
            o->getUpdater().removeEventListener (&dataWatcher);
    }
}

void LfoModulator::externalDataLinked (DataType, int)
{
    // The order matters: the listener must leave the old objects before their pointers are
    // replaced, and the new ones are watched after that. The waveform pointer is refreshed last,
    // as it may still point into the previous table.
    watch (false);
    updateExternalData();
    watch (true);
    updateWaveformTable();
}

// x is a position within the cycle from 0 to 1. At 2 Hz a cycle takes 500 ms, so 0.5 reads "250
// ms"; in tempo sync the text names the fraction and the tempo instead.
juce::String LfoModulator::getTimeText (float x) const
{
    if (tempoSync.load())
        return Table::getDefaultTextValue (x) + " of " + TempoSyncer::getTempoName (tempoIndex.load());

    // 0 Hz (a restored tree without "Frequency") has no period to show.
    const double ms = 1.0 / (double) frequency.load() * (double) x * 1000.0;
    return std::isfinite (ms) ? juce::String ((int) roundHalfEven (ms)) + " ms" : juce::String ("-");
}

//==============================================================================
Processor* LfoModulator::getChildProcessor (int index)
{
    return juce::isPositiveAndBelow (index, (int) numInternalChains) ? chains[(size_t) index]->getChain() : nullptr;
}

const Processor* LfoModulator::getChildProcessor (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numInternalChains) ? chains[(size_t) index]->getChain() : nullptr;
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
LfoModulator::getChainOutputQuery (int index) const
{
    if (index == Frequency)
        return new ModulatorChain::GetModulationOutput<FrequencyChain>();

    return nullptr;
}

float LfoModulator::getAttribute (int index) const
{
    switch (index)
    {
    case Frequency:
        // One attribute with two meanings: a tempo index in tempo sync, a frequency in Hz
        // otherwise. applyAttribute makes the same choice, so TempoSync has to be set before
        // Frequency.
        return tempoSync.load() ? (float) tempoIndex.load() : frequency.load();
    case FadeIn:
        return fadeInTime;
    case WaveFormType:
        return (float) currentWaveform.load();
    case Legato:
        return legato.load() ? 1.0f : 0.0f;
    case TempoSync:
        return tempoSync.load() ? 1.0f : 0.0f;
    case SmoothingTime:
        return (float) smoother.getSmoothingTime();
    case NumSteps:
        return stepData != nullptr ? (float) stepData->getNumSliders() : 0.0f;
    case LoopEnabled:
        return loopEnabled.load() ? 1.0f : 0.0f;
    case PhaseOffset:
        return (float) phaseOffset.load();
    case SyncToMasterClock:
        return syncToMasterClock.load() ? 1.0f : 0.0f;
    case IgnoreNoteOn:
        return ignoreNoteOn.load() ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

float LfoModulator::getDefaultValue (int index) const
{
    switch (index)
    {
    case Frequency:
        return tempoSync.load() ? 8.0f : 3.0f;
    case FadeIn:
        return 1000.0f;
    case WaveFormType:
        return (float) Sine;
    case Legato:
        return 1.0f;
    case TempoSync:
        return 0.0f;
    case SmoothingTime:
        return 5.0f;
    case NumSteps:
        return 16.0f;
    case LoopEnabled:
        return 1.0f;
    case PhaseOffset:
    case SyncToMasterClock:
    case IgnoreNoteOn:
        return 0.0f;
    default:
        return -1.0f;
    }
}

void LfoModulator::applyAttribute (int index, float value)
{
    switch (index)
    {
    case Frequency:
        // A negative index would read before the tempo table.
        if (tempoSync.load())
            tempoIndex.store (juce::jmax (0, modulators::truncateToInt (value)));
        else
            frequency.store (value);

        updateFrequency();
        break;
    case FadeIn:
        if (value != fadeInTime)
            setFadeInTime (value);
        break;
    case WaveFormType:
        currentWaveform.store (modulators::truncateToInt (value));
        updateWaveformTable();
        break;
    case Legato:
        legato.store (value >= 0.5f);
        break;
    case TempoSync:
        // Does not recompute the step size here; the switch is heard from the next updateFrequency
        // call, which calculateBlock makes once enough samples have passed.
        tempoSync.store (value >= 0.5f);
        break;
    case SmoothingTime:
        // Kept besides the smoother's own copy so that prepareToPlay can set it again after the
        // sample rate has changed.
        smoothingTime = value;
        smoother.setSmoothingTime ((double) value);
        break;
    case NumSteps:
        // At least one slider is kept, so 0 or a negative count cannot empty the pack.
        if (stepData != nullptr)
            stepData->setNumSliders (juce::jmax (1, modulators::truncateToInt (value)));
        break;
    case LoopEnabled:
        loopEnabled.store (value > 0.5f);
        break;
    case PhaseOffset:
        phaseOffset.store ((double) value);
        triggerWaveformUpdate();
        break;
    case SyncToMasterClock:
        syncToMasterClock.store (value > 0.5f);
        break;
    case IgnoreNoteOn:
    {
        // Only the change from off to on restarts the phase. From then on note-ons leave the
        // oscillator alone and it runs freely from the phase offset.
        const bool wasOn = ignoreNoteOn.exchange (value > 0.5f);

        if (!wasOn && ignoreNoteOn.load())
            resetPhase();

        break;
    }
    default:
        break;
    }
}

void LfoModulator::setBypassed (bool shouldBeBypassed, juce::NotificationType n)
{
    // Forgets the keys held before the switch; otherwise a stale count would make the next legato
    // note look like a continued phrase and skip its restart.
    heldKeyCount = 0;
    TimeVariantModulator::setBypassed (shouldBeBypassed, n);
}

//==============================================================================
float LfoModulator::getQuarterLength() const noexcept
{
    return quarterLengthOf (tempoIndex.load());
}

void LfoModulator::updateFrequency()
{
    float f;

    if (tempoSync.load())
    {
        auto* host = Processor::getModuleHost();
        double bpm = host != nullptr ? host->getBpm() : 0.0;

        // Written as a negation so that NaN also falls back to 120, as do zero and negative
        // tempos.
        if (!(bpm > 0.0))
            bpm = 120.0;

        // Seconds per quarter times the cycle length in quarters, inverted. At 120 bpm and a
        // length of 0.5 quarters a cycle lasts 0.25 s, which gives 4 Hz.
        f = 1.0f / ((60.0f / (float) bpm) * getQuarterLength());
    }
    else
        f = frequency.load();

    const double rate = Processor::getSampleRate();

    // Unprepared: no rate to step at.
    angleDelta = rate > 0.0 ? (double) f * (double) frequencyModulationValue / rate * (double) tableSize : 0.0;
}

void LfoModulator::setFadeInTime (float t)
{
    fadeInTime = t;

    // Coefficient 0 and base 1 bring the fade-in to 1 on the first sample and avoid the division
    // by a zero length below.
    if (t == 0.0f)
    {
        fadeInCoefficient = 0.0f;
        fadeInBase = 1.0f;
        return;
    }

    const float r = fadeInTargetRatio;
    // The fade-in length in samples, 48000 for 1000 ms at 48000 Hz. The lower bound keeps the
    // division valid when the rate is not set yet.
    const float n = juce::jmax (0.000001f, (float) Processor::getSampleRate() * 0.001f * t);
    // The fade-in heads for 1 + r and not for 1, because a one-pole curve only approaches its
    // goal. After n samples the coefficient has decayed to r / (1 + r), which puts the value at
    // exactly 1; calculateNewValue clamps it there.
    fadeInCoefficient = std::exp (-std::log ((1.0f + r) / r) / n);
    fadeInBase = (1.0f - fadeInCoefficient) * (1.0f + r);
}

void LfoModulator::updateWaveformTable()
{
    const auto& t = getSharedTables();

    switch (currentWaveform.load())
    {
    case Triangle:
        currentTable.store (t.triangle.data());
        break;
    case Saw:
        currentTable.store (t.saw.data());
        break;
    case Square:
        currentTable.store (t.square.data());
        break;
    case Random:
        // Random reads no table. Readers of currentTable must therefore expect null and fall back
        // to the sine.
        currentTable.store (nullptr);
        break;
    case Custom:
        // Points into the linked table's own data, so this function has to run again when another
        // table is linked.
        currentTable.store (customTable != nullptr ? customTable->getLookupReadPointer() : t.sine.data());
        break;
    default:
        // Also reached by Steps, which takes its values from the slider pack and not from this
        // pointer.
        currentTable.store (t.sine.data());
        break;
    }

    triggerWaveformUpdate();
}

void LfoModulator::resetPhase()
{
    // -1 marks that no end value has been captured yet. Playback without looping stores the value
    // it holds here once, and later edits are not heard until the next reset.
    lastValue = -1.0f;
    // An offset of 0.25 starts at entry 128 of 512.
    uptime = phaseOffset.load() * (double) tableSize;
    lastCycleIndex = 0;

    if (currentWaveform.load() == Steps)
    {
        currentStepIndex = 0;

        std::array<float, 1> first{};

        // The first step has to be loaded here: with lastCycleIndex at 0, calculateStepValue sees
        // no new cycle and returns currentStepValue as it is. If the pack is busy or empty, the
        // old value stays.
        if (stepData != nullptr && stepData->getValuesWithoutWaiting (first.data(), 1) == 1)
            currentStepValue = 1.0f - first[0];

        if (stepData != nullptr)
            stepData->setHighlightedIndex (0);
    }

    fadeInValue = 0.0f;
}

void LfoModulator::syncToMusicalPosition (double ppq)
{
    if (!syncToMasterClock.load() || !tempoSync.load())
        return;

    const double q = (double) getQuarterLength();
    // Maps the song position to a place in the cycle: with a cycle of one quarter, position 2.25
    // leaves 0.25, which is entry 128 of 512.
    uptime = roundHalfEven (std::fmod (ppq, q) / q * (double) tableSize);
}

void LfoModulator::tempoChanged (double)
{
    updateFrequency();
}

void LfoModulator::transportChanged (bool isPlaying, double ppqPosition)
{
    if (isPlaying)
        syncToMusicalPosition (ppqPosition);
}

void LfoModulator::transportJumped (double ppqPosition)
{
    syncToMusicalPosition (ppqPosition);
}

void LfoModulator::prepareToPlay (double sampleRate, int blockSize)
{
    // The base class goes first because setFadeInTime and updateFrequency read the processor's
    // sample rate.
    TimeVariantModulator::prepareToPlay (sampleRate, blockSize);

    if (sampleRate == -1.0)
        return;

    for (auto& c : chains)
        c->prepareToPlay (sampleRate, blockSize);

    setFadeInTime (fadeInTime);
    updateFrequency();
    smoother.setSampleRate (sampleRate);
    smoother.setSmoothingTime ((double) smoothingTime);
    displayUpdateLimit.store (10);
    displayUpdateCounter.store (0);
    randomGenerator.setSeedRandomly();
}

//==============================================================================
float LfoModulator::getNeutralRawValue() const noexcept
{
    const int mode = getMode();
    const bool centred =
        isBipolar() && (mode == PitchMode || mode == PanMode || mode == OffsetMode || mode == GlobalMode);
    return centred ? 0.5f : 0.0f;
}

// Gives the inverted slider value of the step that belongs to the cycle. One step lasts a whole
// cycle, so the pack is read only when the cycle changes.
float LfoModulator::calculateStepValue (juce::int64 cycle, juce::int64 previousCycle) noexcept
{
    if (cycle == previousCycle)
        return currentStepValue;

    // Read without waiting; while an editor holds the pack the current step goes on.
    std::array<float, SliderPackData::maxNumSliders> values;
    const int n = stepData != nullptr ? stepData->getValuesWithoutWaiting (values.data(), (int) values.size()) : 0;

    if (n < 0)
        return currentStepValue;

    // A linked pack without sliders has no step to play.
    if (n == 0)
        return getNeutralRawValue();

    // Without looping, the last step is held once it has played. Its value is captured the first
    // time and stays in lastValue until resetPhase clears it.
    if (!loopEnabled.load() && currentStepIndex + 1 == n)
    {
        if (lastValue == -1.0f)
            lastValue = 1.0f - values[(size_t) (n - 1)];

        currentStepValue = lastValue;
        return lastValue;
    }

    // The remainder keeps the sign: a position below 0 reads the pack's default value.
    currentStepIndex = (int) (cycle % n);
    const float slider = juce::isPositiveAndBelow (currentStepIndex, n) ? values[(size_t) currentStepIndex]
                                                                        : stepData->getDefaultValue();
    const float v = 1.0f - slider;
    // The first sample of a step is the mean of the old and new values, which softens the jump:
    // from 0.2 to 0.8 it gives 0.5 once, then 0.8.
    const float d = 0.5f * v + 0.5f * currentStepValue;
    currentStepValue = v;

    // Step editors show the step that plays.
    stepData->setHighlightedIndex (currentStepIndex);
    return d;
}

float LfoModulator::calculateNewValue()
{
    const double p = uptime;
    // Looks one step ahead, so random values and steps change on the sample whose advance crosses
    // the cycle's end. floor keeps the count consistent below 0, where a cast would merge two
    // cycles into cycle 0.
    const auto cycle = (juce::int64) std::floor ((p + angleDelta) / (double) tableSize);
    const auto previousCycle = lastCycleIndex;
    lastCycleIndex = cycle;

    const int waveform = currentWaveform.load();
    float d;

    if (waveform == Random)
    {
        if (cycle != previousCycle)
            currentRandomValue = randomGenerator.nextFloat();

        d = currentRandomValue;
    }
    else if (waveform == Steps)
    {
        d = calculateStepValue (cycle, previousCycle);
    }
    else if (waveform == Custom && !loopEnabled.load() && p > (double) (tableSize - 1))
    {
        // Beyond the last entry interpolation would wrap to the start, so the end value is held.
        // Here lastValue is the table entry as stored and is inverted below, whereas
        // calculateStepValue stores it already inverted.
        if (lastValue == -1.0f)
            lastValue = currentTable.load()[tableSize - 1];

        d = 1.0f - lastValue;
    }
    else
    {
        const float* t = currentTable.load();

        // applyAttribute stores the waveform before it swaps the table, so on leaving Random the
        // pointer can still be null for a moment.
        if (t == nullptr)
            t = getSharedTables().sine.data();

        // Truncated towards 0: below 0 the fraction is negative and the value extrapolated.
        const auto i = (juce::int64) p;
        const float frac = (float) p - (float) i;
        // Linear interpolation: position 100.25 takes 0.75 of entry 100 and 0.25 of entry 101, and
        // the mask lets the last entry blend into the first.
        const float a = t[(size_t) (i & tableMask)];
        const float b = t[(size_t) ((i + 1) & tableMask)];
        d = 1.0f - ((1.0f - frac) * a + frac * b);
    }

    float g;

    if (fadeInTime == 0.0f && fadeInValue >= 1.0f)
        g = 1.0f;
    else
        g = fadeInValue * fadeInCoefficient + fadeInBase;

    // The curve aims above 1, so the clamp ends the fade-in and then holds it at full level.
    g = juce::jlimit (0.0f, 1.0f, g);
    fadeInValue = g;

    const float h = g * d;
    const bool bipolar = isBipolar();
    float out;

    // While g is 0 the output rests at the mode's neutral value: 1 for gain and unipolar global,
    // 0.5 for the bipolar modes, 0 for the other unipolar ones. As g grows, the waveform opens up
    // from there.
    switch (getMode())
    {
    case GainMode:
        out = 1.0f - h;
        break;
    case PitchMode:
    case PanMode:
    case OffsetMode:
        out = bipolar ? (1.0f - g) * 0.5f + h : h;
        break;
    case GlobalMode:
        out = bipolar ? (1.0f - g) * 0.5f + h : 1.0f - h;
        break;
    default:
        out = d;
        break;
    }

    out = smoother.smooth (out);
    uptime += angleDelta;
    return out;
}

void LfoModulator::calculateBlock (int startSample, int numSamples)
{
    float* values = getCalculatedValues();

    for (int i = startSample; i < startSample + numSamples; ++i)
        values[i] = calculateNewValue();

    // The position is posted once in displayUpdateLimit blocks, not for each one, to keep the
    // message traffic low.
    if (displayUpdateCounter.fetch_add (1) + 1 >= displayUpdateLimit.load())
    {
        displayUpdateCounter.store (0);

        if (currentWaveform.load() == Custom && customTable != nullptr)
        {
            // A custom waveform that does not loop stays at its end, so the marker is put at 1 and
            // does not wrap back to the start.
            const bool held = !loopEnabled.load() && uptime >= (double) tableSize;
            const float position =
                held ? 1.0f : (float) ((juce::int64) uptime & (juce::int64) tableMask) / (float) tableSize;
            customTable->getUpdater().postComplexDataEvent (ComplexDataUIUpdaterBase::EventType::DisplayPosition,
                                                            position, juce::sendNotificationAsync);
        }
    }

    for (auto& c : chains)
    {
        // The chains are rendered after the oscillator, so a new frequency modulation value takes
        // effect from the next block. The oscillator is monophonic, so voice 0 is the only chain
        // voice used.
        c->calculateMonophonicValues (startSample, numSamples);
        c->calculateVoiceValues (0, startSample, numSamples);
    }

    frequencyUpdateCounter += numSamples;

    if (frequencyUpdateCounter >= frequencyUpdateInterval)
    {
        // The remainder is carried over, so the updates keep their average spacing when block
        // sizes do not divide the interval.
        frequencyUpdateCounter %= frequencyUpdateInterval;
        frequencyModulationValue = chains[FrequencyChain]->getValueAt (startSample);
        updateFrequency();
    }

    auto& intensity = *chains[IntensityChain];
    const float* m = intensity.getReadPointer (startSample);
    const float constant = intensity.getConstantValue();
    const int mode = getMode();
    const bool bipolar = isBipolar();

    for (int i = 0; i < numSamples; ++i)
    {
        // A null pointer means that the chain has no per-sample values and its constant applies to
        // the whole block.
        const float mi = m != nullptr ? m[i] : constant;
        float& x = values[startSample + i];

        // Intensity blends towards the mode's neutral value: 0.5 for bipolar, 1 for gain and
        // unipolar global, 0 for the rest. An intensity of 0.5 turns a bipolar 1.0 into 0.75; 0.25
        // turns a gain value of 0 into 0.75.
        if ((mode == PitchMode || mode == PanMode || mode == GlobalMode || mode == OffsetMode) && bipolar)
            x = mi * x + (1.0f - mi) * 0.5f;
        else if (mode == GlobalMode)
            x = mi * x + (1.0f - mi);
        else if (mode == PitchMode || mode == PanMode || mode == OffsetMode)
            x = mi * x;
        else
            x = mi * x + (1.0f - mi);
    }
}

void LfoModulator::handleVezuEvent (const VezuEvent& e)
{
    for (auto& c : chains)
        c->handleVezuEvent (e);

    if (e.isAllNotesOff())
        heldKeyCount = 0;

    if (e.isNoteOn())
    {
        // With legato only the first key of a phrase restarts the oscillator, so the count is
        // raised after this check and the first note still sees 0.
        if (!((legato.load() && heldKeyCount != 0) || ignoreNoteOn.load()))
        {
            resetPhase();

            for (auto& c : chains)
                c->startVoice (0);

            // Taken at once, after the chains have started, so the note begins at its own rate and
            // does not wait for the next interval in calculateBlock.
            frequencyModulationValue = chains[FrequencyChain]->getConstantValue();
            updateFrequency();
        }

        ++heldKeyCount;
    }
    else if (e.isNoteOff())
    {
        // Clamped because note-offs can arrive for keys that are no longer counted, for example
        // after a bypass change or an all-notes-off.
        heldKeyCount = juce::jmax (0, heldKeyCount - 1);

        // In legato the chains keep sounding until the last key is released.
        if (legato.load() && heldKeyCount > 0)
            return;

        chains[IntensityChain]->stopVoice (0);
        chains[FrequencyChain]->stopVoice (0);
    }
}

//==============================================================================
void LfoModulator::getWaveformTableValues (int, const float*& data, int& numValues, float& normalisation)
{
    numValues = tableSize;
    normalisation = 1.0f;

    const int waveform = currentWaveform.load();

    if (waveform == Random)
    {
        data = getSharedTables().randomDisplay.data();
        setWaveformInterpolation (false);
        return;
    }

    if (waveform == Steps)
    {
        setWaveformInterpolation (false);
        const int n = stepData != nullptr ? stepData->getNumSliders() : 0;

        // A linked pack without sliders shows nothing.
        if (n <= 0)
        {
            data = nullptr;
            numValues = 0;
            return;
        }

        if (stepDisplayBuffer == nullptr)
            stepDisplayBuffer = std::make_unique<std::array<float, tableSize>>();

        auto& buffer = *stepDisplayBuffer;

        for (int i = 0; i < tableSize; ++i)
        {
            // Spreads the sliders evenly over the display: with 16 sliders and 512 entries each
            // fills 32, so entry 40 shows slider 1.
            const int index = juce::jlimit (0, n - 1, (int) std::floor ((double) i / (double) tableSize * n));
            buffer[(size_t) i] = stepData->getValue (index);
        }

        data = buffer.data();
        return;
    }

    setWaveformInterpolation (true);
    const float* t = currentTable.load();

    if (t == nullptr)
        t = getSharedTables().sine.data();

    const double offset = phaseOffset.load();

    if (offset == 0.0)
    {
        data = t;
        return;
    }

    // The offset is limited before the cast, as converting a double outside the integer range is
    // undefined. 0.25 shifts the picture by 128 of 512 entries; negative offsets show as 0, and 1
    // or more as the last entry.
    const int e =
        juce::jlimit (0, tableSize - 1, (int) roundHalfEven (juce::jlimit (-1.0e6, 1.0e6, offset) * tableSize));

    for (int i = 0; i < tableSize; ++i)
        phaseDisplayBuffer[(size_t) i] = t[(size_t) ((i + e) & tableMask)];

    data = phaseDisplayBuffer.data();
}

//==============================================================================
juce::ValueTree LfoModulator::exportAsValueTree() const
{
    auto v = TimeVariantModulator::exportAsValueTree();

    // Frequency is stored with the meaning it has at this moment, Hz or tempo index, which is why
    // TempoSync is stored with it. NumSteps is not in the list; the pack's content goes into
    // StepData.
    writeAttributes (*this, v,
                     { { Frequency, frequencyId },
                       { FadeIn, fadeInId },
                       { WaveFormType, waveformTypePropertyId },
                       { Legato, legatoId },
                       { TempoSync, tempoSyncId },
                       { SmoothingTime, smoothingTimeId },
                       { LoopEnabled, lfoModulatorLoopEnabledId },
                       { PhaseOffset, phaseOffsetId },
                       { SyncToMasterClock, syncToMasterClockId },
                       { IgnoreNoteOn, ignoreNoteOnId } });
    v.setProperty (customWaveformId, customTable != nullptr ? customTable->toBase64String() : juce::String(), nullptr);
    v.setProperty (stepDataId, stepData != nullptr ? stepData->toBase64String() : juce::String(), nullptr);
    return v;
}

void LfoModulator::restoreFromValueTree (const juce::ValueTree& v)
{
    TimeVariantModulator::restoreFromValueTree (v);

    // Has to come first: it decides whether the stored Frequency is taken as Hz or as a tempo
    // index. With the wrong switch a saved index of 8 would become 8 Hz.
    applyAttribute (TempoSync, lfoModulatorReadProperty (v, tempoSyncId));
    applyAttribute (Frequency, lfoModulatorReadProperty (v, frequencyId));
    applyAttribute (FadeIn, lfoModulatorReadProperty (v, fadeInId));
    applyAttribute (WaveFormType, lfoModulatorReadProperty (v, waveformTypePropertyId));
    applyAttribute (Legato, lfoModulatorReadProperty (v, legatoId));

    // These three fall back to their defaults when the tree lacks them, while the properties read
    // above fall back to 0. PhaseOffset precedes IgnoreNoteOn because switching the latter on
    // resets the phase to the offset.
    for (auto index : { PhaseOffset, SyncToMasterClock, IgnoreNoteOn })
        applyAttribute (index,
                        lfoModulatorReadProperty (v, getIdentifierForParameterIndex (index), getDefaultValue (index)));

    applyAttribute (SmoothingTime, lfoModulatorReadProperty (v, smoothingTimeId));

    // A tree without this property leaves the loop switch as it is; reading it as 0 would turn
    // looping off.
    if (v.hasProperty (lfoModulatorLoopEnabledId))
        setAttribute (LoopEnabled, lfoModulatorReadProperty (v, lfoModulatorLoopEnabledId), juce::dontSendNotification);

    if (customTable != nullptr)
        customTable->fromBase64String (v.getProperty (customWaveformId, juce::String()).toString());

    if (stepData != nullptr)
        stepData->fromBase64String (v.getProperty (stepDataId, juce::String()).toString());
}

} // namespace vezu
