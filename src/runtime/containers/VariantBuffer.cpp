/*
 * Keeps a sample count beside a one-channel JUCE AudioBuffer and works on the samples in place. An
 * owner gets cleared storage through setSize, while referToData and referToBuffer point the same
 * AudioBuffer at memory held elsewhere. Accessors and arithmetic treat both kinds alike, so a
 * write through a view reaches the viewed memory. An empty owner has no channel and null pointers,
 * which is why vector operations and level measurements sit behind a count check. Both
 * constructors set up the samples first and then add the script methods.
 */
#include "runtime/containers/VariantBuffer.h"

#include <cmath>

namespace vezu
{

VariantBuffer::VariantBuffer (int size)
{
    setSize (size);
    addMethods();
}

VariantBuffer::VariantBuffer (float* externalData, int size)
{
    // The memory is neither copied nor kept alive here, so the caller must hold it for as long as
    // this view is used.
    referToData (externalData, externalData != nullptr ? juce::jmax (0, size) : 0);
    addMethods();
}

VariantBuffer::~VariantBuffer()
{
    referencedBuffer = nullptr;
    // Weak references read null from here on; JUCE needs the master reference cleared while the
    // object still exists.
    masterReference.clear();
}

VariantBuffer* VariantBuffer::fromVar (const juce::var& v) noexcept
{
    return dynamic_cast<VariantBuffer*> (v.getObject());
}

juce::DynamicObject::Ptr VariantBuffer::clone()
{
    // The copy is built as an owner, so cloning a view gives independent samples rather than a
    // second view.
    auto* copy = new VariantBuffer (numSamples);

    if (numSamples > 0)
        juce::FloatVectorOperations::copy (copy->getWritePointer(), getReadPointer(), numSamples);

    return copy;
}

void VariantBuffer::setSize (int newNumSamples)
{
    referencedBuffer = nullptr;
    numSamples = juce::jmax (0, newNumSamples);

    if (numSamples > 0)
    {
        buffer.setSize (1, numSamples);
        buffer.clear();
    }
    else
    {
        buffer.setSize (0, 0);
    }
}

float* VariantBuffer::getWritePointer() noexcept
{
    return buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
}

const float* VariantBuffer::getReadPointer() const noexcept
{
    return buffer.getNumChannels() > 0 ? buffer.getReadPointer (0) : nullptr;
}

juce::String VariantBuffer::getDebugDescription() const
{
    juce::String s ("Buffer (size: " + juce::String (numSamples) + ")");

    if (numSamples > 0)
    {
        // Both measurements read channel 0, which an empty owner does not have, hence the count
        // check around them.
        s << ", Max: " << juce::String (buffer.getMagnitude (0, 0, numSamples), 3)
          << ", RMS: " << juce::String (buffer.getRMSLevel (0, 0, numSamples), 3);
    }

    return s;
}

float& VariantBuffer::getSampleRef (int index)
{
    if (!juce::isPositiveAndBelow (index, numSamples))
        throw juce::String (getDebugDescription() + " Error: Invalid sample index: " + juce::String (index));

    // The caller gets the sample itself, so a value stored through the reference skips the
    // sanitising that setSample does. Going through the write pointer also ends the is-clear
    // state, even when the caller only reads.
    return getWritePointer()[index];
}

juce::var VariantBuffer::getSampleAsVar (int index) const
{
    if (!juce::isPositiveAndBelow (index, numSamples))
        throw juce::String (getDebugDescription() + " Error: Invalid get sample index: " + juce::String (index));

    return (double) getReadPointer()[index];
}

void VariantBuffer::setSample (int index, float value)
{
    if (!juce::isPositiveAndBelow (index, numSamples))
        throw juce::String (getDebugDescription() + " Error: Invalid set sample index: " + juce::String (index));

    getWritePointer()[index] = sanitize (value);
}

float VariantBuffer::sanitize (float value) noexcept
{
    return std::isnormal (value) ? value : 0.0f;
}

float VariantBuffer::narrow (double value) noexcept
{
    constexpr auto limit = (double) std::numeric_limits<float>::max();

    // Converting a double outside the float range is undefined in C++, so 1e300 is turned into
    // infinity before the cast. NaN fails both comparisons and stays NaN through the cast.
    if (value > limit)
        return std::numeric_limits<float>::infinity();

    if (value < -limit)
        return -std::numeric_limits<float>::infinity();

    return (float) value;
}

static void sanitizeAll (float* d, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        d[i] = VariantBuffer::sanitize (d[i]);
}

static void throwTooSmall (const char* which, int number)
{
    throw juce::String (juce::String (which) + " buffer too small: " + juce::String (number));
}

void VariantBuffer::multiplyBy (const VariantBuffer& other)
{
    if (other.size() < numSamples)
        throwTooSmall ("second", other.size());

    // Only the first numSamples values of the other buffer take part, so a longer operand is
    // accepted. The products are stored as they come, without sanitising.
    if (numSamples > 0)
        juce::FloatVectorOperations::multiply (getWritePointer(), other.getReadPointer(), numSamples);
}

void VariantBuffer::add (const VariantBuffer& other)
{
    if (other.size() < numSamples)
        throwTooSmall ("second", numSamples);

    if (numSamples > 0)
        juce::FloatVectorOperations::add (getWritePointer(), other.getReadPointer(), numSamples);
}

void VariantBuffer::subtract (const VariantBuffer& other)
{
    if (other.size() < numSamples)
        throwTooSmall ("second", numSamples);

    if (numSamples > 0)
        juce::FloatVectorOperations::subtract (getWritePointer(), other.getReadPointer(), numSamples);
}

void VariantBuffer::copyFrom (const VariantBuffer& other)
{
    if (other.size() < numSamples)
        throwTooSmall ("second", numSamples);

    // Copying a buffer onto itself is skipped because source and target would be the same memory;
    // the sanitising below still runs.
    if (numSamples > 0 && &other != this)
        juce::FloatVectorOperations::copy (getWritePointer(), other.getReadPointer(), numSamples);

    sanitizeAll (getWritePointer(), numSamples);
}

void VariantBuffer::copyInto (VariantBuffer& destination) const
{
    if (destination.size() < numSamples)
        throwTooSmall ("destination", numSamples);

    if (numSamples > 0 && &destination != this)
        juce::FloatVectorOperations::copy (destination.getWritePointer(), getReadPointer(), numSamples);

    // The whole destination is sanitised, not just the copied part: with 4 samples copied into 10,
    // samples 4 to 9 keep their values unless they are subnormal, infinite or NaN, which become 0.
    sanitizeAll (destination.getWritePointer(), destination.size());
}

void VariantBuffer::multiplyBy (float value)
{
    if (numSamples > 0)
        juce::FloatVectorOperations::multiply (getWritePointer(), sanitize (value), numSamples);
}

void VariantBuffer::add (float value)
{
    if (numSamples > 0)
        juce::FloatVectorOperations::add (getWritePointer(), sanitize (value), numSamples);
}

void VariantBuffer::subtract (float value)
{
    if (numSamples > 0)
        juce::FloatVectorOperations::add (getWritePointer(), -sanitize (value), numSamples);
}

void VariantBuffer::fill (float value)
{
    fillUnsanitised (sanitize (value));
}

void VariantBuffer::fillUnsanitised (float value)
{
    if (numSamples > 0)
        juce::FloatVectorOperations::fill (getWritePointer(), value, numSamples);
}

void VariantBuffer::referToData (float* data, int count)
{
    // An empty view of memory stays a view: releasing the samples would allocate the channel
    // list anew, and views that follow a count (a stack's elements) reach 0 on the audio thread.
    if (data != nullptr && count >= 0)
    {
        // JUCE copies the channel pointer out of this array, so the array may be local; the
        // samples it points to must live on.
        float* channels[] = { data };
        buffer.setDataToReferTo (channels, 1, count);
        numSamples = count;
    }
    else
    {
        buffer.setSize (0, 0);
        numSamples = 0;
    }
}

void VariantBuffer::referToBuffer (VariantBuffer& other, int offset, int count)
{
    Ptr keepAlive (&other);
    // The offset is limited before the count. With 10 samples, offset 7 and count 5 give 3 samples
    // from index 7, and offset 12 becomes 10 and leaves an empty range.
    offset = juce::jlimit (0, other.size(), offset);
    const int available = other.size() - offset;
    count = count < 0 ? available : juce::jmin (count, available);

    // Asking for the write pointer also ends the other buffer's is-clear state. Otherwise a write
    // through the view would leave it marked clear, and getPeakRange on it would still answer
    // zeros.
    auto* data = other.getWritePointer();
    referToData (data != nullptr ? data + offset : nullptr, count);
    referencedBuffer = (&other != this) ? keepAlive : nullptr;
}

void VariantBuffer::writeAsJSON (juce::OutputStream& out, int, bool, int)
{
    out << "buffer[" << numSamples << "]";
}

void VariantBuffer::writeBinaryForm (juce::OutputStream& out) const
{
    out.writeByte ((char) binaryTag);
    out.writeCompressedInt (numSamples);

    for (int i = 0; i < numSamples; ++i)
        out.writeFloat (getReadPointer()[i]);
}

VariantBuffer::Ptr VariantBuffer::readBinaryForm (juce::InputStream& in)
{
    const auto count = in.readCompressedInt();
    const auto remaining = in.getNumBytesRemaining();

    // The size is checked before anything is allocated. The product is formed in 64 bits because a
    // count of 1 << 30 needs 4294967296 bytes, which an int cannot hold.
    if (count < 0 || (remaining >= 0 && (juce::int64) count * 4 > remaining))
        return nullptr;

    Ptr b (new VariantBuffer (count));

    for (int i = 0; i < count; ++i)
        b->getWritePointer()[i] = in.readFloat();

    return b;
}

void VariantBuffer::clearNaNChannels (float** channels, int numChannels, int n) noexcept
{
    if (numChannels != 2 || n <= 0)
        return;

    for (int c = 0; c < 2; ++c)
    {
        // A vector min/max may drop a NaN, so every sample is looked at.
        for (int i = 0; i < n; ++i)
        {
            if (std::isnan (channels[c][i]))
            {
                // One NaN silences the full range of its channel, after which there is nothing
                // left to look for. The other channel is judged on its own, and infinities are
                // left in place.
                juce::FloatVectorOperations::clear (channels[c], n);
                break;
            }
        }
    }
}

} // namespace vezu
