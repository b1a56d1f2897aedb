#include "modules/effects/ConvolutionEffect.h"

#include "pools/files/FileHandlerBase.h"
#include "processors/factory/ProcessorCreators.h"

#include <cmath>

namespace vezu
{

namespace
{
float linearToDecibels (float gain)
{
    return gain > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
}

// Reload kinds: 2 rebuilds now, 1 and 3 on the message thread.
juce::NotificationType reloadKind (int kind)
{
    return kind == 2 ? juce::sendNotificationSync : juce::sendNotificationAsync;
}

float peakOf (const float* data, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    return juce::FloatVectorOperations::findMaximum (data, numSamples);
}
} // namespace

ConvolutionEffect::ImpulseResponseLoader ConvolutionEffect::makePoolLoader (AudioSampleBufferPool& pool)
{
    juce::WeakReference<AudioSampleBufferPool> weakPool (&pool);

    return [weakPool] (const juce::String& reference, juce::AudioBuffer<float>& samples, double& rate)
    {
        auto* p = weakPool.get();

        if (p == nullptr || reference.isEmpty())
            return false;

        auto* handler = p->getFileHandler();
        const PoolReferenceResolver* resolver = handler != nullptr ? handler->getReferenceResolver() : nullptr;

        for (const auto& ref :
             { PoolEntryReference (resolver, reference, FileHandlerBase::AudioFiles),
               PoolEntryReference (static_cast<PoolBase*> (p), reference, FileHandlerBase::AudioFiles) })
        {
            if (!ref.isValid())
                continue;

            auto handle = p->loadEntryFromReference (ref, LoadStrong);

            if (auto* data = handle.getData())
            {
                samples.makeCopyOf (*data);
                rate = static_cast<double> (handle.getAdditionalData().getProperty ("SampleRate", 0.0));
                return samples.getNumSamples() > 0 && rate > 0.0;
            }
        }

        return false;
    };
}

ConvolutionEffect::ConvolutionEffect (MainController* mc, const juce::String& id) : MasterEffectProcessor (mc, id)
{
    completeModulationChains();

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
    // No reload may reach getImpulseResponse() of a half-destroyed module.
    stopReloads();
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
        triggerReload (reloadKind (3));
        break;
    case ImpulseLength:
        triggerReload (reloadKind (3));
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
        triggerReload (reloadKind (3));
        break;
    case Damping:
        setDampingDecibels (value);
        triggerReload (reloadKind (3));
        break;
    case FFTType:
    {
        const int type = static_cast<int> (value);

        // 5 is what stored projects carry; the engine stays on the FFT it has.
        if (type != 5)
        {
            setFftType (type);
            triggerReload (reloadKind (2));
        }
        break;
    }
    default:
        break;
    }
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
    resetConvolution();
}

void ConvolutionEffect::applyEffect (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    const int numChannels = juce::jmin (2, b.getNumChannels());

    if (numChannels == 0 || numSamples <= 0)
        return;

    float* channels[2] = { b.getWritePointer (0, startSample), b.getWritePointer (numChannels - 1, startSample) };

    auto d = getDisplayValues();
    d.inL = peakOf (channels[0], numSamples);
    d.inR = numChannels > 1 ? peakOf (channels[1], numSamples) : d.inL;

    processConvolution (channels, numChannels, numSamples);

    const auto& wet = getWetBuffer();
    const int numWet = juce::jmin (numSamples, wet.getNumSamples());

    if (wet.getNumChannels() > 0)
    {
        d.outL = peakOf (wet.getReadPointer (0), numWet);
        d.outR = wet.getNumChannels() > 1 ? peakOf (wet.getReadPointer (1), numWet) : d.outL;
    }

    setDisplayValues (d);
}

//==============================================================================

void ConvolutionEffect::getImpulseResponse (juce::AudioBuffer<float>& destination, double& sampleRate)
{
    const juce::ScopedLock sl (dataLock);

    const int numSamples = sampleRange.getLength();
    const int numChannels = fileSamples.getNumChannels();
    sampleRate = fileSampleRate;

    if (numSamples <= 0 || numChannels == 0)
    {
        destination.setSize (0, 0);
        return;
    }

    destination.setSize (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        destination.copyFrom (c, 0, fileSamples, c, sampleRange.getStart(), numSamples);
}

void ConvolutionEffect::setImpulseResponseLoader (ImpulseResponseLoader newLoader)
{
    const juce::ScopedLock sl (dataLock);
    loader = std::move (newLoader);
}

bool ConvolutionEffect::resolve (const juce::String& reference, juce::AudioBuffer<float>& samples, double& rate)
{
    ImpulseResponseLoader l;

    {
        const juce::ScopedLock sl (dataLock);
        l = loader;
    }

    // The loader runs outside the data lock: it may read files.
    return reference.isNotEmpty() && l != nullptr && l (reference, samples, rate) && rate > 0.0;
}

bool ConvolutionEffect::loadFile (const juce::String& reference)
{
    juce::AudioBuffer<float> samples;
    double rate = 0.0;
    const bool ok = resolve (reference, samples, rate);

    if (!ok)
        samples.setSize (0, 0);

    setContent (samples, ok ? rate : 0.0, reference);
    return ok;
}

void ConvolutionEffect::setImpulseResponse (const juce::AudioBuffer<float>& samples, double sampleRate,
                                            const juce::String& reference)
{
    setContent (samples, sampleRate, reference);
}

void ConvolutionEffect::setContent (const juce::AudioBuffer<float>& samples, double sampleRate,
                                    const juce::String& reference)
{
    {
        const juce::ScopedLock sl (dataLock);
        fileSamples.makeCopyOf (samples);
        fileSampleRate = sampleRate;
        fileName = reference;
        sampleRange = { 0, samples.getNumSamples() };
        loopRange = sampleRange;
    }

    contentChanged();
}

void ConvolutionEffect::setSampleRange (juce::Range<int> newRange)
{
    {
        const juce::ScopedLock sl (dataLock);
        sampleRange = juce::Range<int> (0, fileSamples.getNumSamples()).getIntersectionWith (newRange);
        loopRange = sampleRange.getIntersectionWith (loopRange);
    }

    contentChanged();
}

void ConvolutionEffect::setLoopRange (juce::Range<int> newRange)
{
    const juce::ScopedLock sl (dataLock);
    loopRange = sampleRange.getIntersectionWith (newRange);
}

juce::String ConvolutionEffect::getFileName() const
{
    const juce::ScopedLock sl (dataLock);
    return fileName;
}

juce::Range<int> ConvolutionEffect::getSampleRange() const
{
    const juce::ScopedLock sl (dataLock);
    return sampleRange;
}

juce::Range<int> ConvolutionEffect::getLoopRange() const
{
    const juce::ScopedLock sl (dataLock);
    return loopRange;
}

void ConvolutionEffect::contentChanged()
{
    triggerReload (reloadKind (2));
}

//==============================================================================

juce::ValueTree ConvolutionEffect::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();

    for (int i = 0; i < numParameters; ++i)
        v.setProperty (parameterNames[i], static_cast<double> (getAttribute (i)), nullptr);

    const juce::ScopedLock sl (dataLock);
    v.setProperty ("FileName", fileName, nullptr);
    v.setProperty ("min", sampleRange.getStart(), nullptr);
    v.setProperty ("max", sampleRange.getEnd(), nullptr);
    v.setProperty ("loopStart", loopRange.getStart(), nullptr);
    v.setProperty ("loopEnd", loopRange.getEnd(), nullptr);
    return v;
}

void ConvolutionEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);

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
    const auto reference = v.getProperty ("FileName", juce::String()).toString();
    juce::AudioBuffer<float> samples;
    double rate = 0.0;

    if (!resolve (reference, samples, rate))
    {
        samples.setSize (0, 0);
        rate = 0.0;
    }

    {
        const juce::ScopedLock sl (dataLock);
        fileSamples = std::move (samples);
        fileSampleRate = rate;
        fileName = reference;

        const juce::Range<int> whole (0, fileSamples.getNumSamples());
        sampleRange = whole.getIntersectionWith (
            { static_cast<int> (v.getProperty ("min", 0)), static_cast<int> (v.getProperty ("max", whole.getEnd())) });
        loopRange = sampleRange.getIntersectionWith ({ static_cast<int> (v.getProperty ("loopStart", 0)),
                                                       static_cast<int> (v.getProperty ("loopEnd", whole.getEnd())) });
    }

    contentChanged();
}

void registerConvolutionEffectType()
{
    ProcessorCreators::add (ConvolutionEffect::getClassType(),
                            [] (const ProcessorCreationArgs& a) -> Processor*
                            { return new ConvolutionEffect (a.mainController, a.id); });
}

namespace
{
const bool convolutionRegistered = (registerConvolutionEffectType(), true);
} // namespace

} // namespace vezu
