// What the module tree sees of the debug logger: the failure kinds and callback locations, whether
// it records, and the measured scopes with their share of a block.
//
// The logger itself (its lists and the file) sits in the engine; modules reach it through
// ModuleHost::getAudioDebugLog(), which is null while an instance has none. A scope costs one
// virtual call and a flag test while the logger is off.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vezu
{

class Processor;

class AudioDebugLog
{
public:
    enum FailureType
    {
        Empty = 0,
        SampleRateChange,
        Assertion,
        BufferSizeChange,
        PerformanceWarningType,
        BurstLeft,
        BurstRight,
        ClickLeft,
        ClickRight,
        AudioThreadWasLocked,
        Discontinuity,
        PriorityInversion,
        SampleLoadingError,
        StreamingFailure,
        SoftBypassFailure,
        numFailureTypes
    };

    enum Location
    {
        EmptyLocation = 0,
        MainRenderCallback,
        SynthChainRendering,
        SynthPreVoiceRendering,
        SynthPostVoiceRenderingGainMod,
        SynthPostVoiceRendering,
        SynthRendering,
        TimerCallback,
        SynthVoiceRendering,
        MultiMicSampleRendering,
        SampleRendering,
        SampleLoaderPreFillVoiceBufferRead,
        SampleLoaderPreFillVoiceBufferWrite,
        SampleLoaderPostFillVoiceBuffer,
        SampleLoaderPostFillVoiceBufferWrapped,
        SampleVoiceBufferFill,
        SampleVoiceBufferFillPost,
        SampleLoaderReadOperation,
        MasterEffectRendering,
        ConvolutionRendering,
        VoiceEffectRendering,
        ScriptFXRendering,
        ScriptFXRenderingPost,
        ModulatorChainVoiceRendering,
        ModulatorChainTimeVariantRendering,
        DspInstanceRendering,
        DspInstanceRenderingPost,
        NoteOnCallback,
        NoteOffCallback,
        ScriptMidiEventCallback,
        SampleStart,
        DeleteOneSample,
        DeleteAllSamples,
        AddOneSample,
        AddMultipleSamples,
        SampleMapLoading,
        SampleMapLoadingFromFile,
        SamplePreloadThread,
        numLocations
    };

    /** A scope that took longer than its share: times in percent of a block, the limit as a
        fraction of one. */
    struct PerformanceWarningData
    {
        int location = 0;
        float peak = 0.0f;
        float average = 0.0f;
        float limit = 0.0f;
        Processor* processor = nullptr;
    };

    virtual ~AudioDebugLog() = default;

    static const char* getFailureName (int failureType) noexcept;
    static const char* getLocationName (int location) noexcept;

    /** The share of a block's duration a scope of the location may use; 0 for locations that
        are not measured. */
    static double getShareForLocation (int location) noexcept;

    /** Any thread. */
    virtual bool isLogging() const noexcept = 0;

    /** Multiplies every share (see the warning level). */
    virtual double getWarningFactor() const noexcept = 0;

    /** Any thread, the audio thread included: never locks or allocates; dropped when full. */
    virtual void logPerformanceWarning (const PerformanceWarningData& data) noexcept = 0;

    /** While recording: logs a click (one sample) or a burst (more) of values beyond +-32 at the
        location. True when there was none. Any thread, the audio thread included. */
    virtual bool checkSampleDataForBursts (Processor* p, int location, bool isLeftChannel, const float* data,
                                           int numSamples, const juce::Identifier& locationText = {}) noexcept = 0;

    /** What a scope does when it ends: counts the measurement and warns when it took longer
        than share x warning factor of the processor's block and no warning is pending. */
    void reportScope (int location, Processor& p, double elapsedMs) noexcept;

    /** Measures its lifetime while the processor's logger records (see reportScope). The warned
        location holds further warnings back until a new scope of it begins: a slow inner scope
        is reported once, not again by the enclosing scopes that end later in the same block.
        Audio thread; a processor deleted before the scope ends is not reported. */
    class ScopedPerformanceCheck
    {
    public:
        ScopedPerformanceCheck (int location, Processor* p) noexcept;
        ~ScopedPerformanceCheck();

    private:
        AudioDebugLog* log = nullptr;
        juce::WeakReference<Processor> processor;
        int location = 0;
        double startMs = 0.0;

        JUCE_DECLARE_NON_COPYABLE (ScopedPerformanceCheck)
    };

    /** Shared by every instance of the process: milliseconds measured per location and the
        number of measurements, and the location that warned last (0: none). */
    struct Statistics
    {
        std::atomic<double> totalMs[numLocations + 1];
        std::atomic<int> counts[numLocations + 1];
        std::atomic<int> warnedLocation{ 0 };

        /** Adds one measurement and returns the average of the location in milliseconds. */
        double addMeasurement (int location, double ms) noexcept;
    };

    static Statistics& getStatistics() noexcept;
};

} // namespace vezu
