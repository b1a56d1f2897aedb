// Cost per sample of each effect module at 48 kHz in 64-sample blocks, rendered the way the
// effect chain renders it (renderMasterBlock through the routing matrix), against a plain
// two-channel copy of the block as the floor. The delay, the chorus, the phaser and the shaper
// are also timed against JUCE's own on the same blocks: x_juce is how many times faster ours
// runs; the saturator is timed against a plain loop over its curve (x_loop). The polyphonic
// filter (16 voices) and the harmonic filter (16 bands) run against as many juce::IIRFilter
// sections; the polyphonic shaper renders 16 voices per block, each against JUCE's shaper and
// oversampler per voice. The effect slot hosting the gain stage is timed against that stage
// alone: x_alone is how many times longer the slot takes.

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <juce_dsp/juce_dsp.h>

#include "modules/effects/ChorusEffect.h"
#include "modules/effects/DelayEffect.h"
#include "modules/effects/DynamicsEffect.h"
#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/GainEffect.h"
#include "modules/effects/HarmonicFilter.h"
#include "modules/effects/PhaseFX.h"
#include "modules/effects/PolyFilterEffect.h"
#include "modules/effects/PolyshapeFX.h"
#include "modules/effects/RouteEffect.h"
#include "modules/effects/SaturatorEffect.h"
#include "modules/effects/ShapeFX.h"
#include "modules/effects/SlotFX.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "support/ModuleHostFixtures.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr double effectModulesSampleRate = 48000.0;
constexpr int effectModulesBlockSize = 64;

juce::AudioBuffer<float> makeBlock (int numChannels)
{
    juce::AudioBuffer<float> block (numChannels, effectModulesBlockSize);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < effectModulesBlockSize; ++i)
            block.setSample (c, i, 2.0f * static_cast<float> (std::sin (0.07 * (i + 1) * (c + 1))));
    return block;
}

void effectModulesReportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * effectModulesBlockSize);
    state.counters["per_sample"] = benchmark::Counter (
        effectModulesBlockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Configure>
void runEffect (benchmark::State& state, vezu::MasterEffectProcessor& fx, int numChannels, Configure&& configure)
{
    fx.getMatrix().setNumSourceChannels (numChannels);
    fx.getMatrix().setNumDestinationChannels (numChannels);
    configure();
    fx.prepareToPlay (effectModulesSampleRate, effectModulesBlockSize);

    const auto source = makeBlock (numChannels);
    auto block = makeBlock (numChannels);

    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        fx.renderMasterBlock (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    effectModulesReportPerSample (state);
}

/** Seconds per call of processBlock (a copy of the source in, one block processed), over at
    least a fifth of a second of wall clock. */
template <typename ProcessBlock> double secondsPerBlock (ProcessBlock&& processBlock)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long blocks = 0;

    while (Clock::now() - start < std::chrono::milliseconds (200))
    {
        for (int i = 0; i < 64; ++i)
            processBlock();
        blocks += 64;
    }

    return std::chrono::duration<double> (Clock::now() - start).count() / static_cast<double> (blocks);
}

/** Ours through renderMasterBlock under the benchmark loop, then the JUCE processor on the same
    blocks right after, so that both see the same machine load; x_juce is theirs over ours. */
template <typename Configure, typename JuceProcessor>
void runAgainstJuce (benchmark::State& state, vezu::MasterEffectProcessor& fx, Configure&& configure,
                     JuceProcessor& juceProcessor, const char* counterName = "x_juce")
{
    fx.getMatrix().setNumSourceChannels (2);
    fx.getMatrix().setNumDestinationChannels (2);
    configure();
    fx.prepareToPlay (effectModulesSampleRate, effectModulesBlockSize);

    const auto source = makeBlock (2);
    auto block = makeBlock (2);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        fx.renderMasterBlock (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                        static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
    effectModulesReportPerSample (state);

    const double theirs = secondsPerBlock (
        [&]
        {
            block.makeCopyOf (source, true);
            juceProcessor (block);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        });

    state.counters[counterName] = theirs / ours;
}

juce::dsp::ProcessSpec stereoSpec()
{
    return { effectModulesSampleRate, static_cast<juce::uint32> (effectModulesBlockSize), 2 };
}

void BM_EffectFloorCopy (benchmark::State& state)
{
    const auto source = makeBlock (2);
    auto block = makeBlock (2);

    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    effectModulesReportPerSample (state);
}
BENCHMARK (BM_EffectFloorCopy);

/** The shipped project's gain stage: a static gain, full width, centre balance. */
void BM_GainEffectStatic (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::GainEffect fx (mc.host(), "Output");
    runEffect (state, fx, 2, [&] { fx.setAttribute (vezu::GainEffect::Gain, -2.0f, juce::dontSendNotification); });
}
BENCHMARK (BM_GainEffectStatic);

/** Every stage of the gain path at work: delay, width, balance and inversion. */
void BM_GainEffectFull (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::GainEffect fx (mc.host(), "Gain");
    runEffect (state, fx, 2,
               [&]
               {
                   fx.setAttribute (vezu::GainEffect::Gain, -6.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::GainEffect::Delay, 4.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::GainEffect::Width, 60.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::GainEffect::Balance, 30.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::GainEffect::InvertPolarity, 1.0f, juce::dontSendNotification);
               });
}
BENCHMARK (BM_GainEffectFull);

/** The gain stage hosted by an effect slot, then the same stage alone on the same blocks right
    after; x_alone is the slot's time over the stage's. */
void BM_SlotFXHostingGain (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::registerEffectModuleTypes();
    vezu::SlotFX slot (mc.host(), "FX1");
    vezu::GainEffect alone (mc.host(), "Output");

    if (!slot.setEffect ("SimpleGain", true))
    {
        state.SkipWithError ("the slot did not load the gain");
        return;
    }

    for (auto* fx : { slot.getCurrentEffect(), static_cast<vezu::Processor*> (&alone) })
    {
        fx->setAttribute (vezu::GainEffect::Gain, -2.0f, juce::dontSendNotification);
        fx->prepareToPlay (effectModulesSampleRate, effectModulesBlockSize);
    }

    slot.prepareToPlay (effectModulesSampleRate, effectModulesBlockSize);

    const auto source = makeBlock (2);
    auto block = makeBlock (2);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        block.makeCopyOf (source, true);
        slot.renderMasterBlock (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    const double hosted = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                          static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
    effectModulesReportPerSample (state);

    const double stage = secondsPerBlock (
        [&]
        {
            block.makeCopyOf (source, true);
            alone.renderMasterBlock (block);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        });

    state.counters["x_alone"] = hosted / stage;
}
BENCHMARK (BM_SlotFXHostingGain);

/** Two sends on a four-channel buffer, as the cabinet path uses it. */
void BM_RouteEffectTwoSends (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::RouteEffect fx (mc.host(), "CabRout");
    runEffect (state, fx, 4,
               [&]
               {
                   fx.getMatrix().addSendConnection (0, 2);
                   fx.getMatrix().addSendConnection (1, 3);
               });
}
BENCHMARK (BM_RouteEffectTwoSends);

/** The shipped project's output limiter alone. */
void BM_DynamicsEffectLimiter (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::DynamicsEffect fx (mc.host(), "Dynamics1");
    runEffect (state, fx, 2,
               [&]
               {
                   fx.setAttribute (vezu::DynamicsEffect::LimiterEnabled, 1.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::DynamicsEffect::LimiterThreshold, -1.5f, juce::dontSendNotification);
                   fx.setAttribute (vezu::DynamicsEffect::LimiterAttack, 1.0f, juce::dontSendNotification);
                   fx.setAttribute (vezu::DynamicsEffect::LimiterRelease, 10.0f, juce::dontSendNotification);
               });
}
BENCHMARK (BM_DynamicsEffectLimiter);

/** Gate, compressor with make-up and limiter in series. */
void BM_DynamicsEffectAllStages (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::DynamicsEffect fx (mc.host(), "Dynamics");
    runEffect (state, fx, 2,
               [&]
               {
                   for (auto [index, value] : { std::pair<int, float>{ vezu::DynamicsEffect::GateEnabled, 1.0f },
                                                { vezu::DynamicsEffect::GateThreshold, -60.0f },
                                                { vezu::DynamicsEffect::CompressorEnabled, 1.0f },
                                                { vezu::DynamicsEffect::CompressorThreshold, -20.0f },
                                                { vezu::DynamicsEffect::CompressorRatio, 4.0f },
                                                { vezu::DynamicsEffect::CompressorMakeup, 1.0f },
                                                { vezu::DynamicsEffect::LimiterEnabled, 1.0f },
                                                { vezu::DynamicsEffect::LimiterThreshold, -1.5f } })
                       fx.setAttribute (index, value, juce::dontSendNotification);
               });
}
BENCHMARK (BM_DynamicsEffectAllStages);

/** 300 and 250 ms with feedback 0.3 at full dry and wet, against juce::dsp::DelayLine with the
    same feedback loop and mix (no interpolation: ours reads whole samples too). */
void BM_DelayEffect (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::DelayEffect fx (mc.host(), "Delay");

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> line (65536);
    line.prepare (stereoSpec());
    const float delays[2] = { 0.3f * (float) effectModulesSampleRate, 0.25f * (float) effectModulesSampleRate };

    auto juceDelay = [&] (juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < 2; ++c)
        {
            line.setDelay (delays[c]);
            float* x = b.getWritePointer (c);

            for (int i = 0; i < effectModulesBlockSize; ++i)
            {
                const float y = line.popSample (c);
                line.pushSample (c, x[i] + 0.3f * y);
                x[i] += y;
            }
        }
    };

    runAgainstJuce (
        state, fx, [&] { fx.setAttribute (vezu::DelayEffect::TempoSync, 0.0f, juce::dontSendNotification); },
        juceDelay);
}
BENCHMARK (BM_DelayEffect);

/** The start values (0.08 Hz over 370 samples, feedback -0.38), against juce::dsp::Chorus at a
    similar sweep. */
void BM_ChorusEffect (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::ChorusEffect fx (mc.host(), "Chorus");

    juce::dsp::Chorus<float> chorus;
    chorus.prepare (stereoSpec());
    chorus.setRate (0.08f);
    chorus.setDepth (0.5f);
    chorus.setCentreDelay (4.0f);
    chorus.setFeedback (-0.38f);
    chorus.setMix (0.47f);

    auto juceChorus = [&] (juce::AudioBuffer<float>& b)
    {
        juce::dsp::AudioBlock<float> block (b);
        chorus.process (juce::dsp::ProcessContextReplacing<float> (block));
    };

    runAgainstJuce (
        state, fx, [] {}, juceChorus);
}
BENCHMARK (BM_ChorusEffect);

/** A constant sweep position between 400 and 1600 Hz with feedback 0.7, against
    juce::dsp::Phaser (six stages too) around 1000 Hz. */
void BM_PhaseFX (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::PhaseFX fx (mc.host(), "Phaser");

    juce::dsp::Phaser<float> phaser;
    phaser.prepare (stereoSpec());
    phaser.setRate (0.5f);
    phaser.setDepth (0.5f);
    phaser.setCentreFrequency (1000.0f);
    phaser.setFeedback (0.7f);
    phaser.setMix (1.0f);

    auto jucePhaser = [&] (juce::AudioBuffer<float>& b)
    {
        juce::dsp::AudioBlock<float> block (b);
        phaser.process (juce::dsp::ProcessContextReplacing<float> (block));
    };

    runAgainstJuce (
        state, fx, [] {}, jucePhaser);
}
BENCHMARK (BM_PhaseFX);

/** Tanh at 12 dB with 4 times oversampling (and the effect's filters, limiter and gain
    compensation), against juce::dsp::WaveShaper over juce::dsp::Oversampling of the same factor
    and filter type, with the same drive before it. */
void BM_ShapeFX (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::ShapeFX fx (mc.host(), "Shaper");

    juce::dsp::Oversampling<float> oversampling (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                 false);
    oversampling.initProcessing (effectModulesBlockSize);
    juce::dsp::WaveShaper<float, float (*) (float)> shaper{ [] (float x) { return std::tanh (x); } };
    const float drive = std::pow (10.0f, 0.6f);

    auto juceShaper = [&] (juce::AudioBuffer<float>& b)
    {
        b.applyGain (drive);
        juce::dsp::AudioBlock<float> block (b);
        auto up = oversampling.processSamplesUp (block);
        shaper.process (juce::dsp::ProcessContextReplacing<float> (up));
        oversampling.processSamplesDown (block);
    };

    runAgainstJuce (
        state, fx,
        [&]
        {
            fx.setAttribute (vezu::ShapeFX::Mode, (float) vezu::shaping::TanhMode, juce::dontSendNotification);
            fx.setAttribute (vezu::ShapeFX::Gain, 12.0f, juce::dontSendNotification);
            fx.setAttribute (vezu::ShapeFX::Oversampling, 4.0f, juce::dontSendNotification);
        },
        juceShaper);
}
BENCHMARK (BM_ShapeFX);

/** Saturation 0.5 at half wet, against the same curve in a plain loop. */
void BM_SaturatorEffect (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::SaturatorEffect fx (mc.host(), "Saturator");

    auto loop = [] (juce::AudioBuffer<float>& b)
    {
        const float k = 2.0f;

        for (int c = 0; c < 2; ++c)
        {
            float* x = b.getWritePointer (c);
            for (int i = 0; i < effectModulesBlockSize; ++i)
                x[i] = (1.0f + k) * x[i] / (1.0f + k * std::abs (x[i])) * 0.5f + 0.5f * x[i];
        }
    };

    runAgainstJuce (
        state, fx,
        [&]
        {
            fx.setAttribute (vezu::SaturatorEffect::Saturation, 0.5f, juce::dontSendNotification);
            fx.setAttribute (vezu::SaturatorEffect::WetAmount, 0.5f, juce::dontSendNotification);
        },
        loop, "x_loop");
}
BENCHMARK (BM_SaturatorEffect);

/** An envelope that stays at 1: it makes the polyphonic filter filter voice by voice. */
class HeldEnvelope : public vezu::EnvelopeModulator
{
public:
    HeldEnvelope (vezu::ModuleHost* mc, int voices) : EnvelopeModulator (mc, "Held", voices, vezu::Modulation::GainMode)
    {
    }

    juce::Identifier getType() const override { return "HeldEnvelope"; }
    juce::String getDescription() const override { return "bench"; }
    float startVoice (int) override { return 1.0f; }
    void stopVoice (int) override {}
    bool isPlaying (int) const override { return true; }
    ModulatorState* createSubclassedState (int v) const override { return new ModulatorState (v); }

    void calculateBlock (int startSample, int numSamples) override
    {
        juce::FloatVectorOperations::fill (getCalculatedValues() + startSample, 1.0f, numSamples);
    }
};

/** Times ours under the benchmark loop, then the JUCE twin right after; x_juce is theirs over
    ours. */
template <typename Ours, typename Theirs>
void runPairAgainstJuce (benchmark::State& state, Ours&& ours, Theirs&& theirs)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        ours();
    const double oursSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                               static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
    effectModulesReportPerSample (state);
    state.counters["x_juce"] = secondsPerBlock (theirs) / oursSeconds;
}

/** Sixteen one-channel voices through their own biquad low pass (mode 0 at 500 Hz), against
    sixteen juce::IIRFilter low passes; per_sample is the time of one sample of all sixteen. */
void BM_PolyFilterSixteenVoices (benchmark::State& state)
{
    constexpr int numVoices = 16;
    vezu::test::RootChainHost mc{ 16 };
    vezu::PolyFilterEffect fx (mc.host(), "Filter", numVoices);
    fx.setAttribute (vezu::PolyFilterEffect::Mode, 0.0f, juce::dontSendNotification);
    fx.setAttribute (vezu::PolyFilterEffect::Frequency, 500.0f, juce::dontSendNotification);
    fx.getModulationChain (vezu::PolyFilterEffect::ResonanceChain)
        ->getHandler()
        ->add (new HeldEnvelope (mc.host(), numVoices), nullptr);
    fx.prepareToPlay (effectModulesSampleRate, effectModulesBlockSize);

    const vezu::VezuEvent noteOn (vezu::VezuEvent::Type::NoteOn, 60, 100, 1);
    fx.receiveEvent (noteOn);
    for (int v = 0; v < numVoices; ++v)
        fx.startVoice (v, noteOn);

    const auto source = makeBlock (1);
    juce::AudioBuffer<float> voice (1, effectModulesBlockSize);

    juce::IIRFilter filters[numVoices];
    for (auto& f : filters)
        f.setCoefficients (juce::IIRCoefficients::makeLowPass (effectModulesSampleRate, 500.0));

    runPairAgainstJuce (
        state,
        [&]
        {
            fx.preRenderRange (0, effectModulesBlockSize);
            for (int v = 0; v < numVoices; ++v)
            {
                voice.copyFrom (0, 0, source, 0, 0, effectModulesBlockSize);
                fx.renderVoice (v, voice, 0, effectModulesBlockSize);
                benchmark::DoNotOptimize (voice.getReadPointer (0));
            }
        },
        [&]
        {
            for (auto& f : filters)
            {
                voice.copyFrom (0, 0, source, 0, 0, effectModulesBlockSize);
                f.processSamples (voice.getWritePointer (0), effectModulesBlockSize);
                benchmark::DoNotOptimize (voice.getReadPointer (0));
            }
        });
}
BENCHMARK (BM_PolyFilterSixteenVoices);

/** Sixteen peak filters in series on a 100 Hz root (one channel), against sixteen
    juce::IIRFilter peak sections in series at the same harmonics. */
void BM_HarmonicFilterSixteenBands (benchmark::State& state)
{
    vezu::test::RootChainHost mc{ 16 };
    vezu::HarmonicMonophonicFilter fx (mc.host(), "Harmonic");
    fx.setAttribute (vezu::BaseHarmonicFilter::NumFilterBands, 5.0f, juce::dontSendNotification);
    auto* left = fx.getSliderPack (vezu::BaseHarmonicFilter::LeftPack);
    for (int i = 0; i < 16; ++i)
        left->setValue (i, (i % 2 == 0) ? 6.0f : -6.0f, juce::dontSendNotification);
    fx.setAttribute (vezu::BaseHarmonicFilter::Crossfade, 0.0f, juce::dontSendNotification);
    fx.prepareToPlay (effectModulesSampleRate, effectModulesBlockSize);

    // Note 43 is a root of 98 Hz.
    fx.startMonophonicVoice (vezu::VezuEvent (vezu::VezuEvent::Type::NoteOn, 43, 100, 1));
    const double root =
        vezu::BaseHarmonicFilter::getRootFrequency (vezu::VezuEvent (vezu::VezuEvent::Type::NoteOn, 43, 100, 1), 0);

    juce::IIRFilter sections[16];
    for (int i = 0; i < 16; ++i)
        sections[i].setCoefficients (
            juce::IIRCoefficients::makePeakFilter (effectModulesSampleRate, root * (i + 1), 12.0,
                                                   juce::Decibels::decibelsToGain ((i % 2 == 0) ? 6.0f : -6.0f)));

    const auto source = makeBlock (1);
    auto block = makeBlock (1);

    runPairAgainstJuce (
        state,
        [&]
        {
            block.copyFrom (0, 0, source, 0, 0, effectModulesBlockSize);
            fx.renderBufferRange (block, 0, effectModulesBlockSize);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        },
        [&]
        {
            block.copyFrom (0, 0, source, 0, 0, effectModulesBlockSize);
            for (auto& s : sections)
                s.processSamples (block.getWritePointer (0), effectModulesBlockSize);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        });
}
BENCHMARK (BM_HarmonicFilterSixteenBands);
/** 16 voices in "Atan" at 12 dB with 4 times oversampling each, against juce::dsp::WaveShaper
    over a juce::dsp::Oversampling of the same factor and filter type per voice, with the same
    drive and compensation around it. Per sample of one voice. */
void BM_PolyshapeFX (benchmark::State& state)
{
    constexpr int numVoices = 16;
    vezu::test::RootChainHost mc{ 16 };
    vezu::PolyshapeFX fx (mc.host(), "Polyshape", numVoices);
    fx.setAttribute (vezu::PolyshapeFX::Mode, (float) vezu::shaping::AtanMode, juce::dontSendNotification);
    fx.setAttribute (vezu::PolyshapeFX::Drive, 12.0f, juce::dontSendNotification);
    fx.setAttribute (vezu::PolyshapeFX::Oversampling, 1.0f, juce::dontSendNotification);
    fx.prepareToPlay (effectModulesSampleRate, effectModulesBlockSize);

    const vezu::VezuEvent noteOn (vezu::VezuEvent::Type::NoteOn, 60, 100, 1);
    for (int v = 0; v < numVoices; ++v)
        fx.startVoice (v, noteOn);

    const auto source = makeBlock (2);
    std::vector<juce::AudioBuffer<float>> voices ((size_t) numVoices, source);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        fx.preRenderRange (0, effectModulesBlockSize);

        for (int v = 0; v < numVoices; ++v)
        {
            auto& b = voices[(size_t) v];
            b.makeCopyOf (source, true);
            fx.renderVoice (v, b, 0, effectModulesBlockSize);
            benchmark::DoNotOptimize (b.getReadPointer (0));
        }
    }
    const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                        static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));

    state.SetItemsProcessed (state.iterations() * effectModulesBlockSize * numVoices);
    state.counters["per_voice_sample"] =
        benchmark::Counter (effectModulesBlockSize * numVoices,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

    std::vector<std::unique_ptr<juce::dsp::Oversampling<float>>> oversamplers;
    for (int v = 0; v < numVoices; ++v)
    {
        oversamplers.push_back (std::make_unique<juce::dsp::Oversampling<float>> (
            2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, false));
        oversamplers.back()->initProcessing (effectModulesBlockSize);
    }

    juce::dsp::WaveShaper<float, float (*) (float)> shaper{ [] (float x) { return std::atan (x); } };
    const float g = std::pow (10.0f, 0.6f);

    const double theirs = secondsPerBlock (
        [&]
        {
            for (int v = 0; v < numVoices; ++v)
            {
                auto& b = voices[(size_t) v];
                b.makeCopyOf (source, true);
                b.applyGain (g + 1.0f);
                juce::dsp::AudioBlock<float> block (b);
                auto up = oversamplers[(size_t) v]->processSamplesUp (block);
                shaper.process (juce::dsp::ProcessContextReplacing<float> (up));
                oversamplers[(size_t) v]->processSamplesDown (block);
                b.applyGain (1.0f / (1.0f + 0.03162f * g));
                benchmark::DoNotOptimize (b.getReadPointer (0));
            }
        });

    state.counters["x_juce"] = theirs / ours;
}
BENCHMARK (BM_PolyshapeFX);

} // namespace
