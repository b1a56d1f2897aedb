// The one-channel float buffer that scripts hold as a value: owning its samples or viewing
// another buffer's, with checked element access, in-place arithmetic, a text and a binary form,
// fifteen script methods in its own method table, and the "Buffer" factory that scripts create
// and borrow buffers from.

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vezu
{

/** Described as juce::VariantBuffer, but kept in the engine's namespace: the juce namespace
    belongs to the framework the engine builds against, and scripts reach the type only through
    juce::var. */
class VariantBuffer : public juce::DynamicObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VariantBuffer>;

    /** A buffer of that many cleared samples; a size of 0 or less holds none. */
    explicit VariantBuffer (int numSamples);

    /** The most samples a script may ask a buffer for (256 MB, about 25 minutes at 44.1 kHz):
        "create" and "resample" fail with a located error beyond it. */
    static constexpr int maxScriptSamples = 1 << 26;

    /** A view of external memory (not owned, not copied); a null pointer gives an empty buffer. */
    VariantBuffer (float* externalData, int numSamples);

    ~VariantBuffer() override;

    /** The buffer a value holds, or null. */
    static VariantBuffer* fromVar (const juce::var& v) noexcept;

    juce::DynamicObject::Ptr clone() override;

    int size() const noexcept { return numSamples; }

    /** The samples, or null for an empty buffer. Writing access clears the is-clear flag. */
    float* getWritePointer() noexcept;
    const float* getReadPointer() const noexcept;

    /** Set while nothing has written to the samples since they were created or cleared. */
    bool isMarkedClear() const noexcept { return buffer.hasBeenCleared(); }

    /** "Buffer (size: N)" and, for a non-empty buffer, ", Max: " and ", RMS: " with three decimals. */
    juce::String getDebugDescription() const;

    /** The sample at the index; throws description + " Error: Invalid sample index: " + index. */
    float& getSampleRef (int index);

    juce::var getSampleAsVar (int index) const;
    void setSample (int index, float value);

    /** Zero for values that are not normal floats (zero, subnormal, infinite, NaN). */
    static float sanitize (float value) noexcept;

    /** A double narrowed to float; values beyond the float range become infinite. */
    static float narrow (double value) noexcept;

    // In-place arithmetic for native callers; each throws its "... too small: N" text when the
    // other buffer is shorter. Numbers are sanitised first, except by fillUnsanitised.
    void multiplyBy (const VariantBuffer& other);
    void add (const VariantBuffer& other);
    void subtract (const VariantBuffer& other);
    void copyFrom (const VariantBuffer& other);
    void copyInto (VariantBuffer& destination) const;
    void multiplyBy (float value);
    void add (float value);
    void subtract (float value);
    void fill (float value);
    void fillUnsanitised (float value);

    /** Views external memory, or releases the samples when the pointer is null. */
    void referToData (float* data, int numSamples);

    /** Views the samples of another buffer from the offset on (a count of -1 means the rest),
        keeping it alive. Offset and count are clamped to the other buffer's samples. */
    void referToBuffer (VariantBuffer& other, int offset = 0, int count = -1);

    /** Re-sizes an owning buffer's samples (new samples are cleared). */
    void setSize (int newNumSamples);

    /** Writes "buffer[N]": samples are not part of the JSON form. */
    void writeAsJSON (juce::OutputStream& out, int indentLevel, bool allOnOneLine, int maximumDecimalPlaces) override;

    /** The binary form inside a value stream: tag 3, the count as a compressed int, then the
        samples as little-endian 32-bit floats. */
    static constexpr juce::uint8 binaryTag = 3;
    void writeBinaryForm (juce::OutputStream& out) const;

    /** Reads what writeBinaryForm wrote, after the tag; null when the data is short or the
        count is negative or larger than what follows. */
    static Ptr readBinaryForm (juce::InputStream& in);

    /** Zeroes a channel whose range holds a NaN; acts only on two channels. */
    static void clearNaNChannels (float** channels, int numChannels, int numSamples) noexcept;

    /** Held by every script operation on the samples. The audio thread may only try-lock it
        and skip the block when it fails; it never waits. */
    juce::SpinLock lock;

    /** The global "Buffer" object: "create" makes a buffer, "referTo" lends one of 64 views. */
    class Factory : public juce::DynamicObject
    {
    public:
        Factory();

        static constexpr int poolSize = 64;

        void writeAsJSON (juce::OutputStream& out, int, bool, int) override { out << "\"Buffer\""; }

    private:
        juce::var referTo (const juce::var::NativeFunctionArgs& args);

        juce::ReferenceCountedArray<VariantBuffer> pool;
    };

private:
    void addMethods();

    juce::AudioBuffer<float> buffer;
    int numSamples = 0;
    Ptr referencedBuffer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VariantBuffer)
};

} // namespace vezu
