// Sixteen held voices of the sine and of the waveform generator (two sawtooth oscillators mixed),
// rendered through the synth with its gain envelope, effect chain and voice handling, against a
// plain per-sample loop of the same table lookup and PolyBLEP sawtooth. The counter "ratio" is
// the synth's time over the loop's (below 1 is faster).

#include "engine/KillStateHandler.h"
#include "modules/synths/SineSynth.h"
#include "modules/synths/WaveSynth.h"
#include "processors/modulators/types/SimpleEnvelope.h"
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

// HeldSynth prepares a synth and starts sixteen notes in its constructor, so that the timed blocks
// render voices that are already sounding. runRatio then alternates one synth block with one call
// of a block function and passes both totals to reportRatio. Each benchmark supplies that function
// as a lambda over its own phase arrays, which live outside it so that the oscillators continue
// from block to block. The loops use the same notes, 40 to 55, as the synth.
constexpr int soundGeneratorBlockSize = 512;
constexpr int soundGeneratorNumVoices = 16;
constexpr double soundGeneratorSampleRate = 44100.0;

// Equal temperament around note 69 at 440 Hz, halving every 12 notes down: 57 gives 220 Hz and the
// lowest note used here, 40, about 82.4 Hz.
double noteFrequency (int note)
{
    return 440.0 * std::pow (2.0, (double) (note - 69) / 12.0);
}

/** The synth with sixteen notes held (a gain envelope that opens at once). */
template <typename SynthType> struct HeldSynth
{
    HeldSynth()
    {
        registerAudioRoadModuleTypes();
        synth.setGain (1.0f);
        synth.addDefaultGainEnvelope();
        // Child 0 is the envelope just added; an attack of 0 removes the fade-in.
        synth.getGainChain()->getChildProcessor (0)->setAttribute (SimpleEnvelope::Attack, 0.0f,
                                                                   juce::dontSendNotification);
        synth.prepareToPlay (soundGeneratorSampleRate, soundGeneratorBlockSize);
        mc.getKillStateHandler().tick();

        VezuEventList events;

        for (int i = 0; i < soundGeneratorNumVoices; ++i)
        {
            VezuEvent e (VezuEvent::Type::NoteOn, (uint8_t) (40 + i), 100, 1);
            // Ids 1 to 16, one for each note, so that no two held notes share one.
            e.setEventId ((uint16_t) (i + 1));
            events.addEvent (e);
        }

        // Delivers the note-ons in an untimed first block. No note-offs follow, and the timed
        // blocks pass an empty list.
        render (events);
    }

    void render (VezuEventList& events)
    {
        out.clear();
        synth.renderNextBlock (out, events);
    }

    test::BareModuleHost mc;
    SynthType synth{ mc.host(), "synth", soundGeneratorNumVoices };
    juce::AudioSampleBuffer out{ 2, soundGeneratorBlockSize };
};

// The block function must return a value that depends on its output, because only that return
// value is kept from being optimised away.
template <typename SynthType, typename PlainBlock>
void runRatio (benchmark::State& state, HeldSynth<SynthType>& held, PlainBlock&& plainBlock)
{
    VezuEventList none;
    Clock::duration synthTime{}, loopTime{};

    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        held.render (none);
        benchmark::DoNotOptimize (held.out.getSample (0, soundGeneratorBlockSize - 1));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize (plainBlock());
        const auto t2 = Clock::now();

        synthTime += t1 - t0;
        loopTime += t2 - t1;
    }

    reportRatio (state, synthTime, loopTime, "synth");
}

void BM_SineSynthRatio (benchmark::State& state)
{
    HeldSynth<SineSynth> held;

    // The same lookup by hand: a linear interpolation into the 2048-point table per voice.
    SharedSineTable table;
    std::array<double, soundGeneratorNumVoices> position{}, delta{};

    // Steps in table points per sample: note 40 at 82.4 Hz moves about 3.83 points through the
    // 2048-point table.
    for (int i = 0; i < soundGeneratorNumVoices; ++i)
        delta[(size_t) i] = noteFrequency (40 + i) / soundGeneratorSampleRate * (double) SharedSineTable::size;

    std::vector<float> left ((size_t) soundGeneratorBlockSize), right ((size_t) soundGeneratorBlockSize);

    runRatio (state, held,
              [&]
              {
                  std::fill (left.begin(), left.end(), 0.0f);

                  for (int v = 0; v < soundGeneratorNumVoices; ++v)
                  {
                      auto& p = position[(size_t) v];

                      for (int s = 0; s < soundGeneratorBlockSize; ++s)
                      {
                          left[(size_t) s] += table.interpolate (p);
                          p += delta[(size_t) v];
                      }

                      // Wrapped once per block, not per sample, so the position can run past the
                      // table's end inside a block: note 55 advances about 4660 points in 512
                      // samples. The wrap keeps it from growing without limit.
                      p = std::fmod (p, (double) SharedSineTable::size);
                  }

                  std::copy (left.begin(), left.end(), right.begin());
                  // Read from the right channel, so the copy from the left counts as used work
                  // too.
                  return right[soundGeneratorBlockSize - 1];
              });
}

BENCHMARK (BM_SineSynthRatio)->Unit (benchmark::kMicrosecond);

// A sawtooth with the two-sample PolyBLEP step correction.
float polyBlepSaw (double t, double dt) noexcept
{
    auto blep = [] (double x, double d) noexcept
    {
        // Just after the jump. With dt = 0.01 and t = 0.005, x becomes 0.5 and the correction
        // -0.25, which lifts the plain sawtooth from -0.99 to -0.74.
        if (x < d)
        {
            x /= d;
            return x + x - x * x - 1.0;
        }

        // Just before the jump, the mirror image: t = 0.995 gives x = -0.5 and a correction of
        // 0.25, lowering 0.99 to 0.74. The two halves meet at 0 where the phase wraps.
        if (x > 1.0 - d)
        {
            x = (x - 1.0) / d;
            return x * x + x + x + 1.0;
        }

        return 0.0;
    };

    return (float) (2.0 * t - 1.0 - blep (t, dt));
}

void BM_WaveSynthRatio (benchmark::State& state)
{
    HeldSynth<WaveSynth> held;

    // Two sawtooth oscillators a voice at the note's pitch, mixed half and half (the generator's
    // defaults).
    std::array<double, soundGeneratorNumVoices> phase1{}, phase2{}, dt{};

    // In cycles per sample, unlike the table steps of the sine benchmark: about 0.0019 for note 40
    // and 0.0044 for note 55.
    for (int i = 0; i < soundGeneratorNumVoices; ++i)
        dt[(size_t) i] = noteFrequency (40 + i) / soundGeneratorSampleRate;

    std::vector<float> left ((size_t) soundGeneratorBlockSize), right ((size_t) soundGeneratorBlockSize);

    runRatio (state, held,
              [&]
              {
                  std::fill (left.begin(), left.end(), 0.0f);
                  std::fill (right.begin(), right.end(), 0.0f);

                  for (int v = 0; v < soundGeneratorNumVoices; ++v)
                  {
                      // Both phases hold equal values throughout, but they are advanced separately
                      // so that the loop does the work of two oscillators.
                      auto& p1 = phase1[(size_t) v];
                      auto& p2 = phase2[(size_t) v];
                      const double d = dt[(size_t) v];

                      for (int s = 0; s < soundGeneratorBlockSize; ++s)
                      {
                          const float a = polyBlepSaw (p1, d);
                          const float b = polyBlepSaw (p2, d);
                          left[(size_t) s] += 0.5f * a;
                          right[(size_t) s] += 0.5f * b;
                          p1 += d;
                          // Back into 0..1 after each sample; polyBlepSaw recognises the jump by
                          // the distance of the phase from 0 and 1.
                          p1 -= std::floor (p1);
                          p2 += d;
                          p2 -= std::floor (p2);
                      }
                  }

                  // Uses both channels, so neither oscillator's sum can be dropped.
                  return left[soundGeneratorBlockSize - 1] + right[soundGeneratorBlockSize - 1];
              });
}

BENCHMARK (BM_WaveSynthRatio)->Unit (benchmark::kMicrosecond);

} // namespace
