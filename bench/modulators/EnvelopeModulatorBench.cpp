// Sixteen voices of the AHDSR and of the flexible AHDSR envelope modules, each restarted every 8
// blocks and released after 4 (so every stage runs), against a plain per-sample loop of the same
// exponential and power formulas. The counter "ratio" is the module's time over the loop's
// (below 1 is faster).

#include "modules/modulators/AhdsrEnvelope.h"
#include "modules/modulators/FlexAhdsrEnvelope.h"
#include "support/ModuleHostFixtures.h"

#include "RatioCounters.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{

using namespace vezu;
using Clock = std::chrono::steady_clock;
using vezu::bench::reportRatio;

constexpr int envelopeModulatorBlockSize = 512;
constexpr int numVoices = 16;
constexpr double envelopeModulatorSampleRate = 44100.0;

// One voice of the same shape: power attack, hold, exponential decay and release.
struct PlainVoice
{
    // Advances the voice by one sample and returns its level. Attack, decay and release share the
    // recurrence value = c * value + base, which tends to base / (1 - c). Each target lies
    // slightly past the level wanted, so the curve gets there in finite time. Stages 0 to 3 follow
    // one another here; release (4) is entered only from PlainEnvelopes::process(), and 5 is idle.
    float tick() noexcept
    {
        switch (stage)
        {
        case 0:
            // The target is 1 / (1 - 0.01), about 1.0101, so the value does cross 1 and is then
            // clamped.
            value = attackCoefficient * value + attackBase;
            if (value >= 1.0f)
            {
                value = 1.0f;
                stage = 1;
                hold = 0;
            }
            break;
        case 1:
            // The level stays at 1 for 441 samples, 10 ms at 44,100 Hz. The counter is zeroed on
            // leaving the attack, so each restart holds for the full time.
            if (++hold >= holdSamples)
                stage = 2;
            break;
        case 2:
            // Tends to sustain - ratio, here 0.4999, and counts as finished within 0.001 of the
            // sustain level; the next stage then sets the exact level.
            value = decayCoefficient * value + decayBase;
            if (std::abs (value - sustain) < 0.001f)
                stage = 3;
            break;
        case 3:
            value = sustain;
            break;
        case 4:
            // Tends to -0.0001. From a level of 1 it falls below 0.001 after about 650 samples,
            // where it is set to exact zero and the voice goes idle.
            value = releaseCoefficient * value + releaseBase;
            if (std::abs (value) < 0.001f)
            {
                value = 0.0f;
                stage = 5;
            }
            break;
        default:
            break;
        }

        return value;
    }

    // A voice begins idle at level 0 and outputs zeros until its first restart.
    int stage = 5, hold = 0, holdSamples = 441;
    float value = 0.0f, sustain = 0.5f;
    float attackCoefficient = 0.0f, attackBase = 0.0f;
    float decayCoefficient = 0.0f, decayBase = 0.0f;
    float releaseCoefficient = 0.0f, releaseBase = 0.0f;
};

struct PlainEnvelopes
{
    PlainEnvelopes()
    {
        // How far the decay and release aim past their end, as a fraction of full scale. The
        // coefficient makes a fall from 1 towards -ratio cross 0 after exactly the given time: (1
        // + ratio) * c^N - ratio = 0, with N = 13,230 samples for 300 ms.
        const float ratio = 1.0e-4f;
        auto coefficient = [ratio] (float ms)
        { return std::exp (-std::log ((ratio + 1.0f) / ratio) / ((float) envelopeModulatorSampleRate * 0.001f * ms)); };

        // The attack takes n = 882 samples (20 ms). From 0 the level after k samples is (1 - c^k)
        // / (1 - b), and c^n = b, so it reaches 1 at k = n. A smaller b bends the curve more.
        const float n = (float) envelopeModulatorSampleRate * 0.02f;
        const float b = 0.01f;
        const float c = std::pow (b, 1.0f / n);

        for (auto& v : voices)
        {
            v.attackCoefficient = c;
            v.attackBase = (c - 1.0f) / (b - 1.0f);
            v.decayCoefficient = coefficient (300.0f);
            v.decayBase = (v.sustain - ratio) * (1.0f - v.decayCoefficient);
            v.releaseCoefficient = coefficient (20.0f);
            v.releaseBase = (1.0f - v.releaseCoefficient) * -ratio;
        }
    }

    // Runs one block for all voices. The offset by voice index spreads the events: with sixteen
    // voices and a cycle of eight blocks, two voices restart and two are released in each block.
    // The caller must pass counters that rise by one and refill the output with ones in between,
    // because the voices are multiplied into it.
    void process (int counter) noexcept
    {
        for (int i = 0; i < numVoices; ++i)
        {
            auto& v = voices[(size_t) i];
            const int phase = (counter + i) % 8;

            if (phase == 0)
            {
                // The restart drops the level to 0, whatever the release had left.
                v.stage = 0;
                v.value = 0.0f;
            }
            else if (phase == 4)
                v.stage = 4;

            // Each voice multiplies into the same buffer, so it ends up as the product of the
            // sixteen envelopes.
            for (int s = 0; s < envelopeModulatorBlockSize; ++s)
                out[(size_t) s] *= v.tick();
        }
    }

    std::array<PlainVoice, numVoices> voices;
    std::vector<float> out = std::vector<float> (envelopeModulatorBlockSize, 1.0f);
};

void BM_AhdsrEnvelopeRatio (benchmark::State& state)
{
    test::BareModuleHost mc;
    AhdsrEnvelope env (mc.host(), "ahdsr", numVoices, Modulation::GainMode);
    env.setAttribute (AhdsrEnvelope::Sustain, -6.0f, juce::dontSendNotification);
    env.prepareToPlay (envelopeModulatorSampleRate, envelopeModulatorBlockSize);

    PlainEnvelopes loop;
    std::vector<float> voiceValues ((size_t) envelopeModulatorBlockSize, 1.0f),
        scratch ((size_t) envelopeModulatorBlockSize + 16);
    Clock::duration moduleTime{}, loopTime{};
    // Envelope state carries over between iterations: a voice's cycle of start, release and
    // restart spans eight of them.
    int counter = 0;

    for (auto _ : state)
    {
        const auto t0 = Clock::now();

        for (int v = 0; v < numVoices; ++v)
        {
            // The same phase rule as in PlainEnvelopes::process(), so both sides start and release
            // the same voices in the same block.
            const int phase = (counter + v) % 8;

            if (phase == 0)
                env.startVoice (v);
            else if (phase == 4)
                env.stopVoice (v);

            env.render (v, voiceValues.data(), scratch.data(), 0, envelopeModulatorBlockSize);
        }

        // Stands before the clock is read, so the work on the buffer counts within the module's
        // time.
        benchmark::DoNotOptimize (voiceValues[envelopeModulatorBlockSize - 1]);
        const auto t1 = Clock::now();
        loop.process (counter);
        benchmark::DoNotOptimize (loop.out[envelopeModulatorBlockSize - 1]);
        const auto t2 = Clock::now();

        moduleTime += t1 - t0;
        loopTime += t2 - t1;
        ++counter;
        // The ones are restored after t2, so neither side is charged for it. Without this the
        // products of earlier blocks would carry over.
        std::fill (voiceValues.begin(), voiceValues.end(), 1.0f);
        std::fill (loop.out.begin(), loop.out.end(), 1.0f);
    }

    reportRatio (state, moduleTime, loopTime);
}

BENCHMARK (BM_AhdsrEnvelopeRatio)->Unit (benchmark::kMicrosecond);

// The flexible envelope's segments by hand: a curved attack and decay (powers of the position),
// a flat sustain and a curved release.
struct PlainFlexVoice
{
    // Returns one sample, moving from the level at the segment's start to its target by a power of
    // the position. In the decay from 1 to 0.5 over 4,410 samples, position 441 gives alpha 0.1, a
    // square root of 0.316 and a level of about 0.84.
    float tick() noexcept
    {
        if (stage > 4)
            return 0.0f;

        // Also computed during the sustain, whose length of 1 serves only as a divisor that is not
        // zero.
        const float alpha = juce::jmin (1.0f, position / lengths[stage]);
        const float l = stage == 2 ? 1.0f : std::pow (alpha, exponents[stage]);
        value = stage == 2 ? levels[2] : (1.0f - l) * start + l * levels[stage];

        // The sustain has no end of its own; only the caller's release leaves it. The attack's
        // 220.5 samples take 221 calls, positions 0 to 220.
        if (stage != 2 && ++position > lengths[stage])
        {
            // The next segment begins at the level actually reached, about 0.995 after an attack,
            // so there is no step between them.
            start = value;
            position = 0.0f;
            // Release jumps from 3 to 5, since index 4 would lie outside the arrays.
            stage = stage == 3 ? 5 : stage + 1;
        }

        return value;
    }

    // attack, decay, sustain, release (4 ends)
    int stage = 5;
    float position = 0.0f, value = 0.0f, start = 0.0f;
    float lengths[4] = { 0.005f * (float) envelopeModulatorSampleRate, 0.1f * (float) envelopeModulatorSampleRate, 1.0f,
                         0.3f * (float) envelopeModulatorSampleRate };
    // The level each segment ends on, indexed by stage like the lengths and exponents.
    float levels[4] = { 1.0f, 0.5f, 0.5f, 0.0f };
    float exponents[4] = { 2.0f, 0.5f, 1.0f, 0.5f };
};

void BM_FlexAhdsrEnvelopeRatio (benchmark::State& state)
{
    test::BareModuleHost mc;
    FlexAhdsrEnvelope env (mc.host(), "flex", numVoices, Modulation::GainMode);
    env.setAttribute (FlexAhdsrEnvelope::AttackCurve, 0.625f, juce::dontSendNotification);
    env.setAttribute (FlexAhdsrEnvelope::DecayCurve, 0.375f, juce::dontSendNotification);
    env.setAttribute (FlexAhdsrEnvelope::ReleaseCurve, 0.375f, juce::dontSendNotification);
    env.prepareToPlay (envelopeModulatorSampleRate, envelopeModulatorBlockSize);

    std::array<PlainFlexVoice, numVoices> plain;
    std::vector<float> plainOut ((size_t) envelopeModulatorBlockSize, 1.0f);
    std::vector<float> voiceValues ((size_t) envelopeModulatorBlockSize, 1.0f),
        scratch ((size_t) envelopeModulatorBlockSize + 16);
    Clock::duration moduleTime{}, loopTime{};
    int counter = 0;

    for (auto _ : state)
    {
        const auto t0 = Clock::now();

        for (int v = 0; v < numVoices; ++v)
        {
            const int phase = (counter + v) % 8;

            if (phase == 0)
                env.startVoice (v);
            else if (phase == 4)
                env.stopVoice (v);

            env.render (v, voiceValues.data(), scratch.data(), 0, envelopeModulatorBlockSize);
        }

        benchmark::DoNotOptimize (voiceValues[envelopeModulatorBlockSize - 1]);
        const auto t1 = Clock::now();

        for (int v = 0; v < numVoices; ++v)
        {
            auto& p = plain[(size_t) v];
            const int phase = (counter + v) % 8;

            if (phase == 0)
            {
                p.stage = 0;
                p.position = 0.0f;
                // The release lasts 13,230 samples but the restart comes 2,048 after it began, so
                // the attack sets out from the level still left instead of from 0.
                p.start = p.value;
            }
            else if (phase == 4 && p.stage < 3)
            {
                // Only voices in attack, decay or sustain get here. In the first blocks some
                // voices reach phase 4 before they ever started; they stay idle.
                p.stage = 3;
                p.position = 0.0f;
                p.start = p.value;
            }

            for (int s = 0; s < envelopeModulatorBlockSize; ++s)
                plainOut[(size_t) s] *= p.tick();
        }

        benchmark::DoNotOptimize (plainOut[envelopeModulatorBlockSize - 1]);
        const auto t2 = Clock::now();

        moduleTime += t1 - t0;
        loopTime += t2 - t1;
        ++counter;
        std::fill (voiceValues.begin(), voiceValues.end(), 1.0f);
        std::fill (plainOut.begin(), plainOut.end(), 1.0f);
    }

    // The module's time goes first, the plain loop's second.
    reportRatio (state, moduleTime, loopTime);
}

BENCHMARK (BM_FlexAhdsrEnvelopeRatio)->Unit (benchmark::kMicrosecond);

} // namespace
