/*
 * Times scopes of the audio code and warns when one uses more than its allowed part of a block. A
 * ScopedPerformanceCheck finds the logger and notes the start time, and its destructor passes the
 * elapsed time to reportScope. That adds it to the location's totals, compares it with the limit
 * and hands a warning to the logger if warnedLocation was free. The statistics are one
 * process-wide object of atomics, so threads update them without a lock.
 */
#include "processors/debug/AudioDebugLog.h"

#include "control/ModuleHost.h"
#include "processors/core/Processor.h"

namespace vezu
{

namespace
{
struct LocationInfo
{
    const char* name;
    double share;
};

// Indexed directly by Location, so the entries must stand in the order of the enum. The last one
// belongs to numLocations itself, which the lookups accept as an index.
constexpr LocationInfo locations[] = {
    { "Empty", 0.0 },
    { "MainRenderCallback", 0.7 },
    { "SynthChainRendering", 0.5 },
    { "SynthPreVoiceRendering", 0.0 },
    { "SynthPostVoiceRenderingGainMod", 0.0 },
    { "SynthPostVoiceRendering", 0.0 },
    { "SynthRendering", 0.15 },
    { "TimerCallback", 0.04 },
    { "SynthVoiceRendering", 0.2 },
    { "MultiMicSampleRendering", 0.1 },
    { "SampleRendering", 0.1 },
    { "SampleLoaderPreFillVoiceBufferRead", 0.0 },
    { "SampleLoaderPreFillVoiceBufferWrite", 0.0 },
    { "SampleLoaderPostFillVoiceBuffer", 0.0 },
    { "SampleLoaderPostFillVoiceBufferWrapped", 0.0 },
    { "SampleVoiceBufferFill", 0.0 },
    { "SampleVoiceBufferFillPost", 0.0 },
    { "SampleLoaderReadOperation", 0.0 },
    { "MasterEffectRendering", 0.3 },
    { "ConvolutionRendering", 0.1 },
    { "VoiceEffectRendering", 0.1 },
    { "ScriptFXRendering", 0.15 },
    { "ScriptFXRenderingPost", 0.0 },
    { "ModulatorChainVoiceRendering", 0.05 },
    { "ModulatorChainTimeVariantRendering", 0.04 },
    { "DspInstanceRendering", 0.0 },
    { "DspInstanceRenderingPost", 0.0 },
    { "NoteOnCallback", 0.05 },
    { "NoteOffCallback", 0.0 },
    { "ScriptMidiEventCallback", 0.04 },
    { "SampleStart", 0.02 },
    { "DeleteOneSample", 0.0 },
    { "DeleteAllSamples", 0.0 },
    { "AddOneSample", 0.0 },
    { "AddMultipleSamples", 0.0 },
    { "SampleMapLoading", 0.0 },
    { "SampleMapLoadingFromFile", 0.0 },
    { "SamplePreloadThread", 0.0 },
    { "numLocations", 0.0 },
};

// Catches a missing or surplus entry but not two swapped ones, which would compile and give both
// locations the wrong name and share.
static_assert (std::size (locations) == AudioDebugLog::numLocations + 1);

constexpr const char* failureNames[] = {
    "Empty",          "SampleRateChange",  "Assertion",          "BufferSizeChange", "PerformanceWarning",
    "BurstLeft",      "BurstRight",        "ClickLeft",          "ClickRight",       "AudioThreadWasLocked",
    "Discontinuity",  "PriorityInversion", "SampleLoadingError", "StreamingFailure", "SoftBypassFailure",
    "numFailureTypes"
};

static_assert (std::size (failureNames) == AudioDebugLog::numFailureTypes + 1);
} // namespace

const char* AudioDebugLog::getFailureName (int failureType) noexcept
{
    // The upper bound is inclusive, hence the extra table entry: 15 gives "numFailureTypes", while
    // 16 and negative values give the fallback.
    return juce::isPositiveAndNotGreaterThan (failureType, (int) numFailureTypes) ? failureNames[failureType]
                                                                                  : "Unknown failure";
}

const char* AudioDebugLog::getLocationName (int location) noexcept
{
    return juce::isPositiveAndNotGreaterThan (location, (int) numLocations) ? locations[location].name
                                                                            : "Unknown Location";
}

double AudioDebugLog::getShareForLocation (int location) noexcept
{
    return juce::isPositiveAndNotGreaterThan (location, (int) numLocations) ? locations[location].share : 0.0;
}

AudioDebugLog::Statistics& AudioDebugLog::getStatistics() noexcept
{
    static Statistics statistics;
    return statistics;
}

double AudioDebugLog::Statistics::addMeasurement (int l, double ms) noexcept
{
    if (!juce::isPositiveAndNotGreaterThan (l, (int) numLocations))
        return ms;

    auto& total = totalMs[l];
    auto before = total.load (std::memory_order_relaxed);

    // A failed exchange reloads before with the current total, so the sum is rebuilt from it and
    // no thread's time is lost. On success before still holds the old total, which the return
    // value relies on.
    while (!total.compare_exchange_weak (before, before + ms, std::memory_order_relaxed))
    {
    }

    // fetch_add returns the old count, hence the + 1: 3 ms added to 6 ms from two measurements
    // gives 9 / 3 = 3 ms.
    const auto count = counts[l].fetch_add (1, std::memory_order_relaxed) + 1;
    return (before + ms) / (double) count;
}

AudioDebugLog::ScopedPerformanceCheck::ScopedPerformanceCheck (int l, Processor* p) noexcept
    : processor (p), location (l)
{
    if (auto* host = p != nullptr ? p->getModuleHost() : nullptr)
        if (auto* candidate = host->getAudioDebugLog(); candidate != nullptr && candidate->isLogging())
        {
            log = candidate;
            startMs = juce::Time::getMillisecondCounterHiRes();
        }

    // A new scope of the warned location may warn again. Looked at before the exchange, which
    // is a locked instruction even when it fails, and nearly every scope finds no warning.
    auto& warned = getStatistics().warnedLocation;

    // expected is a copy because a failed exchange overwrites it, and location must stay intact
    // for the destructor.
    if (auto expected = location; warned.load (std::memory_order_relaxed) == expected)
        warned.compare_exchange_strong (expected, 0, std::memory_order_relaxed);
}

// Only a scope that began while logging was on reports: one begun before has no start time,
// and timing it from 0 would report the whole uptime as its duration (a false warning, and a
// total that spoils the location's average).
AudioDebugLog::ScopedPerformanceCheck::~ScopedPerformanceCheck()
{
    // The weak reference turns null when the processor is deleted, and log is not touched then.
    // Logging is asked again because it may have been switched off during the scope.
    if (auto* p = processor.get(); p != nullptr && log != nullptr && log->isLogging())
        log->reportScope (location, *p, juce::Time::getMillisecondCounterHiRes() - startMs);
}

void AudioDebugLog::reportScope (int location, Processor& p, double elapsedMs) noexcept
{
    const auto rate = p.getSampleRate();
    const auto blockMs = rate > 0.0 ? p.getLargestBlockSize() * 1000.0 / rate : 0.0;
    auto& statistics = getStatistics();
    const auto averageMs = statistics.addMeasurement (location, elapsedMs);

    // An unprepared processor has no block to measure against.
    if (blockMs <= 0.0)
        return;

    const auto limit = getWarningFactor() * getShareForLocation (location);
    auto none = 0;

    // 512 samples at 48000 Hz last 10.67 ms, so a share of 0.7 and a factor of 1 allow about 7.47
    // ms. The exchange comes second so that only a scope over its limit can claim warnedLocation;
    // it fails while a warning is pending.
    if (elapsedMs > limit * blockMs &&
        statistics.warnedLocation.compare_exchange_strong (none, location, std::memory_order_relaxed))
    {
        PerformanceWarningData data;
        data.location = location;
        data.peak = (float) (elapsedMs * 100.0 / blockMs);
        data.average = (float) (averageMs / blockMs * 100.0);
        data.limit = (float) limit;
        data.processor = &p;
        logPerformanceWarning (data);
    }
}

} // namespace vezu
