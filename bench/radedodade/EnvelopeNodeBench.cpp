// Cost of envelope.ahdsr (256 voices, 16 sounding, each rendering its own 64-sample stereo block
// and retriggered every 100 ms, staggered, so the voices keep passing through attack, hold and
// decay) and of the mono envelope.simple_ar (its gate toggled every 100 ms, so it keeps ramping) at
// 48 kHz, against the same recurrences written by hand. x_hand: how many times faster the node
// runs than the hand loop, both timed in the same run (wall clock); 1 means the node costs what
// the loop does. juce_adsr_ns: juce::ADSR on the same blocks (ns per call of the benchmark),
// x_juce_adsr its ratio to the node.

#include <benchmark/benchmark.h>

#include "StereoBlockTiming.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/nodes/envelope/EnvelopeNodes.h"
#include "runtime/events/VezuEvent.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

namespace
{

using radedodade::bench::BlockFunction;
using radedodade::bench::blockSize;
using radedodade::bench::makeSpecs;
using radedodade::bench::sampleRate;
using radedodade::bench::secondsPerBlock;
using radedodade::bench::StereoBlock;

constexpr int numSounding = 16;
constexpr int togglePeriod = 4800;

void timeAgainst (benchmark::State& state, const BlockFunction& node, const BlockFunction& hand,
                  const BlockFunction& juceAdsr)
{
    // The blocks carry a constant 0.5, for the envelope to scale.
    const double ours = secondsPerBlock (state, node, 0.5f);

    // The baselines right after, so all see the same machine load.
    const double handTime = secondsPerBlock (state.iterations(), hand, 0.5f);
    const double juceTime = secondsPerBlock (state.iterations(), juceAdsr, 0.5f);
    state.counters["x_hand"] = handTime / ours;
    state.counters["juce_adsr_ns"] = juceTime * 1.0e9;
    state.counters["x_juce_adsr"] = juceTime / ours;
}

/** The AHDSR recurrences for one voice: the same stages and coefficients, without modulation. */
struct HandAhdsr
{
    /** A retrigger: the attack from the current value. */
    void start() noexcept { stage = 0; }

    float tick() noexcept
    {
        switch (stage)
        {
        case 0:
            value = ca * value + ba;

            if (value >= 1.0f)
            {
                value = 1.0f;
                holdCounter = 0;
                stage = 1;
            }
            break;
        case 1:
            if ((float) ++holdCounter < holdSamples)
                break;

            stage = 2;
            [[fallthrough]];
        case 2:
            value = cd * value + bd;

            if (std::abs (value - sustain) < 0.001f)
                stage = 3;
            break;
        case 3:
            value = sustain;
            break;
        default:
            break;
        }

        return value;
    }

    float value = 0.0f, ca = 0.0f, ba = 0.0f, cd = 0.0f, bd = 0.0f, sustain = 0.5f, holdSamples = 0.0f;
    int holdCounter = 0, stage = 4;
};

void BM_Ahdsr256With16Voices (benchmark::State& state)
{
    radedodade::PolyHandler handler (true);
    radedodade::envelope::ahdsr<256> node;
    node.setAttack (10.0);
    node.setHold (20.0);
    node.setDecay (300.0);
    node.setSustain (0.5);
    node.setRelease (20.0);
    node.setAttackCurve (0.5);
    node.prepare (makeSpecs (&handler));

    // Voice v is retriggered when the block counter passes v * 300 samples of each 100 ms.
    auto isRetriggered = [] (int counter, int v) { return counter == (v * 300 / blockSize) * blockSize; };
    int nodeCounter = 0, handCounter = 0, adsrCounter = 0;
    std::vector<HandAhdsr> hand ((size_t) numSounding);
    std::vector<juce::ADSR> adsr ((size_t) numSounding);
    juce::ADSR::Parameters p{ 0.01f, 0.3f, 0.5f, 0.02f };

    for (int v = 0; v < numSounding; ++v)
    {
        const radedodade::PolyHandler::ScopedVoiceSetter voice (handler, v);
        vezu::VezuEvent on (vezu::VezuEvent::Type::NoteOn, 60, 100, 1);
        node.handleVezuEvent (on);

        auto& s = node.getVoice (v);
        auto& h = hand[(size_t) v];
        h.ca = s.attackCoefficient;
        h.ba = s.attackBase;
        h.cd = s.decayCoefficient;
        h.bd = s.decayBase;
        h.holdSamples = node.holdSamples;
        h.start();

        adsr[(size_t) v].setSampleRate (sampleRate);
        adsr[(size_t) v].setParameters (p);
        adsr[(size_t) v].noteOn();
    }

    timeAgainst (
        state,
        [&] (StereoBlock& b)
        {
            for (int v = 0; v < numSounding; ++v)
            {
                const radedodade::PolyHandler::ScopedVoiceSetter voice (handler, v);

                if (isRetriggered (nodeCounter, v))
                {
                    vezu::VezuEvent on (vezu::VezuEvent::Type::NoteOn, 60, 100, 1);
                    node.handleVezuEvent (on);
                }

                node.process (b.data);
            }

            nodeCounter = (nodeCounter + blockSize) % togglePeriod;
        },
        [&] (StereoBlock& b)
        {
            for (int v = 0; v < numSounding; ++v)
            {
                auto& h = hand[(size_t) v];

                if (isRetriggered (handCounter, v))
                    h.start();

                for (int i = 0; i < blockSize; ++i)
                {
                    const float g = h.tick();
                    b.left[i] *= g;
                    b.right[i] *= g;
                }
            }

            handCounter = (handCounter + blockSize) % togglePeriod;
        },
        [&] (StereoBlock& b)
        {
            juce::AudioBuffer<float> buffer (b.channels, 2, blockSize);

            for (int v = 0; v < numSounding; ++v)
            {
                if (isRetriggered (adsrCounter, v))
                    adsr[(size_t) v].noteOn();

                adsr[(size_t) v].applyEnvelopeToBuffer (buffer, 0, blockSize);
            }

            adsrCounter = (adsrCounter + blockSize) % togglePeriod;
        });

    state.SetItemsProcessed (state.iterations() * blockSize * numSounding);
}
BENCHMARK (BM_Ahdsr256With16Voices);

void BM_SimpleArMono (benchmark::State& state)
{
    radedodade::envelope::simple_ar<1> node;
    node.setAttack (10.0);
    node.setRelease (10.0);
    node.setAttackCurve (0.25);
    node.prepare (makeSpecs (nullptr));

    // The same state by hand: follower and ramp blended by the curve.
    const double ka = std::exp (std::log (0.01) / (10.0 * sampleRate * 0.001));
    const double sa = 1.0 / (10.0 * 0.001 * sampleRate), sr = 0.9 / (10.0 * 0.001 * sampleRate);
    double y = 0.0, l = 0.0;
    float g = 0.0f;
    int nodeCounter = 0, handCounter = 0, adsrCounter = 0;

    juce::ADSR adsr;
    adsr.setSampleRate (sampleRate);
    adsr.setParameters ({ 0.01f, 0.0f, 1.0f, 0.01f });

    timeAgainst (
        state,
        [&] (StereoBlock& b)
        {
            if ((nodeCounter += blockSize) >= togglePeriod)
            {
                nodeCounter = 0;
                node.setGate (node.getCurrentVoice().target == 1.0f ? 0.0 : 1.0);
            }

            node.process (b.data);
        },
        [&] (StereoBlock& b)
        {
            if ((handCounter += blockSize) >= togglePeriod)
            {
                handCounter = 0;
                g = g == 1.0f ? 0.0f : 1.0f;
            }

            for (int i = 0; i < blockSize; ++i)
            {
                l = g == 1.0f ? std::min (l + sa, 1.0) : std::max (l - sr, 0.0);
                y = (y - (double) g) * ka + (double) g;
                const float out = 0.5f * (float) y + 0.5f * (float) l;
                b.left[i] *= out;
                b.right[i] *= out;
            }
        },
        [&] (StereoBlock& b)
        {
            if ((adsrCounter += blockSize) >= togglePeriod)
            {
                adsrCounter = 0;

                if (adsr.isActive())
                    adsr.noteOff();
                else
                    adsr.noteOn();
            }

            juce::AudioBuffer<float> buffer (b.channels, 2, blockSize);
            adsr.applyEnvelopeToBuffer (buffer, 0, blockSize);
        });

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_SimpleArMono);

} // namespace
