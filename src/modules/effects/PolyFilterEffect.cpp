/*
 * Filters either each voice on its own or the summed signal once, depending on whether a
 * modulation chain holds voice modulators; updatePolyphonicState makes that choice when a chain
 * changes. In the first case applyEffect renders the voice through polyBank. In the second it only
 * refills a countdown, and renderBufferRange filters the sum through monoBank in pieces of the
 * control grid. Both paths get their chain values from readModulation. Gain, Frequency, Q and Mode
 * go to monoBank at once but to polyBank only while it is in use, so the switch has to bring that
 * bank up to date.
 */
#include "modules/effects/PolyFilterEffect.h"

#include "modules/effects/EffectAttributeState.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/synth/ModulatorSynth.h"
#include "processors/synth/ModulatorSynthVoice.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/converters/ValueToTextConverter.h"

#include <cmath>

namespace vezu
{

namespace
{
constexpr double minFrequency = 20.0;
constexpr double frequencyRange = 19980.0;

// A level of -100 dB or less is silence.
float decibelsToFactor (double dB) noexcept
{
    if (dB == 0.0)
        return 1.0f; // the common case of an unmodulated gain, without the power

    // -6 dB gives about 0.5. NaN fails the comparison and gives 0 as well.
    return dB > -100.0 ? (float) std::pow (10.0, dB * 0.05) : 0.0f;
}
} // namespace

PolyFilterEffect::PolyFilterEffect (ModuleHost* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor (mc, id, numVoices), FilterEffect (mc), polyBank (numVoices), monoBank (1)
{
    // The chains are fetched by number later on, so the order of these calls has to match the
    // chain constants.
    addModulationChain ("Frequency Modulation", Modulation::GainMode);
    addModulationChain ("Gain Modulation", Modulation::GainMode);
    addModulationChain ("Bipolar Freq Modulation", Modulation::OffsetMode);
    addModulationChain ("Q Modulation", Modulation::GainMode);

    for (auto* name : { "Gain", "Frequency", "Q", "Mode", "Quality", "BipolarIntensity" })
        parameterNames.add (name);

    for (auto* name : { "FrequencyChainShown", "GainChainShown", "BipolarFreqChainShown" })
        editorStateIdentifiers.add (name);

    completeModulationChains();

    for (int i = 0; i < numInternalChains; ++i)
    {
        auto& handler = getModulationChain (i)->getModulatorHandler();
        handler.setTableValueConverter (getChainValueTextFunction (i));

        // After the change, so that the member lists already tell what the chain holds.
        handler.addPostEventListener (this);
    }

    // Nothing has gone through applyAttribute yet, so the banks are given the stored mode here.
    polyBank.setMode (mode.load());
    monoBank.setMode (mode.load());

    // Listed in its filter data object as a data slot lists a filter node.
    displayData = getFilterData (0);
    setExternalData (diza::ExternalData (displayData.get()), 0);
}

PolyFilterEffect::~PolyFilterEffect()
{
    // The effect leaves its data object and the chains' listener lists while its members still
    // exist, so that no chain event can reach a destroyed effect.
    setExternalData (diza::ExternalData(), 0);

    for (int i = 0; i < numInternalChains; ++i)
        if (auto* c = getModulationChain (i))
            c->getModulatorHandler().removePostEventListener (this);
}

// The functions go to the chains' table converters and may be called after the effect is gone,
// hence the weak reference. It takes a non-const processor, which is why the cast is needed in a
// const method.
std::function<juce::String (float)> PolyFilterEffect::getChainValueTextFunction (int chainIndex) const
{
    const juce::WeakReference<Processor> self (const_cast<PolyFilterEffect*> (this));

    if (chainIndex == GainChain)
    {
        return [self] (float v) -> juce::String
        {
            if (auto* fx = dynamic_cast<PolyFilterEffect*> (self.get()))
                return juce::String ((v - 0.5f) * 2.0f * fx->getAttribute (Gain), 1) + " dB";

            return Table::getDefaultTextValue (v);
        };
    }

    if (chainIndex == FrequencyChain || chainIndex == BipolarFrequencyChain)
    {
        return [self] (float v) -> juce::String
        {
            // With "Frequency" at 1020 Hz a value of 0.5 reads as 520 Hz, and 0 reads as 20 Hz.
            if (auto* fx = dynamic_cast<PolyFilterEffect*> (self.get()))
                return ValueToTextConverter::frequencyToText ((fx->getAttribute (Frequency) - minFrequency) * v +
                                                              minFrequency);

            return Table::getDefaultTextValue (v);
        };
    }

    return Table::getDefaultTextValue;
}

float PolyFilterEffect::getAttribute (int index) const
{
    switch (index)
    {
    case Gain:
        return gain.load();
    case Frequency:
        return frequency.load();
    case Q:
        return q.load();
    case Mode:
        return (float) mode.load();
    case Quality:
        return (float) getQuality();
    case BipolarIntensity:
        return bipolarIntensity.load();
    default:
        return 1.0f;
    }
}

float PolyFilterEffect::getDefaultValue (int index) const
{
    switch (index)
    {
    case Gain:
    case BipolarIntensity:
        return 0.0f;
    case Frequency:
        return 20000.0f;
    case Mode:
        return 6.0f;
    case Quality:
        return 256.0f;
    default:
        return 1.0f;
    }
}

void PolyFilterEffect::applyAttribute (int index, float value)
{
    // While polyBank is idle it misses the values set here; updatePolyphonicState applies them
    // again when that bank takes over.
    const bool toPolyBank = polyphonic.load();

    switch (index)
    {
    case Gain:
    {
        gain.store (value);
        // The attribute stays in dB, while the banks take a linear factor.
        const float factor = decibelsToFactor (value);
        gainFactor.store (factor);
        monoBank.setGain (factor);

        if (toPolyBank)
            polyBank.setGain (factor);

        break;
    }
    case Frequency:
        frequency.store (value);
        monoBank.setFrequency (value);

        if (toPolyBank)
            polyBank.setFrequency (value);

        break;
    case Q:
        q.store (value);
        monoBank.setQ (value);

        if (toPolyBank)
            polyBank.setQ (value);

        break;
    case Mode:
    {
        // Far-off values stay outside the table without overflowing the conversion.
        if (!std::isfinite (value))
            return;

        // Both limits lie just outside the valid modes, so -7 becomes -1 and remains an unknown
        // mode instead of turning into the nearest real one.
        const int m = (int) juce::jlimit (-1.0f, (float) FilterBank::numModes, value);
        mode.store (m);
        monoBank.setMode (m);

        if (toPolyBank)
            polyBank.setMode (m);

        break;
    }
    case Quality:
        // Values outside 1 ... 2^30, NaN among them, change nothing. The upper limit also keeps
        // the conversion to int in range.
        if (value >= 1.0f && value <= (float) (1 << 30))
            setQuality ((int) value);

        break;
    case BipolarIntensity:
        // This one isn't passed to the banks: it reaches them as a frequency offset, through the
        // smoother in readModulation.
        bipolarIntensity.store (juce::jlimit (-1.0f, 1.0f, value));
        break;
    default:
        // An unknown index leaves here, before the change message.
        return;
    }

    if (hasFilterStatistics())
        sendOtherChangeMessage (CustomChange, juce::sendNotificationAsync);
}

void PolyFilterEffect::prepareToPlay (double sampleRate, int blockSize)
{
    VoiceEffectProcessor::prepareToPlay (sampleRate, blockSize);

    if (sampleRate <= 0.0)
        return;

    // One step per 64-sample render: 50 ms.
    bipolarSmoother.reset (juce::jmax (0, (int) std::floor (sampleRate / (double) controlGrid * 0.05)));
    // At 48 kHz there are 750 renders of 64 samples a second, so the ramp takes 37 steps, rounded
    // down from 37.5. Setting the current value along with the target keeps playback from opening
    // with a glide.
    bipolarSmoother.setCurrentAndTargetValue (bipolarIntensity.load());

    polyBank.setSampleRate (sampleRate);
    monoBank.setSampleRate (sampleRate);

    if (displayData != nullptr)
        displayData->setSampleRate (sampleRate);
}

void PolyFilterEffect::processorChanged (Chain::Handler::EventType, Processor*)
{
    updatePolyphonicState();
}

// Looks through all chains anew on every event instead of tracking what was added or removed. One
// voice modulator in one chain is enough to make the effect polyphonic.
void PolyFilterEffect::updatePolyphonicState()
{
    bool nowPolyphonic = false;

    for (int i = 0; i < numInternalChains; ++i)
        if (auto* c = getModulationChain (i); c != nullptr && c->hasVoiceModulators())
            nowPolyphonic = true;

    // The flag has to change before the calls below, because applyAttribute reads it to decide
    // whether polyBank gets the value. An unchanged state ends here, so that chain events that
    // don't switch banks leave the filters alone.
    if (polyphonic.exchange (nowPolyphonic) == nowPolyphonic)
        return;

    // The bank that sounds from now on takes the current values.
    applyAttribute (Frequency, frequency.load());
    applyAttribute (Q, q.load());
    applyAttribute (Gain, gain.load());

    // The mode needs this step for polyBank only, as monoBank follows each change of it.
    if (nowPolyphonic)
        polyBank.setMode (mode.load());
}

// A voice index of 0 or more reads the voice values at the sample, and -1 the monophonic ones, or
// the chain's base value where there are none. A bypassed or inactive chain answers with its
// neutral value in either case.
float PolyFilterEffect::readChain (int chainIndex, int voiceIndex, int sample) const noexcept
{
    auto* buffered = getBufferedChain (chainIndex);
    const auto* chain = buffered->getChain();

    if (chain->isBypassed() || !chain->isActive())
        return chain->getNeutralValue();

    if (voiceIndex >= 0)
        return buffered->getValueAt (sample);

    if (const auto* mono = buffered->getMonophonicValues (sample))
        return mono[0];

    return chain->getBaseValue();
}

// More than a read: each call moves the bipolar smoother on by one step, so an additional call
// would shorten its ramp.
PolyFilterEffect::PieceModulation PolyFilterEffect::readModulation (int voiceIndex, int sample) noexcept
{
    PieceModulation m;
    m.frequency = readChain (FrequencyChain, voiceIndex, sample);

    bipolarSmoother.setTargetValue (bipolarIntensity.load (std::memory_order_relaxed));
    const float b = bipolarSmoother.getNextValue();

    // At an intensity of 0 the bipolar chain can't move the frequency and isn't read.
    if (b != 0.0f)
        m.offset = b * readChain (BipolarFrequencyChain, voiceIndex, sample);

    m.gainChainValue = readChain (GainChain, voiceIndex, sample);
    // A chain value of 1 gives 0 dB and so leaves the set gain alone. At a "Gain" of 12 dB, 0.5
    // gives -6 dB, a factor of about 0.5, and 0 gives -12 dB, about 0.25.
    m.gain = decibelsToFactor ((m.gainChainValue - 1.0) * gain.load (std::memory_order_relaxed));
    m.q = readChain (ResonanceChain, voiceIndex, sample);
    return m;
}

// The offset is added to the normalised frequency before the chain value scales it. 20000 Hz
// normalises to 1; with an offset of -0.5 and a chain value of 1 the result is 0.5 * 19980 + 20 =
// 10010 Hz. It isn't limited here, so a large offset can lead outside 20 ... 20000 Hz.
double PolyFilterEffect::getDisplayFrequency (const PieceModulation& m) const noexcept
{
    const double f = frequency.load (std::memory_order_relaxed);
    return ((f - minFrequency) / frequencyRange + m.offset) * m.frequency * frequencyRange + minFrequency;
}

void PolyFilterEffect::applyEffect (int voiceIndex, juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    if (!polyphonic.load (std::memory_order_relaxed))
    {
        // The summed signal is filtered; a voice that renders keeps that filter running.
        monophonicCountdown = monophonicRenders;
        return;
    }

    const auto m = readModulation (voiceIndex, startSample);

    // Only the voice that getDisplayCoefficients chose writes the display values; otherwise the
    // curve would jump between the voices that sound.
    if (voiceIndex == polyBank.getDisplayVoice())
        polyBank.setDisplayValues ((float) getDisplayFrequency (m), (float) m.gain, (float) m.q);

    FilterRenderData data (b, startSample, numSamples);
    data.voiceIndex = voiceIndex;
    data.frequencyModulation = m.frequency;
    data.frequencyOffset = m.offset;
    data.gainModulation = m.gain;
    data.qModulation = m.q;
    polyBank.renderVoice (data);
    sendCoefficientUpdate();
}

void PolyFilterEffect::renderBufferRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    const bool summed = isRenderedAsMono();

    // Outside a container's chain the sum is filtered only without voice modulators and while
    // monophonicActive is set, which lasts from startVoice until the countdown has run out.
    if (!summed && (polyphonic.load (std::memory_order_relaxed) || !monophonicActive))
    {
        // Nothing to filter here: the display follows the chains all the same.
        const auto m = readModulation (-1, startSample);
        getBufferedChain (FrequencyChain)->setDisplayValue ((float) m.frequency);
        getBufferedChain (BipolarFrequencyChain)->setDisplayValue (readChain (BipolarFrequencyChain, -1, startSample));
        monoBank.setDisplayValues ((float) getDisplayFrequency (m), m.gainChainValue, (float) m.q);
        sendCoefficientUpdate();
        return;
    }

    // In a container's chain the summed signal is the voice: its values are computed as
    // voice 0, as the voice effect base does there.
    const int voice = summed ? 0 : -1;

    if (summed)
        for (int i = 0; i < numInternalChains; ++i)
            getBufferedChain (i)->calculateVoiceValues (0, startSample, numSamples);

    // The pieces keep to the grid across calls. With a grid of 64, a call of 100 samples is cut
    // into 64 and 36 and leaves gridPosition at 36; the next 100 are cut into 28, 64 and 8. The
    // modulation is read at the start of each piece and holds for all of it.
    for (int position = startSample, remaining = numSamples; remaining > 0;)
    {
        int chunk;

        if (gridPosition != 0)
        {
            chunk = juce::jmin (controlGrid - gridPosition, remaining);
            gridPosition = (gridPosition + chunk) % controlGrid;
        }
        else if (remaining >= controlGrid)
        {
            chunk = controlGrid;
        }
        else
        {
            chunk = remaining;
            gridPosition = chunk;
        }

        const auto m = readModulation (voice, position);
        monoBank.setDisplayValues ((float) getDisplayFrequency (m), (float) m.gain, (float) m.q);

        FilterRenderData data (buffer, position, chunk);
        // The bank is told -1 even where the chain values were read as voice 0.
        data.voiceIndex = -1;
        data.frequencyModulation = m.frequency;
        data.frequencyOffset = m.offset;
        data.gainModulation = m.gain;
        data.qModulation = m.q;
        monoBank.renderMono (data);
        sendCoefficientUpdate();

        position += chunk;
        remaining -= chunk;
    }

    // While the sum is filtered, applyEffect refills the countdown whenever a voice renders. It
    // therefore runs down only after the last voice has stopped, and the calls until then let the
    // filter ring out. Holding it at 0 keeps it from sinking further on later calls.
    if (--monophonicCountdown < 1)
    {
        monophonicCountdown = 0;
        monophonicActive = false;
    }
}

void PolyFilterEffect::startVoice (int voiceIndex, const VezuEvent& e)
{
    VoiceEffectProcessor::startVoice (voiceIndex, e);
    polyBank.resetVoice (voiceIndex);

    // The summed filter is cleared only if it had gone idle. While it is active it may still carry
    // other voices, and a reset would cut into their sound.
    if (!polyphonic.load (std::memory_order_relaxed) && !monophonicActive)
    {
        monoBank.reset();
        monophonicCountdown = monophonicRenders;
    }

    monophonicActive = true;
}

// Shows the last started voice while polyBank is in use and a voice sounds, and monoBank in all
// other cases. The cast is there to note the display voice in a const method; applyEffect compares
// against that voice when it decides whose values to show.
FilterDataObject::CoefficientRecord PolyFilterEffect::getDisplayCoefficients() const
{
    FilterDataObject::CoefficientRecord record;
    record.numStages = 1;

    if (polyphonic.load())
    {
        if (auto* synth = dynamic_cast<const ModulatorSynth*> (ProcessorHelpers::findParentSynth (this, true)))
        {
            auto* voice = synth->getLastStartedVoice();

            if (voice != nullptr && synth->getNumActiveVoices() > 0)
            {
                const_cast<FilterBank&> (polyBank).setDisplayVoice (voice->getVoiceIndex());
                record.coefficients = polyBank.getDisplayCoefficients();
                return record;
            }
        }
    }

    record.coefficients = monoBank.getDisplayCoefficients();
    return record;
}

juce::ValueTree PolyFilterEffect::exportAsValueTree() const
{
    auto v = VoiceEffectProcessor::exportAsValueTree();
    EffectAttributeState::exportAttributes (*this, v, { Gain, Frequency, Q, Mode, Quality, BipolarIntensity });
    return v;
}

void PolyFilterEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceEffectProcessor::restoreFromValueTree (v);
    EffectAttributeState::restoreAttributes (*this, v, { Gain, Frequency, Q, Mode, Quality, BipolarIntensity });
}

// The index is that of an attribute and the template argument that of a chain. The two are
// numbered differently, so one can't stand in for the other. Mode, Quality and BipolarIntensity
// get null, and a caller has to expect that.
juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
PolyFilterEffect::getChainOutputQuery (int index) const
{
    switch (index)
    {
    case Gain:
        return new ModulatorChain::GetModulationOutput<GainChain>();
    case Frequency:
        return new ModulatorChain::GetModulationOutput<FrequencyChain>();
    case Q:
        return new ModulatorChain::GetModulationOutput<ResonanceChain>();
    default:
        return nullptr;
    }
}

} // namespace vezu
