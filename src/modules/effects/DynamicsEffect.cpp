/*
 * Settings written through applyAttribute go straight into a single DynamicsCore, and getAttribute
 * asks that core for them again, so this class keeps no copy that could drift from what is heard.
 * Audio takes the same short path: processEffectRange hands its range to the core, which must have
 * been prepared with a valid sample rate first. The host learns of the limiter's delay through
 * getLatencySamples, which is worked out from the core's current state on each call. Export and
 * restore share one ordered list of attributes, and a restore falls back to getDefaultValue for
 * what the tree lacks.
 */
#include "modules/effects/DynamicsEffect.h"

#include "modules/effects/EffectAttributeState.h"

namespace vezu
{

DynamicsEffect::DynamicsEffect (ModuleHost* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    // A name's position is its attribute index, so this list has to follow the Parameters enum
    // entry by entry. The read-only reduction values are named too: without "GateReduction" at 4,
    // "CompressorEnabled" would slip from 5 to 4 and every later name with it.
    for (const char* name :
         { "GateEnabled", "GateThreshold", "GateAttack", "GateRelease", "GateReduction", "CompressorEnabled",
           "CompressorThreshold", "CompressorRatio", "CompressorAttack", "CompressorRelease", "CompressorReduction",
           "CompressorMakeup", "LimiterEnabled", "LimiterThreshold", "LimiterAttack", "LimiterRelease",
           "LimiterReduction", "LimiterMakeup" })
        parameterNames.add (name);

    completeModulationChains();
}

// The module's text as users know it: DynamicsCore's stages follow that kit's gate, compressor
// and limiter.
juce::String DynamicsEffect::getDescription() const
{
    return "A general purpose dynamics processor based on chunkware's SimpleCompressor";
}

// Switches come back as exactly 1 or 0, whatever number was set: 0.7 reads back as 1. The three
// reduction indexes report what the core measures rather than a setting.
float DynamicsEffect::getAttribute (int index) const
{
    auto onOff = [] (bool b) { return b ? 1.0f : 0.0f; };

    switch (index)
    {
    case GateEnabled:
        return onOff (core.isGateEnabled());
    case GateThreshold:
        return (float) core.getGate().getThreshold();
    case GateAttack:
        return (float) core.getGate().getAttack();
    case GateRelease:
        return (float) core.getGate().getRelease();
    case GateReduction:
        return core.getGateReduction();
    case CompressorEnabled:
        return onOff (core.isCompressorEnabled());
    case CompressorThreshold:
        return (float) core.getCompressor().getThreshold();
    case CompressorRatio:
        return (float) core.getCompressor().getRatio();
    case CompressorAttack:
        return (float) core.getCompressor().getAttack();
    case CompressorRelease:
        return (float) core.getCompressor().getRelease();
    case CompressorReduction:
        return core.getCompressorReduction();
    case CompressorMakeup:
        return onOff (core.isCompressorMakeupOn());
    case LimiterEnabled:
        return onOff (core.isLimiterEnabled());
    case LimiterThreshold:
        return (float) core.getLimiter().getThreshold();
    case LimiterAttack:
        return (float) core.getLimiter().getAttack();
    case LimiterRelease:
        return (float) core.getLimiter().getRelease();
    case LimiterReduction:
        return core.getLimiterReduction();
    case LimiterMakeup:
        return onOff (core.isLimiterMakeupOn());
    default:
        return 0.0f;
    }
}

// The default branch carries real defaults as well: all switches off, and 0 dB for the compressor
// and limiter thresholds. A tree with none of these properties therefore restores a module with
// its three stages switched off.
float DynamicsEffect::getDefaultValue (int index) const
{
    switch (index)
    {
    case GateThreshold:
        return -100.0f;
    case GateAttack:
    case CompressorAttack:
    case LimiterAttack:
        return 10.0f;
    case GateRelease:
    case CompressorRelease:
    case LimiterRelease:
        return 40.0f;
    case CompressorRatio:
        return 1.0f;
    default:
        return 0.0f;
    }
}

// These ranges only describe the attributes; applyAttribute passes its value on without consulting
// them. The attack limit is the same constant getLatencySamples clamps to, so the two stay in step
// if it changes.
std::optional<juce::Range<double>> DynamicsEffect::getAttributeRange (int index) const
{
    switch (index)
    {
    case GateEnabled:
    case CompressorEnabled:
    case CompressorMakeup:
    case LimiterEnabled:
    case LimiterMakeup:
        return juce::Range<double> (0.0, 1.0);
    case GateThreshold:
    case CompressorThreshold:
    case LimiterThreshold:
        return juce::Range<double> (-100.0, 0.0);
    case GateAttack:
    case CompressorAttack:
    case LimiterAttack:
        return juce::Range<double> (0.0, DynamicsLimiter::maxLookaheadMs);
    case GateRelease:
    case CompressorRelease:
    case LimiterRelease:
        return juce::Range<double> (0.0, 1000.0);
    case CompressorRatio:
        return juce::Range<double> (1.0, 32.0);
    default:
        return std::nullopt;
    }
}

// Each settable index has one core setter. The switch test is strict, so exactly 0.5 means off,
// and so does NaN, because the comparison is then false.
void DynamicsEffect::applyAttribute (int index, float value)
{
    const bool on = value > 0.5f;

    switch (index)
    {
    case GateEnabled:
        core.setGateEnabled (on);
        break;
    case GateThreshold:
        core.setGateThreshold (value);
        break;
    case GateAttack:
        core.setGateAttack (value);
        break;
    case GateRelease:
        core.setGateRelease (value);
        break;
    case CompressorEnabled:
        core.setCompressorEnabled (on);
        break;
    case CompressorThreshold:
        core.setCompressorThreshold (value);
        break;
    case CompressorRatio:
        core.setCompressorRatio (value);
        break; // below 1 compresses nothing
    case CompressorAttack:
        core.setCompressorAttack (value);
        break;
    case CompressorRelease:
        core.setCompressorRelease (value);
        break;
    case CompressorMakeup:
        core.setCompressorMakeup (on);
        break;
    case LimiterEnabled:
        core.setLimiterEnabled (on);
        break;
    case LimiterThreshold:
        core.setLimiterThreshold (value);
        break;
    case LimiterAttack:
        core.setLimiterAttack (value);
        break;
    case LimiterRelease:
        core.setLimiterRelease (value);
        break;
    case LimiterMakeup:
        core.setLimiterMakeup (on);
        break;
    default:
        break; // the reduction values are read-only
    }
}

void DynamicsEffect::prepareToPlay (double sampleRate, int blockSize)
{
    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);

    // A rate of zero or less leaves the core as it was last prepared.
    if (sampleRate > 0.0)
        core.prepare (sampleRate);
}

// The result depends on LimiterEnabled, LimiterAttack and the sample rate, so a change to any of
// them can change the latency. With the limiter on, an attack of 10 ms at 48000 Hz gives 10 *
// 48000 * 0.001 = 480 samples; with it off, or before a rate is known, the answer is 0.
int DynamicsEffect::getLatencySamples() const
{
    const auto rate = getSampleRate();

    if (!core.isLimiterEnabled() || rate <= 0.0)
        return 0;

    // An attack stored beyond the limit must not report more delay than the longest look-ahead:
    // with that limit at 100 ms, 250 ms counts as 100 ms, or 4800 samples at 48000 Hz.
    const auto attackMs = juce::jlimit (0.0, DynamicsLimiter::maxLookaheadMs, core.getLimiter().getAttack());
    return juce::roundToInt (attackMs * rate * 0.001);
}

void DynamicsEffect::clearAudioState() noexcept
{
    core.reset();
}

void DynamicsEffect::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    // JUCE skips work such as applying gain on a buffer still flagged as clear, so the flag is
    // dropped to make the output count as audio.
    b.setNotClear();

    // The core keys a one-channel view on that channel alone and never reads channel 1.
    core.process (b, startSample, numSamples);
}

// Holds fifteen of the eighteen attributes, as the reduction values are measurements that
// applyAttribute ignores. The list order, not the order of properties in the tree, decides the
// order in which a restore applies them, so a new setting that others are computed from belongs
// before those. The list is built once, on first use.
const juce::Array<int>& DynamicsEffect::getStoredAttributes()
{
    // The make-up switches come after the thresholds and the ratio they are computed from.
    static const juce::Array<int> stored{ GateEnabled,       GateThreshold,       GateAttack,       GateRelease,
                                          CompressorEnabled, CompressorThreshold, CompressorRatio,  CompressorAttack,
                                          CompressorRelease, LimiterEnabled,      LimiterThreshold, LimiterAttack,
                                          LimiterRelease,    CompressorMakeup,    LimiterMakeup };
    return stored;
}

juce::ValueTree DynamicsEffect::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    EffectAttributeState::exportAttributes (*this, v, getStoredAttributes());
    return v;
}

// Every listed attribute is set, including those the tree lacks, so no setting from before the
// restore survives.
void DynamicsEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);
    EffectAttributeState::restoreAttributes (*this, v, getStoredAttributes());
}

} // namespace vezu
