/*
 * Copies the audio passing through into a ring buffer for display and leaves the audio itself
 * unchanged. The ring buffer is fetched once at construction and may be null, in which case
 * attribute changes and audio blocks are ignored. One attribute selects the buffer's property
 * object, which decides the kind of view, and the other sets its length. Saving and restoring go
 * through the same attribute calls.
 */
#include "modules/effects/AnalyserEffect.h"

#include "modules/effects/EffectAttributeState.h"

namespace vezu
{

AnalyserEffect::AnalyserEffect (ModuleHost* mc, const juce::String& id)
    : MasterEffectProcessor (mc, id), ProcessorWithStaticExternalData (mc, 0, 0), ringBuffer (getDisplayBuffer (0))
{
    for (const char* name : { "PreviewType", "BufferSize" })
        parameterNames.add (name);

    completeModulationChains();

    if (ringBuffer != nullptr)
        ringBuffer->setRingBufferSize (2, 8192);
}

AnalyserEffect::~AnalyserEffect() = default;

ProcessorDocumentation* AnalyserEffect::getDocumentation() const
{
    auto* d = new ProcessorDocumentation();
    d->addParameter ({ 0, "PreviewType", "PreviewType", "The index of the visualisation type.", {} });
    d->addParameter ({ 1, "BufferSize", "BufferSize", "The buffer size of the internal ring buffer.", {} });
    return d;
}

int AnalyserEffect::getPropertyTypeFor (int type) noexcept
{
    switch (type)
    {
    case 2:
        return 3003;
    case 3:
        return 3002;
    case 4:
        return 3001;
    // Zero means that the type has no property object of its own; applyAttribute() then leaves the
    // current property type in place.
    default:
        return 0;
    }
}

float AnalyserEffect::getAttribute (int index) const
{
    switch (index)
    {
    case PreviewType:
        return (float) previewType;
    case BufferSize:
        // Reports the length the ring buffer really has, not the last value requested.
        return ringBuffer != nullptr ? (float) ringBuffer->getNumSamples() : 0.0f;
    default:
        return -1.0f;
    }
}

void AnalyserEffect::applyAttribute (int index, float value)
{
    if (ringBuffer == nullptr)
        return;

    if (index == PreviewType)
    {
        const int type = (int) value;

        // Setting the same type again must not take the write lock or rebuild the property object.
        if (type == previewType)
            return;

        previewType = type;

        // Held across both the type change and the refresh, so a reader holding the data lock
        // cannot see one without the other.
        const SimpleReadWriteLock::ScopedWriteLock sl (ringBuffer->getDataLock());

        if (const int propertyType = getPropertyTypeFor (type); propertyType != 0)
            ringBuffer->setPropertyTypeId (propertyType);

        ringBuffer->refreshPropertyObject();
    }
    else if (index == BufferSize)
    {
        ringBuffer->setRingBufferSize (2, (int) value);
    }
}

void AnalyserEffect::prepareToPlay (double sampleRate, int blockSize)
{
    MasterEffectProcessor::prepareToPlay (sampleRate, blockSize);

    if (ringBuffer != nullptr)
        ringBuffer->setSamplerate (sampleRate);
}

void AnalyserEffect::processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples)
{
    const int numChannels = juce::jmin (b.getNumChannels(), SimpleRingBuffer::maxNumChannels);

    // The channel check also guards the code below, which would otherwise pass on null pointers.
    if (ringBuffer == nullptr || !ringBuffer->isActive() || numChannels == 0 || numSamples <= 0)
        return;

    const float* channels[SimpleRingBuffer::maxNumChannels] = {};

    for (int c = 0; c < numChannels; ++c)
        channels[c] = b.getReadPointer (c, startSample);

    // A mono view shows in both channels of a stereo display.
    if (numChannels == 1)
        channels[1] = channels[0];

    ringBuffer->write (channels, juce::jmax (2, numChannels), numSamples);
}

juce::ValueTree AnalyserEffect::exportAsValueTree() const
{
    auto v = MasterEffectProcessor::exportAsValueTree();
    // The names must equal those from getIdentifierForParameterIndex(), through which
    // restoreFromValueTree() looks them up.
    v.setProperty ("BufferSize", getAttribute (BufferSize), nullptr);
    v.setProperty ("PreviewType", getAttribute (PreviewType), nullptr);
    return v;
}

void AnalyserEffect::restoreFromValueTree (const juce::ValueTree& v)
{
    MasterEffectProcessor::restoreFromValueTree (v);

    for (const auto index : { BufferSize, PreviewType })
        setAttribute (index,
                      EffectAttributeState::readNumber (v.getProperty (getIdentifierForParameterIndex (index)), 0.0f),
                      juce::dontSendNotification);
}

} // namespace vezu
