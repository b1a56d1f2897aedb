// The embedded chain through the plug-in processor with the debug log on against the same chain
// with it off, at 48 kHz in 64-sample stereo blocks. The two processors take turns block by
// block, so both see the same machine load; "ratio_logging" is logging time / plain time. The
// logging one flushes its entries every 200 ms on the message thread, as in the plug-in, which
// this loop stands in for, and starts a new file whenever 200 errors filled one ("restarts").
#include "engine/debug/DebugLogger.h"
#include "engine/settings/GlobalSettingManager.h"
#include "frontend/EmbeddedResourceTable.h"
#include "frontend/FrontendProcessor.h"
#include "frontend/FrontendStartup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr double debugLoggerSampleRate = 48000.0;
constexpr int block = 64;

/** Settings, presets and the log files go to a temporary home of their own. */
struct ScopedBenchHome
{
    ScopedBenchHome()
    {
        folder.createDirectory();

        if (const char* old = std::getenv ("HOME"))
            previousHome = old;

        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        vezu::GlobalSettingManager::setSettingsDirectoryForTesting (folder.getChildFile ("settings"));
    }

    ~ScopedBenchHome()
    {
        vezu::GlobalSettingManager::setSettingsDirectoryForTesting ({});

        if (previousHome.isNotEmpty())
            ::setenv ("HOME", previousHome.toRawUTF8(), 1);

        folder.deleteRecursively();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvallis-bench-log", "", false);
    juce::String previousHome;
};

void BM_DebugLoggingAgainstOff (benchmark::State& state)
{
    ScopedBenchHome home;

    {
        auto logging = vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable());
        auto plain = vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable());

        for (auto* p : { logging.get(), plain.get() })
        {
            p->setRateAndBufferSizeDetails (debugLoggerSampleRate, block);
            p->prepareToPlay (debugLoggerSampleRate, block);
        }

        auto& logger = logging->getDebugLogger();
        logger.startLogging();

        juce::AudioBuffer<float> work (2, block);
        juce::MidiBuffer midi;
        double phase = 0.0, secondsLogging = 0.0, secondsPlain = 0.0;
        using clock = std::chrono::steady_clock;
        auto lastFlush = clock::now();
        int numRestarts = 0;

        for (auto _ : state)
        {
            for (auto* p : { logging.get(), plain.get() })
            {
                auto ph = phase;

                for (int i = 0; i < block;
                     ++i, ph += juce::MathConstants<double>::twoPi * 110.0 / debugLoggerSampleRate)
                    for (int ch = 0; ch < 2; ++ch)
                        work.setSample (ch, i, 0.3f * (float) std::sin (ph));

                const auto start = clock::now();
                p->processBlock (work, midi);
                const auto seconds = std::chrono::duration<double> (clock::now() - start).count();
                (p == logging.get() ? secondsLogging : secondsPlain) += seconds;
                benchmark::DoNotOptimize (work.getReadPointer (0)[0]);
            }

            phase += block * juce::MathConstants<double>::twoPi * 110.0 / debugLoggerSampleRate;

            if (clock::now() - lastFlush > std::chrono::milliseconds (200))
            {
                state.PauseTiming();
                logger.flush();

                // Full after 200 errors (warnings of slow scopes): a new file keeps it logging.
                if (!logger.isLogging())
                {
                    ++numRestarts;
                    logger.restartLogging();
                }

                lastFlush = clock::now();
                state.ResumeTiming();
            }
        }

        const double audioSeconds = static_cast<double> (state.iterations()) * block / debugLoggerSampleRate;
        state.counters["realtime_factor_logging"] = secondsLogging > 0.0 ? audioSeconds / secondsLogging : 0.0;
        state.counters["realtime_factor_off"] = secondsPlain > 0.0 ? audioSeconds / secondsPlain : 0.0;
        state.counters["ratio_logging"] = secondsPlain > 0.0 ? secondsLogging / secondsPlain : 0.0;
        state.counters["restarts"] = numRestarts;

        logger.stopLogging();

        for (auto* p : { logging.get(), plain.get() })
            p->releaseResources();
    }
}

BENCHMARK (BM_DebugLoggingAgainstOff)->Unit (benchmark::kMicrosecond);

} // namespace
