// The analyser of the effect chain ("Analyser"): the audio passes unchanged and each block is
// copied into the module's display ring buffer, which a goniometer, an oscilloscope or a
// spectrum display draws from.
#pragma once

#include "processors/data/ProcessorWithExternalData.h"
#include "processors/effects/EffectProcessor.h"

namespace vezu
{

/** "PreviewType" chooses the buffer's property type (2 goniometer 3003, 3 oscilloscope 3002,
    4 spectrum 3001; other values keep the type); "BufferSize" its length, validated by that
    property object.

    Threads: setAttribute from the message, scripting or loading thread retypes and resizes the
    buffer under its lock; processEffectRange is the audio thread's and skips a block that meets a
    resize. */
class AnalyserEffect final : public MasterEffectProcessor, public ProcessorWithStaticExternalData
{
public:
    enum Parameters
    {
        PreviewType = 0,
        BufferSize,
        numParameters
    };

    AnalyserEffect (ModuleHost* mc, const juce::String& id);
    ~AnalyserEffect() override;

    static juce::Identifier getClassType() { return "Analyser"; }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Analyser"; }
    juce::String getDescription() const override { return "A audio analysis module"; }

    /** The identifiers with their description texts. */
    ProcessorDocumentation* getDocumentation() const override;

    /** The preview type and the buffer's length; -1 for other indexes. */
    float getAttribute (int index) const override;
    float getDefaultValue (int) const override { return 1.0f; }

    bool hasTail() const override { return false; }

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread: the range goes into the buffer (a one-channel view fills both of its
        channels); the audio is not touched. */
    void processEffectRange (juce::AudioSampleBuffer& b, int startSample, int numSamples) override;

    /** The master effect's tree, then "BufferSize" and "PreviewType". */
    juce::ValueTree exportAsValueTree() const override;

    /** "BufferSize", then "PreviewType"; a missing one counts as 0. */
    void restoreFromValueTree (const juce::ValueTree& v) override;

    SimpleRingBuffer* getRingBuffer() const noexcept { return ringBuffer.get(); }

    /** The property type a preview type asks for, or 0 when it keeps the current one. */
    static int getPropertyTypeFor (int previewType) noexcept;

protected:
    void applyAttribute (int index, float value) override;

private:
    SimpleRingBuffer::Ptr ringBuffer;
    int previewType = 1;

    JUCE_DECLARE_NON_COPYABLE (AnalyserEffect)
};

} // namespace vezu
