/*
 * Connects five attributes and four modulation chains to a GainCore, which holds the settings and
 * processes the audio. For each range, processEffectRange collects one value per chain and gives
 * them to the core, which combines them with the stored settings. The same chain values are also
 * turned into display text, by functions the constructor installs on each chain. Chain indexes and
 * attribute indexes are separate enums, and getChainOutputQuery translates from the second to the
 * first.
 */
#include "modules/effects/GainEffect.h"

#include "modules/effects/EffectAttributeState.h"
#include "processors/modulators/ModulationQueries.h"
#include "runtime/math/BalanceHelpers.h"

#include <cmath>

namespace vezu
{

GainEffect::GainEffect (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    // The pan chain adds its modulators' values; it is only read while it holds any.
    addModulationChain ("Gain Modulation", Modulation::GainMode);
    // The order of these calls fixes the chain indexes by which chainValue, getChainValueText and
    // the loop below address the chains.
    addModulationChain ("Delay Modulation", Modulation::GainMode);
    addModulationChain ("Width Modulation", Modulation::GainMode);
    addModulationChain ("Pan Modulation", Modulation::PanMode);

    parameterNames.add ("Gain");
    parameterNames.add ("Delay");
    parameterNames.add ("Width");
    parameterNames.add ("Balance");
    parameterNames.add ("InvertPolarity");

    editorStateIdentifiers.add ("GainChainShown");
    editorStateIdentifiers.add ("DelayChainShown");
    editorStateIdentifiers.add ("WidthChainShown");
    editorStateIdentifiers.add ("BalanceChainShown");

    // Comes after the last chain is added and before the loop below fetches the chains by index.
    completeModulationChains();

    for (int i = 0; i < numInternalChains; ++i)
    {
        // The function may be kept by others after the module is gone, so it holds a weak
        // reference instead of a plain this. Once the module is deleted it still answers, with a
        // bare percentage: 0.5 becomes "50%".
        textFunctions[(size_t) i] = [self = juce::WeakReference<Processor> (this), i] (float v) -> juce::String
        {
            if (auto* g = dynamic_cast<GainEffect*> (self.get()))
                return g->getChainValueText (i, v);

            return juce::String (juce::roundToInt (v * 100.0f)) + "%";
        };

        // The chain shows what its value means for the parameter it modulates.
        getModulationChain (i)->getModulatorHandler().setTableValueConverter (textFunctions[(size_t) i]);
    }
}

GainEffect::~GainEffect() = default;

juce::String GainEffect::getDescription() const
{
    return "A utility effect that allows smooth gain changes, static delays and panning.";
}

float GainEffect::getAttribute (int index) const
{
    switch (index)
    {
    case Gain:
        return core.getGainDecibels();
    case Delay:
        return core.getDelayMilliseconds();
    case Width:
        return core.getWidthPercent();
    case Balance:
        return core.getBalance();
    case InvertPolarity:
        return core.isPolarityInverted() ? 1.0f : 0.0f;
    default:
        return 1.0f;
    }
}

// Neutral settings for a restore: 0 dB, no delay, centred, normal polarity and a width of 100
// percent. Width is the one that cannot be 0, which would fold the signal to mono.
float GainEffect::getRestoreFallback (int index) const
{
    switch (index)
    {
    case Gain:
    case Delay:
    case Balance:
    case InvertPolarity:
        return 0.0f;
    case Width:
        return 100.0f;
    default:
        return 1.0f;
    }
}

std::optional<juce::Range<double>> GainEffect::getAttributeRange (int index) const
{
    switch (index)
    {
    case Gain:
        return juce::Range<double> (-100.0, 36.0);
    case Delay:
        return juce::Range<double> (0.0, 500.0);
    case Width:
        return juce::Range<double> (0.0, 200.0);
    case Balance:
        return juce::Range<double> (-100.0, 100.0);
    case InvertPolarity:
        return juce::Range<double> (0.0, 1.0);
    default:
        return std::nullopt;
    }
}

// Any value other than 0 inverts the polarity, so 0.2 already switches it on.
void GainEffect::applyAttribute (int index, float value)
{
    switch (index)
    {
    case Gain:
        core.setGainDecibels (value);
        break;
    case Delay:
        core.setDelayMilliseconds (value);
        break;
    case Width:
        core.setWidthPercent (value);
        break;
    case Balance:
        core.setBalance (value);
        break;
    case InvertPolarity:
        core.setInvertPolarity (value != 0.0f);
        break;
    default:
        break;
    }
}

void GainEffect::prepareToPlay (double sampleRate, int blockSize)
{
    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);

    if (sampleRate > 0.0 && blockSize > 0)
        core.prepare (sampleRate, blockSize);

    // Runs even when the rate or block size was refused above, and after the core is prepared, so
    // playback starts without leftover audio.
    clearAudioState();
}

void GainEffect::clearAudioState() noexcept
{
    core.clearState();
}

// Only the value at index 0 is read, so a chain contributes one value for the whole range. The
// neutral 1 also covers a chain that has no buffer.
float GainEffect::chainValue (int index) const noexcept
{
    // A chain without modulators is neutral: its mode's constant would turn the pan chain's
    // additive 0 into a centred balance.
    const auto* c = getBufferedChain (index);
    return (c != nullptr && c->getChain()->isActive()) ? c->getValueAt (0) : 1.0f;
}

void GainEffect::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    GainCore::Modulation m;
    m.gain = chainValue (GainChain);
    m.delay = chainValue (DelayChain);
    m.width = chainValue (WidthChain);
    m.balance = chainValue (BalanceChain);

    // The core never touches channel 1 of a one-channel view.
    core.process (b, startSample, numSamples, m);
    // Marks the buffer as holding audio, since JUCE may otherwise treat it as silent and skip
    // later operations on it.
    b.setNotClear();
}

juce::ValueTree GainEffect::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    EffectAttributeState::exportAttributes (*this, v, { Gain, Delay, Width, Balance, InvertPolarity });
    return v;
}

// Uses the overload with a fallback function, so missing properties take getRestoreFallback's
// values and not getDefaultValue's.
void GainEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);
    EffectAttributeState::restoreAttributes (*this, v, { Gain, Delay, Width, Balance, InvertPolarity },
                                             [this] (int i) { return getRestoreFallback (i); });
}

// An index outside the chains yields a default-constructed function, so callers should check the
// result before calling it.
GainEffect::ValueTextFunction GainEffect::getChainValueTextFunction (int chainIndex) const
{
    return juce::isPositiveAndBelow (chainIndex, (int) numInternalChains) ? textFunctions[(size_t) chainIndex]
                                                                          : ValueTextFunction();
}

juce::String GainEffect::formatBalanceText (float balance)
{
    return BalanceHelpers::getBalanceText (juce::roundToInt (balance));
}

// Shows what a chain value v makes of the current setting. Gain multiplies linearly before
// converting to decibels: 0 dB with v = 0.5 reads "-6.0 dB". Delay and balance scale directly, so
// 200 ms with v = 0.25 reads "50 ms".
juce::String GainEffect::getChainValueText (int chainIndex, float v) const
{
    switch (chainIndex)
    {
    case GainChain:
    {
        const float product = v * core.getLinearGain();
        // The logarithm is taken only of a positive product; zero and anything quieter than the
        // floor show as -100 dB.
        const float db = product > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (product)) : -100.0f;
        return juce::String (db, 1) + " dB";
    }
    case DelayChain:
        return juce::String (juce::roundToInt (core.getDelayMilliseconds() * v)) + " ms";
    case WidthChain:
        // The chain scales the distance from 100 percent, not the width itself: 150 percent with v
        // = 0.5 gives (0.5 * 0.5 + 1) * 100 = 125, and v = 0 gives the unchanged 100.
        return juce::String (juce::roundToInt (((core.getWidthPercent() / 100.0f - 1.0f) * v + 1.0f) * 100.0f)) + "%";
    case BalanceChain:
        return formatBalanceText (core.getBalance() * v);
    default:
        return {};
    }
}

// Takes an attribute index, not a chain index. The chain is a template argument and must be known
// at compile time, hence one case each. InvertPolarity has no chain and gets null, like any
// unknown index.
juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction> GainEffect::getChainOutputQuery (int index) const
{
    switch (index)
    {
    case Gain:
        return new ModulatorChain::GetModulationOutput<GainChain>();
    case Delay:
        return new ModulatorChain::GetModulationOutput<DelayChain>();
    case Width:
        return new ModulatorChain::GetModulationOutput<WidthChain>();
    case Balance:
        return new ModulatorChain::GetModulationOutput<BalanceChain>();
    default:
        return nullptr;
    }
}

} // namespace vezu
