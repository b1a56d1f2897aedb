/*
 * Pans each voice by its modulation chain and sets the stereo width of the rendered buffer by
 * mid/side. Both attributes are kept as scaled atomics: applyAttribute writes them, while
 * applyEffect and renderBufferRange read them during rendering. applyEffect multiplies the
 * attribute "Pan" by the chain's value and turns the product into two gains. Width comes last,
 * once the base class has rendered the range, so it acts on the result and not on single voices.
 */
#include "modules/effects/StereoEffect.h"

#include "modules/effects/EffectAttributeState.h"
#include "modules/effects/GainEffect.h"
#include "processors/modulators/ModulationQueries.h"

#include <cmath>

namespace vezu
{

StereoEffect::StereoEffect (ModuleHost* mc, const juce::String& id, int numVoices)
    : VoiceEffectProcessor (mc, id, numVoices)
{
    // The first chain added gets index 0, which both PanChain and the converter set at the end of
    // this constructor rely on.
    addModulationChain ("Pan Modulation", Modulation::PanMode);

    parameterNames.add ("Pan");
    parameterNames.add ("Width");

    editorStateIdentifiers.add ("PanChainShown");

    completeModulationChains();

    // The weak reference lets a copy of this function outlive the effect. With "Pan" at 100, a
    // chain value of 0.3 is formatted as position 30; once the effect is gone, the same value
    // reads "30%".
    textFunction = [self = juce::WeakReference<Processor> (this)] (float v) -> juce::String
    {
        if (auto* fx = dynamic_cast<StereoEffect*> (self.get()))
            return GainEffect::formatBalanceText (fx->getAttribute (Pan) * v);

        return juce::String (juce::roundToInt (v * 100.0f)) + "%";
    };

    getModulationChain (0)->getModulatorHandler().setTableValueConverter (textFunction);
}

float StereoEffect::getAttribute (int index) const
{
    switch (index)
    {
    case Pan:
        // Inverts the mapping of applyAttribute: a stored 0.75 reads back as 50.
        return pan.load() * 200.0f - 100.0f;
    case Width:
        return width.load() * 100.0f;
    default:
        return 1.0f;
    }
}

float StereoEffect::getDefaultValue (int index) const
{
    return (index == Pan || index == Width) ? 100.0f : 1.0f;
}

// Values are stored unclamped, and other indices are ignored. "Pan" 50 becomes 0.75, "Width" 150
// becomes 1.5.
void StereoEffect::applyAttribute (int index, float value)
{
    if (index == Pan)
        pan.store ((value + 100.0f) / 200.0f);
    else if (index == Width)
        width.store (value / 100.0f);
}

void StereoEffect::getPanGains (float position, float& left, float& right) noexcept
{
    if (position == 0.0f)
    {
        left = right = 1.0f;
        return;
    }

    const float q = juce::jlimit (-1.0f, 1.0f, position / 100.0f);
    // Maps -1 ... 1 to a quarter circle. Position 50 gives about 1.178 rad, so the gains are about
    // 0.54 and 1.31; their squares add up to 2 at every position.
    const float angle = (q + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
    left = std::cos (angle) * juce::MathConstants<float>::sqrt2;
    right = std::sin (angle) * juce::MathConstants<float>::sqrt2;
}

void StereoEffect::applyEffect (int /*voiceIndex*/, juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    auto* buffered = getBufferedChain (PanChain);
    const auto* chain = buffered->getChain();

    // "Pan" alone never moves a voice.
    if (chain->isBypassed() || !chain->isActive() || b.getNumChannels() < 2 || numSamples <= 0)
        return;

    const float spread = getAttribute (Pan);
    float* l = b.getWritePointer (0, startSample);
    float* r = b.getWritePointer (1, startSample);

    // Without per-sample values the chain is constant over the range, so one pair of gains serves
    // all samples.
    if (const float* values = buffered->getReadPointer (startSample))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float gl, gr;
            getPanGains (spread * values[i], gl, gr);
            l[i] *= gl;
            r[i] *= gr;
        }

        return;
    }

    float gl, gr;
    getPanGains (spread * buffered->getConstantValue(), gl, gr);
    juce::FloatVectorOperations::multiply (l, gl, numSamples);
    juce::FloatVectorOperations::multiply (r, gr, numSamples);
}

void StereoEffect::renderBufferRange (juce::AudioSampleBuffer& buffer, int startSample, int numSamples)
{
    VoiceEffectProcessor::renderBufferRange (buffer, startSample, numSamples);

    const float w = width.load (std::memory_order_relaxed);

    // A width of exactly 1 would give back the same left and right, so the loop is skipped.
    if (w == 1.0f || buffer.getNumChannels() < 2 || numSamples <= 0)
        return;

    float* l = buffer.getWritePointer (0, startSample);
    float* r = buffer.getWritePointer (1, startSample);

    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = (l[i] + r[i]) * 0.5f;
        // For left 1 and right 0, a width of 0 leaves 0.5 on both sides, and a width of 2 gives
        // 1.5 and -0.5.
        const float side = (r[i] - l[i]) * w * 0.5f;
        l[i] = mid - side;
        r[i] = mid + side;
    }
}

juce::ValueTree StereoEffect::exportAsValueTree() const
{
    auto v = VoiceEffectProcessor::exportAsValueTree();
    EffectAttributeState::exportAttributes (*this, v, { Pan, Width });
    return v;
}

void StereoEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    VoiceEffectProcessor::restoreFromValueTree (v);
    EffectAttributeState::restoreAttributes (*this, v, { Pan, Width });
}

juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
StereoEffect::getChainOutputQuery (int index) const
{
    if (index == Pan)
        return new ModulatorChain::GetModulationOutput<PanChain>();

    return nullptr;
}

} // namespace vezu
