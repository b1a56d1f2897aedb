// The convolution effect: runs the impulse response of an audio file (a cabinet or a room)
// through the convolution engine, with dry and wet gains, predelay, damping and hi-cut.
#pragma once

#include "dsp/convolution/ConvolutionEffectBase.h"
#include "pools/pools/SharedPool.h"
#include "processors/core/AttributeRangeSource.h"
#include "processors/data/AudioSampleProcessor.h"
#include "processors/effects/EffectProcessor.h"

#include <functional>

namespace vezu
{

/** The impulse response is the sample range of the module's audio file (its complex data
    object, shared with editors and scripts); the engine copies the range whenever it rebuilds,
    and every change of the file or its range rebuilds.

    Files load through the audio file's data provider: the audio-file pool of the main
    controller, or a loader the owner installs (setImpulseResponseLoader) that turns a
    reference such as "{PROJECT_FOLDER}Amp/TUBE.wav" into samples and their rate. When the
    load fails, the response is empty and the wet path is silent.

    Threads: processEffectRange() on the audio thread; attributes from any non-audio thread; file and
    range changes from the message or loading thread (they rebuild at once). */
class ConvolutionEffect : public MasterEffectProcessor,
                          public ConvolutionEffectBase,
                          public AudioSampleProcessor,
                          public AttributeRangeSource,
                          private ComplexDataUIUpdaterBase::EventListener
{
public:
    enum Parameters
    {
        DryGain = 0,
        WetGain,
        Latency,
        ImpulseLength,
        ProcessInput,
        UseBackgroundThread,
        Predelay,
        HiCut,
        Damping,
        FFTType,
        numParameters
    };

    /** Fills the samples and their rate for a reference; false when it cannot be resolved. */
    using ImpulseResponseLoader =
        std::function<bool (const juce::String& reference, juce::AudioBuffer<float>& samples, double& sampleRate)>;

    /** A loader over an audio-file pool: references resolve through the pool's file handler
        (project folders, expansions, absolute paths), then as embedded pool data. The pool is
        held weakly; once it has gone every load fails. */
    static ImpulseResponseLoader makePoolLoader (AudioSampleBufferPool& pool);

    ConvolutionEffect (ModuleHost* mc, const juce::String& id);
    ~ConvolutionEffect() override;

    static juce::Identifier getClassType() { return "Convolution"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Convolution Reverb"; }
    juce::String getDescription() const override { return "A convolution reverb effect."; }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    /** Gains and damping -100 ... 0 dB, Latency 0 ... 16384 samples, Predelay 0 ... 1000 ms,
        HiCut 20 ... 20000 Hz, FFTType 0 ... 5, the switches 0 ... 1. */
    std::optional<juce::Range<double>> getAttributeRange (int index) const override;

    void prepareToPlay (double sampleRate, int blockSize) override;

    bool hasTail() const override { return true; }

    /** The loaded response's length in seconds, plus the predelay; 0 while none is loaded. */
    double getTailLengthSeconds() const override;
    bool isSuspendableOnSilence() const override { return true; }

    /** Audio thread: clears the engine's buffers once the tail has run out. */
    void clearState() override { resetConvolution(); }

    /** Audio thread. */
    void clearAudioState() noexcept override;
    bool hasPendingChange() const noexcept override { return isReloadPending(); }
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    //==============================================================================
    // The impulse response. Message or loading thread; each change rebuilds at once.

    void setImpulseResponseLoader (ImpulseResponseLoader newLoader);

    /** Resolves the reference through the loader; the range becomes the whole file. */
    bool loadFile (const juce::String& reference);

    /** Takes the samples as the response (the reference is kept for the state). */
    void setImpulseResponse (const juce::AudioBuffer<float>& samples, double sampleRate,
                             const juce::String& reference = {});

    /** Clamped to the file; an empty range leaves an empty response. */
    void setSampleRange (juce::Range<int> newRange);
    void setLoopRange (juce::Range<int> newRange);

    juce::Range<int> getSampleRange() const { return getBuffer().getCurrentRange(); }
    juce::Range<int> getLoopRange() const { return getBuffer().getLoopRange(); }

    /** Both forms: the module's own audio file. */
    MultiChannelAudioBuffer::Ptr getImpulseData() override { return &getBuffer(); }
    MultiChannelAudioBuffer::Ptr getImpulseData() const override { return &getBuffer(); }

protected:
    void applyAttribute (int index, float value) override;

private:
    class LoaderProvider;

    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;
    void onImpulseContentChanged();

    // While a state is restored the file and its ranges change together: one rebuild at the end.
    bool restoring = false;

    JUCE_DECLARE_NON_COPYABLE (ConvolutionEffect)
};

/** Registers "Convolution" in the module catalogue. */

} // namespace vezu
