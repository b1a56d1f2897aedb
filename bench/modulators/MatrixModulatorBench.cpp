// A matrix modulator with four connections (two scaling, one unipolar with an aux source, one
// bipolar) reading four sources of a global modulator container, rendered for 16
// voices per block of 512, against a plain loop of the same combining formulas over the same
// source buffers. The counter "ratio" is the module's time over the loop's (below 1 is faster).

#include "processors/modulators/TestModulators.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "modules/modulators/MatrixModulator.h"
#include "support/ModuleHostFixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

using namespace vezu;
using Clock = std::chrono::steady_clock;

// Fills a container with four constant sources, describes four connections to the modulator as
// value trees and renders the container once before timing starts. The timed part then evaluates
// only the matrix modulator, voice by voice, against four hand-written passes over constant
// buffers. The connection table and those passes state the same intensities and modes separately,
// so a change to one needs the same change in the other.
constexpr int matrixModulatorBlockSize = 512;
constexpr int matrixModulatorNumVoices = 16;
constexpr double matrixModulatorSampleRate = 44100.0;

void BM_MatrixModulatorRatio (benchmark::State& state)
{
    test::RootChainHost mc;
    auto* container = new GlobalModulatorContainer (mc.host(), "gmc", matrixModulatorNumVoices);
    mc.root().getHandler()->add (container, nullptr);

    // The position in this array is the source index: the container's modulators and the plain
    // loop's buffers are both created in this order, and the rows below refer to it.
    const float sources[] = { 0.5f, 0.25f, 0.75f, 1.0f };

    for (auto v : sources)
        container->getGainChain()->getHandler()->add (
            new test::TestTimeVariantModulator (mc.host(), "src" + juce::String (v), Modulation::GainMode, v), nullptr);

    container->prepareToPlay (matrixModulatorSampleRate, matrixModulatorBlockSize);

    MatrixModulator m (mc.host(), "mm", matrixModulatorNumVoices, Modulation::GainMode);
    m.prepareToPlay (matrixModulatorSampleRate, matrixModulatorBlockSize);
    // The plain loop starts from a constant 0.8 with no ramp, so smoothing is set to zero here to
    // keep the two sides comparable.
    m.setAttribute (MatrixModulator::SmoothingTime, 0.0f, juce::dontSendNotification);
    m.setAttribute (MatrixModulator::Value, 0.8f, juce::dontSendNotification);

    // One connection. Source and aux are indices into the sources array; an aux of -1 goes with an
    // aux intensity of 0 in the rows that use no second source.
    struct Row
    {
        int source, mode;
        double intensity;
        int aux;
        double auxIntensity;
    };

    const Row rows[] = { { 0, MatrixIds::Scale, 0.7, -1, 0.0 },
                         { 1, MatrixIds::Unipolar, 0.3, 3, 0.5 },
                         { 2, MatrixIds::Bipolar, 0.2, -1, 0.0 },
                         { 3, MatrixIds::Scale, 0.5, -1, 0.0 } };

    for (const auto& r : rows)
    {
        juce::ValueTree c (MatrixIds::Connection);
        // Must equal the id given to the modulator above, since this property names the
        // connection's target.
        c.setProperty (MatrixIds::TargetId, "mm", nullptr);
        c.setProperty (MatrixIds::SourceIndex, r.source, nullptr);
        c.setProperty (MatrixIds::Mode, r.mode, nullptr);
        c.setProperty (MatrixIds::Intensity, r.intensity, nullptr);
        c.setProperty (MatrixIds::AuxIndex, r.aux, nullptr);
        c.setProperty (MatrixIds::AuxIntensity, r.auxIntensity, nullptr);
        container->getRuntimeSource().getMatrixData().appendChild (c, nullptr);
    }

    VezuEventList events;
    juce::AudioSampleBuffer audio (2, matrixModulatorBlockSize);
    audio.clear();
    // Runs before the timed loop and is not repeated in it, so the cost of rendering the sources
    // is not part of the ratio.
    container->renderNextBlock (audio, events);

    std::vector<float> out ((size_t) matrixModulatorBlockSize), plain ((size_t) matrixModulatorBlockSize),
        work ((size_t) matrixModulatorBlockSize);
    std::vector<std::vector<float>> sourceBuffers;

    for (auto v : sources)
        sourceBuffers.emplace_back ((size_t) matrixModulatorBlockSize, v);

    Clock::duration moduleTime{}, loopTime{};

    for (auto _ : state)
    {
        const auto t0 = Clock::now();

        for (int voice = 0; voice < matrixModulatorNumVoices; ++voice)
        {
            m.setCurrentVoice (voice);
            m.referToScratch (out.data(), matrixModulatorBlockSize);
            m.calculateBlock (0, matrixModulatorBlockSize);
        }

        // Ends the per-voice selection made by setCurrentVoice; it counts towards the module's
        // time.
        m.clearCurrentVoice();
        benchmark::DoNotOptimize (out.back());
        const auto t1 = Clock::now();

        for (int voice = 0; voice < matrixModulatorNumVoices; ++voice)
        {
            // The base value, equal to the Value attribute. For these sources a sample goes 0.8,
            // then 0.52 and 0.52 after the two scaling passes, 0.595 after the unipolar one and
            // 0.695 after the bipolar one.
            juce::FloatVectorOperations::fill (plain.data(), 0.8f, matrixModulatorBlockSize);
            const float* s0 = sourceBuffers[0].data();
            const float* s1 = sourceBuffers[1].data();
            const float* s2 = sourceBuffers[2].data();
            const float* s3 = sourceBuffers[3].data();

            for (int i = 0; i < matrixModulatorBlockSize; ++i)
            {
                // Scaling by intensity 0.7 is 1 - 0.7 + 0.7 * source: a source of 1 leaves the
                // value alone and a source of 0 leaves 0.3 of it. Here 0.5 gives 0.65.
                const float f0 = 0.7f * s0[i] + 0.3f;
                work[(size_t) i] = f0;
                plain[(size_t) i] *= f0;
            }

            // The second scaling row is source 3, taken ahead of rows 1 and 2. Both
            // multiplications have to come before the additions, or the added offsets would be
            // scaled as well.
            for (int i = 0; i < matrixModulatorBlockSize; ++i)
            {
                const float f3 = 0.5f * s3[i] + 0.5f;
                work[(size_t) i] = f3;
                plain[(size_t) i] *= f3;
            }

            for (int i = 0; i < matrixModulatorBlockSize; ++i)
            {
                // The aux source scales the intensity, not the value: with source 3 at 1 the
                // factor is 1 and the intensity stays 0.3; at 0 it would fall to 0.15. Source 1 at
                // 0.25 then adds 0.075.
                const float a = (0.5f * s3[i] + 0.5f) * 0.3f;
                work[(size_t) i] = a * s1[i];
                plain[(size_t) i] += work[(size_t) i];
            }

            for (int i = 0; i < matrixModulatorBlockSize; ++i)
            {
                // Maps the source from 0..1 to -1..1 before applying the intensity, so 0.5 adds
                // nothing and 0.75 adds 0.1.
                work[(size_t) i] = (2.0f * s2[i] - 1.0f) * 0.2f;
                plain[(size_t) i] += work[(size_t) i];
            }

            // Inside the voice loop, so that the work of each voice is kept and not only that of
            // the last.
            benchmark::DoNotOptimize (plain.back());
        }

        const auto t2 = Clock::now();
        moduleTime += t1 - t0;
        loopTime += t2 - t1;
    }

    const auto moduleSeconds = std::chrono::duration<double> (moduleTime).count();
    const auto loopSeconds = std::chrono::duration<double> (loopTime).count();
    const auto n = (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    state.counters["module_us"] = 1.0e6 * moduleSeconds / n;
    state.counters["loop_us"] = 1.0e6 * loopSeconds / n;
    state.counters["ratio"] = loopSeconds > 0.0 ? moduleSeconds / loopSeconds : 0.0;
}

BENCHMARK (BM_MatrixModulatorRatio)->Unit (benchmark::kMicrosecond);

} // namespace
