/*
 * Feeds the sample range of the module's audio file to the convolution engine and maps the
 * module's attributes onto the engine's setters. A loader or the pool fills the file buffer, the
 * buffer's event reaches onComplexDataEvent(), and that triggers a rebuild of the response;
 * attributes that shape the response trigger one themselves. On the audio thread
 * processEffectRange() runs the engine on the block and updates the level display. Restoring a
 * state holds the file events back through the restoring flag and rebuilds explicitly at the end.
 * The destructor has to stop reloads before anything they read goes away.
 */
#include "modules/effects/ConvolutionEffect.h"

#include "engine/files/PooledAudioFileDataProvider.h"
#include "pools/files/FileHandlerBase.h"
#include "processors/debug/AudioDebugLog.h"

#include <cmath>

namespace vezu
{

namespace
{
float linearToDecibels (float gain)
{
    // Zero and negative gains have no logarithm and map to the floor of -100 dB. A gain of 0.5
    // gives about -6 dB, and 0.000001 would give -120 dB but is raised to -100.
    return gain > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
}

float convolutionEffectPeakOf (const float* data, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    return juce::FloatVectorOperations::findMaximum (data, numSamples);
}
} // namespace

ConvolutionEffect::ImpulseResponseLoader ConvolutionEffect::makePoolLoader (AudioSampleBufferPool& pool)
{
    juce::WeakReference<AudioSampleBufferPool> weakPool (&pool);

    // The lambda captures the weak reference by value, so it can outlive both this call and the
    // pool. The pool is looked up again at each load, and a null result is an ordinary failure.
    return [weakPool] (const juce::String& reference, juce::AudioBuffer<float>& samples, double& rate)
    {
        auto* p = weakPool.get();

        if (p == nullptr)
            return false;

        auto* handler = p->getFileHandler();
        auto loaded = PooledAudioFileDataProvider::loadFromPool (
            *p, handler != nullptr ? handler->getReferenceResolver() : nullptr, reference);

        if (loaded == nullptr)
            return false;

        samples = std::move (loaded->buffer);
        rate = loaded->sampleRate;
        // A file that resolves but holds no samples or no valid rate counts as a failed load,
        // because the rate is used as a divisor later.
        return samples.getNumSamples() > 0 && rate > 0.0;
    };
}

ConvolutionEffect::ConvolutionEffect (ModuleHost* mc, const juce::String& id)
    : MasterEffectProcessor (mc, id), AudioSampleProcessor (mc)
{
    // From here on each content event of the file reaches onComplexDataEvent(); the destructor
    // undoes the registration.
    getBuffer().getUpdater().addEventListener (this);

    completeModulationChains();

    // The order has to follow the Parameters enum: saving and restoring look up a property name by
    // its attribute index, so a swapped pair would exchange two stored values.
    for (auto* name : { "DryGain", "WetGain", "Latency", "ImpulseLength", "ProcessInput", "UseBackgroundThread",
                        "Predelay", "HiCut", "Damping", "FFTType" })
        parameterNames.add (juce::Identifier (name));

    getDispatcher().setNumAttributes (numParameters);

    // The engine's own start values; the module's defaults for a missing state come in restore.
    setDryGainDecibels (-100.0f);
    setWetGainDecibels (0.0f);
}

ConvolutionEffect::~ConvolutionEffect()
{
    // No reload may reach getImpulseData() of a half-destroyed module.
    stopReloads();
    getBuffer().getUpdater().removeEventListener (this);
}

float ConvolutionEffect::getDefaultValue (int index) const
{
    switch (index)
    {
    case DryGain:
        return -100.0f;
    case HiCut:
        return 20000.0f;
    case ImpulseLength:
    case ProcessInput:
        return 1.0f;
    case WetGain:
    case Latency:
    case UseBackgroundThread:
    case Predelay:
    case Damping:
    case FFTType:
        return 0.0f;
    default:
        return 1.0f;
    }
}

std::optional<juce::Range<double>> ConvolutionEffect::getAttributeRange (int index) const
{
    switch (index)
    {
    case DryGain:
    case WetGain:
    case Damping:
        return juce::Range<double> (-100.0, 0.0);
    case Latency:
        return juce::Range<double> (0.0, 16384.0);
    case ImpulseLength:
    case ProcessInput:
    case UseBackgroundThread:
        return juce::Range<double> (0.0, 1.0);
    case Predelay:
        return juce::Range<double> (0.0, 1000.0);
    case HiCut:
        return juce::Range<double> (20.0, 20000.0);
    case FFTType:
        return juce::Range<double> (0.0, (double) DefaultFftType);
    default:
        return std::nullopt;
    }
}

// Reads the engine's current state rather than a copy of what was set, so a value may come back
// converted: gains and damping are linear in the engine and return in decibels, with a gain of 0
// read as -100. ImpulseLength has no state behind it and reads as 1.
float ConvolutionEffect::getAttribute (int index) const
{
    switch (index)
    {
    case DryGain:
        return linearToDecibels (getDryGain());
    case WetGain:
        return linearToDecibels (getWetGain());
    case Latency:
        return static_cast<float> (getLatency());
    case ImpulseLength:
        return 1.0f;
    case ProcessInput:
        return isProcessingInput() ? 1.0f : 0.0f;
    case UseBackgroundThread:
        return getAttachedThread() != nullptr ? 1.0f : 0.0f;
    case Predelay:
        return getPredelay();
    case HiCut:
        return static_cast<float> (getHiCut());
    case Damping:
        return linearToDecibels (getDamping());
    case FFTType:
        return static_cast<float> (getFftType());
    default:
        return 1.0f;
    }
}

void ConvolutionEffect::applyAttribute (int index, float value)
{
    switch (index)
    {
    case DryGain:
        setDryGainDecibels (value);
        break;
    case WetGain:
        setWetGainDecibels (value);
        break;
    case Latency:
        setLatency (static_cast<int> (value));
        triggerReload (juce::sendNotificationAsync);
        break;
    case ImpulseLength:
        // The value itself is not kept; setting this attribute just asks for a rebuild.
        triggerReload (juce::sendNotificationAsync);
        break;
    case ProcessInput:
        setProcessInput (value >= 0.5f);
        break;
    case UseBackgroundThread:
        setUseBackgroundThread (value > 0.5f);
        break;
    case Predelay:
        setPredelay (value);
        break;
    case HiCut:
        setHiCut (value);
        // Hi-cut and damping are followed by a rebuild, unlike predelay and the two gains, which
        // go to the engine without one.
        triggerReload (juce::sendNotificationAsync);
        break;
    case Damping:
        setDampingDecibels (value);
        triggerReload (juce::sendNotificationAsync);
        break;
    case FFTType:
    {
        const int type = static_cast<int> (value);

        // The default is what stored projects carry; the engine stays on the FFT it has.
        if (type != DefaultFftType)
        {
            setFftType (type);
            triggerReload (juce::sendNotificationSync);
        }
        break;
    }
    default:
        break;
    }
}

double ConvolutionEffect::getTailLengthSeconds() const
{
    // From the loaded file rather than the convolvers, which take it up in the background.
    const auto& file = getBuffer();
    const auto rate = file.getSampleRate();
    // The range is cut to the file first, so a range reaching past the end cannot lengthen the
    // tail. With nothing left the tail is 0, whatever the predelay.
    const auto range = file.getCurrentRange().getIntersectionWith (file.getTotalRange());

    if (rate <= 0.0 || range.isEmpty())
        return 0.0;

    // The length uses the file's own rate: 88200 samples at 44100 Hz with a predelay of 20 ms give
    // 2.02 seconds.
    return range.getLength() / rate + juce::jmax (0.0f, getPredelay()) * 0.001;
}

void ConvolutionEffect::prepareToPlay (double newSampleRate, int newBlockSize)
{
    MasterEffectProcessor::prepareToPlay (newSampleRate, newBlockSize);
    prepareConvolution (newSampleRate, newBlockSize);

    // The pair playing until now fades into the new one at the next block: it must fade from
    // silence, not from the audio heard before.
    resetConvolution();
}

void ConvolutionEffect::clearAudioState() noexcept
{
    // What starts afresh plays the response it was given last, not a crossfade from the one before.
    takePendingResponseAtOnce();
    resetConvolution();
}

void ConvolutionEffect::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    const int numChannels = juce::jmin (2, b.getNumChannels());

    if (numChannels == 0 || numSamples <= 0)
        return;

    const AudioDebugLog::ScopedPerformanceCheck check (AudioDebugLog::ConvolutionRendering, this);

    // On a one-channel view both entries point at the same samples, so the second pointer is valid
    // either way.
    float* channels[2] = { b.getWritePointer (0, startSample), b.getWritePointer (numChannels - 1, startSample) };

    // Starts from the previous values, so the output levels stay as they were when the wet buffer
    // has no channels.
    auto d = getDisplayValues();
    // Input levels have to be taken before processConvolution(), which gets these same channel
    // pointers to work on.
    d.inL = convolutionEffectPeakOf (channels[0], numSamples);
    d.inR = numChannels > 1 ? convolutionEffectPeakOf (channels[1], numSamples) : d.inL;

    processConvolution (channels, numChannels, numSamples);

    const auto& wet = getWetBuffer();
    // The wet buffer may be shorter than the block; reading is limited to what it holds.
    const int numWet = juce::jmin (numSamples, wet.getNumSamples());

    if (wet.getNumChannels() > 0)
    {
        d.outL = convolutionEffectPeakOf (wet.getReadPointer (0), numWet);
        d.outR = wet.getNumChannels() > 1 ? convolutionEffectPeakOf (wet.getReadPointer (1), numWet) : d.outL;
    }

    setDisplayValues (d);
}

//==============================================================================

// Turns an owner's loader into the audio file's data provider.
class ConvolutionEffect::LoaderProvider : public MultiChannelAudioBuffer::DataProvider
{
public:
    explicit LoaderProvider (ImpulseResponseLoader l) : loader (std::move (l)) {}

    MultiChannelAudioBuffer::SampleReference::Ptr loadFile (const juce::String& reference) override
    {
        // A failed load still returns an object, with the result false and a message set, so the
        // reference that was asked for is not lost.
        MultiChannelAudioBuffer::SampleReference::Ptr s (new MultiChannelAudioBuffer::SampleReference());
        s->reference = reference;
        // The order of the conditions matters: an empty reference or an empty loader ends the test
        // before the call, and rate and length are checked only after the loader has filled them.
        s->r = reference.isNotEmpty() && loader != nullptr && loader (reference, s->buffer, s->sampleRate) &&
               s->sampleRate > 0.0 && s->buffer.getNumSamples() > 0;

        if (!s->r)
            s->errorMessage = "Can't load " + reference;

        return s;
    }

private:
    ImpulseResponseLoader loader;
};

void ConvolutionEffect::setImpulseResponseLoader (ImpulseResponseLoader newLoader)
{
    getBuffer().setProvider (new LoaderProvider (std::move (newLoader)));
}

bool ConvolutionEffect::loadFile (const juce::String& reference)
{
    // The buffer is asked first even for an empty reference, so the call still reaches it, but the
    // result is then false because no file was named.
    return getBuffer().loadFromReference (reference) && reference.isNotEmpty();
}

void ConvolutionEffect::setImpulseResponse (const juce::AudioBuffer<float>& samples, double sampleRate,
                                            const juce::String& reference)
{
    getBuffer().setLoadedData (samples, sampleRate, reference);
}

void ConvolutionEffect::setSampleRange (juce::Range<int> newRange)
{
    getBuffer().setRange (newRange);
}

void ConvolutionEffect::setLoopRange (juce::Range<int> newRange)
{
    getBuffer().setLoopRange (newRange);
}

void ConvolutionEffect::onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var)
{
    // Loads and range changes replace the content; samples edited in place (a script's
    // update) change it. The loop range and the display position do not shape the response.
    using E = ComplexDataUIUpdaterBase::EventType;

    if ((t == E::ContentReplaced || t == E::ValueChange) && !restoring)
        onImpulseContentChanged();
}

void ConvolutionEffect::onImpulseContentChanged()
{
    triggerReload (juce::sendNotificationSync);
}

//==============================================================================

juce::ValueTree ConvolutionEffect::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();

    // All attributes are stored, including ones whose value is derived from the engine, such as
    // UseBackgroundThread, which reflects whether a thread is attached.
    for (int i = 0; i < numParameters; ++i)
        v.setProperty (parameterNames[i], static_cast<double> (getAttribute (i)), nullptr);

    saveToValueTree (v);
    return v;
}

void ConvolutionEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);

    // Calls applyAttribute() directly with a fallback per attribute. These fallbacks are what
    // older trees rely on and are not all the defaults: a missing ProcessInput restores as 0,
    // while getDefaultValue() reports 1.
    auto read = [&v, this] (int index, float fallback)
    { applyAttribute (index, static_cast<float> (v.getProperty (parameterNames[index], fallback))); };

    // A state without "DryGain" must not leak the dry signal: it falls back to silence.
    read (DryGain, getDefaultValue (DryGain));
    read (WetGain, 0.0f);
    read (Latency, 0.0f);
    read (ImpulseLength, 0.0f);
    read (ProcessInput, 0.0f);
    read (UseBackgroundThread, 0.0f);
    read (Predelay, getDefaultValue (Predelay));
    read (HiCut, getDefaultValue (HiCut));
    read (Damping, 0.0f);
    setAttribute (FFTType, static_cast<float> (v.getProperty ("FFTType", 0)), juce::dontSendNotification);

    // The file and its ranges go in together, so the response is rebuilt once.
    {
        // The setter puts the flag back when the block ends, on an early exit as well, so later
        // file changes rebuild again.
        const juce::ScopedValueSetter<bool> svs (restoring, true);
        AudioSampleProcessor::restoreFromValueTree (v);
    }

    // Makes up for the events ignored above. It has to stay outside the block and after the file
    // is in place, as the rebuild copies the file's range.
    onImpulseContentChanged();
}

} // namespace vezu
