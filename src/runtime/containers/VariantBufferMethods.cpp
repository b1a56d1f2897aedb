// The fifteen script methods every buffer carries and the "Buffer" factory.

#include "runtime/containers/VariantBuffer.h"

#include "runtime/text/TextReaders.h"
#include "runtime/fft/SpectralAnalysisBuffer.h"
#include "runtime/math/MedianFilter.h"
#include "runtime/math/PitchDetection.h"

#include <algorithm>
#include <cmath>

namespace vezu
{

namespace
{
using Args = juce::var::NativeFunctionArgs;

// Scripts can call a method with a this-object that is not a buffer; the result is then null, and
// each method has its own answer for that case.
VariantBuffer* self (const Args& a)
{
    return VariantBuffer::fromVar (a.thisObject);
}

juce::var arg (const Args& a, int index)
{
    // A missing argument becomes a void var, which converts to 0, false or an empty string and
    // holds no array. Callers can therefore read optional arguments without counting them first.
    return index < a.numArguments ? a.arguments[index] : juce::var();
}

// The usual (offset, count) pair: count = the length or the second argument when smaller,
// offset = 0 or the first argument limited to what the count leaves. Negative values count as 0.
juce::Range<int> rangeArguments (const Args& a, int length, int firstIndex = 0)
{
    // The count is settled before the offset, so a range that does not fit moves towards the start
    // instead of shrinking. For 100 samples, (80, 50) gives count 50, limits the offset to 50 and
    // returns 50 to 100. With an offset alone the count stays 100, which leaves only offset 0.
    int count = length;

    if (a.numArguments > firstIndex + 1)
        count = juce::jlimit (0, length, (int) arg (a, firstIndex + 1));

    int offset = 0;

    if (a.numArguments > firstIndex)
        offset = juce::jlimit (0, length - count, (int) arg (a, firstIndex));

    return { offset, offset + count };
}

juce::var newBuffer (int size)
{
    // The var takes the first reference, so the buffer is freed with the last var holding it, also
    // when an exception unwinds the caller.
    return juce::var (new VariantBuffer (size));
}

// A sample count a script asked for: negative and NaN give none, more than a buffer may hold
// throws instead of reaching the allocator (or an int conversion that overflows).
int checkedSampleCount (double count, const char* method)
{
    // Written as a negated comparison because NaN compares false with everything; count <= 0.0
    // would let it through to the int conversion.
    if (!(count > 0.0))
        return 0;

    // Infinity is caught here too. In the message, counts below 1.0e15 are printed as whole
    // numbers, while larger ones stay doubles because they might not fit a 64-bit integer.
    if (count > (double) VariantBuffer::maxScriptSamples)
        throw juce::String (method) + ": " +
            (count < 1.0e15 ? juce::String ((juce::int64) count) : juce::String (count)) +
            " samples are more than the " + juce::String (VariantBuffer::maxScriptSamples) + " a buffer may hold";

    return (int) count;
}

juce::var peakRange (VariantBuffer& b, juce::Range<int> r)
{
    juce::Array<juce::var> result;

    // A buffer still marked clear holds only zeros, so the scan can be left out. An empty range
    // has to stop here as well, since the read pointer may be null.
    if (b.isMarkedClear() || r.isEmpty())
    {
        // Adds two elements, the minimum and the maximum, so the script gets a pair in this case
        // too.
        result.add (0.0, 0.0);
        return result;
    }

    const auto mm = juce::FloatVectorOperations::findMinAndMax (b.getReadPointer() + r.getStart(), r.getLength());
    result.add ((double) mm.getStart(), (double) mm.getEnd());
    return result;
}

juce::String toCharString (VariantBuffer& b, const Args& a)
{
    const int length = b.size();

    if (length == 0)
        return {};

    // More characters than samples would give empty chunks: one pair per sample at most.
    int count = a.numArguments > 0 ? juce::jmax (1, (int) arg (a, 0)) : length;
    count = juce::jmin (count, length);

    float low = 0.0f, high = 1.0f;

    // Without a usable range the limits stay 0 to 1, and negative peaks are then written as 0.
    if (auto* range = arg (a, 1).getArray(); range != nullptr && range->size() >= 2)
    {
        low = (float) (*range)[0];
        high = (float) (*range)[1];
    }

    // The division rounds down, so the text can hold more pairs than asked for: 10 samples with a
    // count of 3 give chunks of 3 and start at 0, 3, 6 and 9, which is four pairs, the last from a
    // single sample. The capacity reserved below is therefore an estimate, and the string grows
    // when needed.
    const int chunk = length / count;
    const bool clear = b.isMarkedClear();
    const float* d = b.getReadPointer();

    juce::String text;
    text.preallocateBytes ((size_t) (2 * count + 4));

    // Codes run from 40 to 124, and those from 92 up are moved by one to leave out the backslash,
    // which would need escaping inside a quoted string. The characters written are thus 40 to 125
    // without 92, and a decoder has to undo the shift.
    auto code = [] (int c) { return (juce::juce_wchar) (c >= 92 ? c + 1 : c); };

    for (int p = 0; p < length; p += chunk)
    {
        const int n = juce::jmin (chunk, length - p);
        auto mm = clear ? juce::Range<float>() : juce::FloatVectorOperations::findMinAndMax (d + p, n);
        // Each chunk is represented by its value furthest from zero, with the sign kept; when both
        // sides are equally far, the positive one wins. A chunk of -0.8 to 0.3 gives -0.8.
        float v = mm.getEnd() < std::abs (mm.getStart()) ? mm.getStart() : mm.getEnd();
        // The limits are sorted for the clamp only. A reversed range such as 1 to 0 is allowed:
        // low and span keep their signs, so 0.25 maps to (0.25 - 1) / -1 = 0.75.
        v = juce::jlimit (juce::jmin (low, high), juce::jmax (low, high), v);

        const float span = high - low;
        // The value is scaled to 0 to 84; the whole part becomes the first character and the
        // fraction, scaled by 84 again, the second. In the default range 0.5 gives 42.0, hence
        // codes 82 and 40, written as "R(". A range of zero width writes 0 instead of dividing by
        // zero.
        const float h = span != 0.0f ? (v - low) / span * 84.0f : 0.0f;
        const int first = 40 + (int) h;
        const int second = 40 + (int) (84.0f * (h - std::floor (h)));

        text << juce::String::charToString (code (first)) << juce::String::charToString (code (second));
    }

    return text;
}

juce::var resample (VariantBuffer& b, const Args& a)
{
    // The ratio counts input samples per output sample, so 2 halves the length and 0.5 doubles it.
    // The limits keep the result between 100 times longer and 1000 times shorter.
    const double ratio = a.numArguments > 0 ? juce::jlimit (0.01, 1000.0, (double) arg (a, 0)) : 1.0;
    // The position in this table is the case number in the switch below. A new name needs its own
    // case and a higher bound in the search loop, otherwise it is not found or falls to the
    // default, ZeroOrderHold.
    static const char* const names[] = { "WindowedSinc", "Lagrange", "CatmullRom", "Linear", "ZeroOrderHold" };

    const juce::String name = a.numArguments > 1 ? arg (a, 1).toString() : juce::String ("Linear");
    int kind = -1;

    for (int i = 0; i < 5; ++i)
        if (name == names[i])
            kind = i;

    if (kind < 0)
    {
        juce::String message ("unsupported interpolation type: " + name + ", available: ");

        for (auto* n : names)
            message << n << ", ";

        throw message;
    }

    const bool wrap = a.numArguments > 2 && (bool) arg (a, 2);
    // The length is rounded to the nearest whole number, and under the default rounding mode
    // halves go to the even one: 5 samples at ratio 2 give 2.5 and so 2. The limit is tested
    // before the buffer is allocated.
    const int newLength = checkedSampleCount (std::nearbyint ((double) b.size() / ratio), "resample");
    auto result = new VariantBuffer (newLength);
    // The var owns the result from here, so every return below hands over or releases it without
    // further care.
    juce::var resultVar (result);

    if (newLength == 0 || b.size() == 0)
        return resultVar;

    const float* in = b.getReadPointer();
    float* out = result->getWritePointer();
    const int available = b.size();
    // When the interpolator needs input past the end, a wrap length of the whole buffer sends it
    // back to the start, as a loop needs; 0 makes it read zeros.
    const int wrapLength = wrap ? available : 0;

    // The interpolators are separate types, so the lambda is generic. Each call gets a newly made
    // one, with no history from an earlier signal.
    auto run = [&] (auto interpolator) { interpolator.process (ratio, in, out, newLength, available, wrapLength); };

    switch (kind)
    {
    case 0:
        run (juce::Interpolators::WindowedSinc());
        break;
    case 1:
        run (juce::Interpolators::Lagrange());
        break;
    case 2:
        run (juce::Interpolators::CatmullRom());
        break;
    case 3:
        run (juce::Interpolators::Linear());
        break;
    default:
        run (juce::Interpolators::ZeroOrderHold());
        break;
    }

    return resultVar;
}

juce::var fromBase64 (VariantBuffer& b, const juce::String& text)
{
    if (!text.startsWith ("Buffer"))
        return false;

    // Base-64 holds 6 bits per character: anything longer than the limit is refused unread.
    constexpr int maxBytes = 176403;
    // The prefix "Buffer" is six characters long; the rest is the encoded data.
    const auto encoded = text.substring (6);

    // This is an estimate from the text length, with 16 bytes to spare; the exact size is tested
    // after decoding. The 64-bit product keeps a very long text from overflowing the calculation.
    if ((juce::int64) encoded.length() * 3 / 4 > (juce::int64) maxBytes + 16)
        throw juce::String ("Too big");

    juce::MemoryBlock mb;

    // Refused or unreadable text leaves the buffer as it was, because nothing is resized or
    // written before decoding and the size test have succeeded.
    if (!readBase64Block (encoded, mb))
        return false;

    if (mb.getSize() > (size_t) maxBytes)
        throw juce::String ("Too big");

    // Four bytes make one sample and a remainder is dropped, so 10 bytes give 2 samples. The byte
    // limit above allows 44100 samples at most.
    const int count = (int) (mb.getSize() / 4);

    // With an equal count the present storage is kept, so loading into a view writes into the
    // memory it views. A different count gives the buffer storage of its own.
    if (count != b.size())
        b.setSize (count);

    if (count > 0)
    {
        // The stream reads directly from the decoded block without copying it, so the block has to
        // outlive the stream.
        juce::MemoryInputStream in (mb, false);

        for (int i = 0; i < count; ++i)
            b.getWritePointer()[i] = in.readFloat();
    }

    return true;
}

juce::String toBase64 (VariantBuffer& b)
{
    juce::MemoryOutputStream out;

    // Samples are written as little-endian 32-bit floats, the layout that fromBase64 reads back.
    // The values are not sanitised in either direction.
    for (int i = 0; i < b.size(); ++i)
        out.writeFloat (b.getReadPointer()[i]);

    return "Buffer" + out.getMemoryBlock().toBase64Encoding();
}

// The analysis holds about 130 bytes per sample (two passes of 8-fold overlapping spectra), the
// noise frames and their script buffers 64 more: the limit keeps a call near a gigabyte.
constexpr int maxDecomposeSamples = 1 << 22;

juce::var decompose (VariantBuffer& b, const Args& a)
{
    // 44100 stands in only when the argument is missing. A value that converts to 0 is not
    // replaced and ends in the error below.
    const double sampleRate = a.numArguments > 0 ? (double) arg (a, 0) : 44100.0;

    // A rate of 0 or infinity makes the median filters of the analysis 2^28 long (gigabytes per
    // call); a negative or NaN rate gives filters of one bin, which split nothing.
    if (!(sampleRate > 0.0) || !std::isfinite (sampleRate))
        throw juce::String ("decompose: the sample rate must be a number above 0");

    if (b.size() > maxDecomposeSamples)
        throw juce::String ("decompose: ") + juce::String (b.size()) + " samples are more than the " +
            juce::String (maxDecomposeSamples) + " it can split";

    const auto parameters = SpectralAnalysisBuffer::Parameters::fromVar (arg (a, 1));
    const int n = b.size();

    juce::Array<juce::var> result;
    std::vector<juce::AudioBuffer<float>> noiseFrames;

    {
        SpectralAnalysisBuffer analysis (parameters, sampleRate);
        juce::AudioBuffer<float> input (1, n);

        if (n > 0)
            input.copyFrom (0, 0, b.getReadPointer(), n);
        else
            input.clear();

        // The analysis gets the entire buffer as one block, and the results are read only after it
        // has been pushed.
        analysis.pushBlock (input);

        // Tonal and noise first: without transients these two already make up the input. In
        // the analyser's own order (tonal, transients, noise) a call without transients would
        // return the empty transient part and lose the noise.
        for (int index : { 0, 2, 1 })
        {
            if (index == 1 && !parameters.calculateTransients)
                continue;

            auto part = newBuffer (n);
            const auto& source = analysis.getResult (index);

            // The new buffer already holds zeros, so a cleared source needs no copy. Otherwise the
            // source must offer at least n samples.
            if (n > 0 && !source.hasBeenCleared())
                juce::FloatVectorOperations::copy (VariantBuffer::fromVar (part)->getWritePointer(),
                                                   source.getReadPointer (0), n);

            result.add (part);
        }

        // The spectra are freed before the frames become script buffers.
        noiseFrames = analysis.takeNoiseFrames();
    }

    juce::Array<juce::var> frames;
    frames.ensureStorageAllocated ((int) noiseFrames.size());

    for (auto& frame : noiseFrames)
    {
        auto f = newBuffer (frame.getNumSamples());

        if (frame.getNumSamples() > 0)
            juce::FloatVectorOperations::copy (VariantBuffer::fromVar (f)->getWritePointer(), frame.getReadPointer (0),
                                               frame.getNumSamples());

        frames.add (f);
        // Each frame is released as soon as it has been copied, so the full set of frames is not
        // held twice at the end of the loop.
        frame.setSize (0, 0);
    }

    // The frame list comes last, after the parts: it is element 2 without transients and element 3
    // with them. It is added even when it is empty.
    result.add (frames);
    return result;
}
} // namespace

// The lambdas capture nothing and find their buffer through the call's this-object. As they are
// written inside a member function they may use the private AudioBuffer, while the free helpers
// above keep to the public interface.
void VariantBuffer::addMethods()
{
    setMethod ("normalise",
               [] (const Args& a) -> juce::var
               {
                   if (auto* b = self (a); b != nullptr && b->size() > 0)
                   {
                       const auto peak = b->buffer.getMagnitude (0, 0, b->size());

                       // A peak of 0.25 gives a gain of 4 and brings the loudest sample to 1 or
                       // -1. Silence is left untouched, since its gain would be a division by
                       // zero.
                       if (peak > 0.0f)
                           juce::FloatVectorOperations::multiply (b->getWritePointer(), 1.0f / peak, b->size());
                   }

                   return 0;
               });

    setMethod ("toCharString",
               [] (const Args& a) -> juce::var
               {
                   if (auto* b = self (a))
                       return toCharString (*b, a);

                   return {};
               });

    setMethod ("detectPitch",
               [] (const Args& a) -> juce::var
               {
                   if (self (a) == nullptr)
                       return 0;

                   if (a.numArguments == 0)
                       throw juce::String ("samplerate expected as first argument");

                   // (sample rate, offset, count): the range as the other range methods take it.
                   auto* b = self (a);
                   // The range starts at argument 1, because argument 0 is the sample rate.
                   const auto range = rangeArguments (a, b->size(), 1);
                   // JUCE's AudioBuffer wants writable channel pointers even for a const view. The
                   // samples are not copied, but asking for the pointer ends the buffer's is-clear
                   // state.
                   float* channels[] = { b->getWritePointer() };
                   const juce::AudioBuffer<float> view (channels, 1, b->size());
                   return PitchDetection::detectPitch (view, range.getStart(), range.getLength(), (double) arg (a, 0));
               });

    setMethod ("applyMedianFilter",
               [] (const Args& a) -> juce::var
               {
                   auto* b = self (a);

                   if (b == nullptr || a.numArguments == 0)
                       return {};

                   auto result = newBuffer (b->size());

                   if (b->size() > 0)
                   {
                       // The window is at least one sample long, also for zero, negative or
                       // non-numeric arguments. The filter writes into a new buffer, so the source
                       // keeps its samples.
                       MedianFilter::Window filter (juce::jmax (1, (int) arg (a, 0)));
                       filter.prepare (b->size());
                       filter.process (b->getReadPointer(), fromVar (result)->getWritePointer(), b->size());
                   }

                   return result;
               });

    setMethod ("decompose",
               [] (const Args& a) -> juce::var
               {
                   if (auto* b = self (a))
                       return decompose (*b, a);

                   return {};
               });

    setMethod ("indexOfPeak",
               [] (const Args& a) -> juce::var
               {
                   auto* b = self (a);

                   if (b == nullptr)
                       return 0;

                   const auto r = rangeArguments (a, b->size());
                   int index = r.getStart();
                   float peak = 0.0f;

                   for (int i = r.getStart(); i < r.getEnd(); ++i)
                   {
                       const auto m = std::abs (b->getReadPointer()[i]);

                       // The strict comparison keeps the first of equal peaks: 0.2, -0.9, 0.9
                       // gives index 1. A silent range answers with its start, and NaN is passed
                       // over because it never compares greater.
                       if (m > peak)
                       {
                           peak = m;
                           index = i;
                       }
                   }

                   return index;
               });

    setMethod ("toBase64",
               [] (const Args& a) -> juce::var
               {
                   if (auto* b = self (a))
                       return toBase64 (*b);

                   return 0;
               });

    setMethod ("fromBase64",
               [] (const Args& a) -> juce::var
               {
                   auto* b = self (a);

                   if (b == nullptr)
                       return 0;

                   if (a.numArguments == 0)
                       throw juce::String ("expected string");

                   return fromBase64 (*b, arg (a, 0).toString());
               });

    setMethod ("getMagnitude",
               [] (const Args& a) -> juce::var
               {
                   auto* b = self (a);

                   if (b == nullptr)
                       return 0;

                   const int length = b->size();
                   // Follows the same order as rangeArguments: the count is fixed first and the
                   // offset gives way to it.
                   const int count = a.numArguments > 1 ? juce::jlimit (0, length, (int) arg (a, 1)) : length;
                   const int offset =
                       a.numArguments > 0 ? juce::jlimit (0, juce::jmax (0, length - count), (int) arg (a, 0)) : 0;

                   // Zero is answered before channel 0 is touched, as an empty buffer may have no
                   // channel at all.
                   if (length == 0 || count == 0)
                       return 0.0;

                   return (double) b->buffer.getMagnitude (0, offset, count);
               });

    setMethod ("getRMSLevel",
               [] (const Args& a) -> juce::var
               {
                   auto* b = self (a);

                   if (b == nullptr)
                       return 0;

                   const auto r = rangeArguments (a, b->size());
                   // The empty case is kept away from the AudioBuffer, whose channel 0 may not
                   // exist.
                   return r.isEmpty() ? 0.0 : (double) b->buffer.getRMSLevel (0, r.getStart(), r.getLength());
               });

    setMethod ("trim",
               [] (const Args& a) -> juce::var
               {
                   auto* b = self (a);

                   if (b == nullptr)
                       return {};

                   const int length = b->size();
                   // The leading cut stops at the last sample, while the trailing cut may take all
                   // that remains. For 10 samples, (20, 0) leaves the last one and (4, 8) cuts 4
                   // and 6, which gives an empty buffer.
                   const int leading = juce::jlimit (0, juce::jmax (0, length - 1), (int) arg (a, 0));
                   const int trailing = juce::jlimit (0, length - leading, (int) arg (a, 1));
                   const int n = juce::jmax (0, length - leading - trailing);

                   // The result owns a copy, unlike that of getSlice, so later changes to either
                   // buffer do not show in the other.
                   auto result = newBuffer (n);

                   if (n > 0)
                       juce::FloatVectorOperations::copy (fromVar (result)->getWritePointer(),
                                                          b->getReadPointer() + leading, n);

                   return result;
               });

    setMethod ("getPeakRange",
               [] (const Args& a) -> juce::var
               {
                   auto* b = self (a);

                   if (b == nullptr)
                       return juce::Array<juce::var> ({ 0, 0 });

                   return peakRange (*b, rangeArguments (a, b->size()));
               });

    setMethod ("getNextZeroCrossing",
               [] (const Args& a) -> juce::var
               {
                   // Without a start there is no search, on a buffer or not.
                   if (a.numArguments == 0)
                       return -1;

                   auto* b = self (a);

                   if (b == nullptr)
                       return 0;

                   const float* d = b->getReadPointer();

                   // Only rising crossings count, and the index returned is that of the negative
                   // sample before the step: -0.5, 0.5 gives 0. Both comparisons are strict, so a
                   // pair containing an exact zero does not match. The bound i + 1 keeps the
                   // second read inside the buffer.
                   for (int i = juce::jmax (0, (int) arg (a, 0)); i + 1 < b->size(); ++i)
                       if (d[i] < 0.0f && d[i + 1] > 0.0f)
                           return i;

                   return -1;
               });

    setMethod ("getSlice",
               [] (const Args& a) -> juce::var
               {
                   auto* b = self (a);

                   if (b == nullptr)
                       return {};

                   const int length = b->size();
                   // Here the offset is settled first and the count shrinks to fit, the reverse of
                   // rangeArguments: for 100 samples, (80, 50) gives the 20 samples from index 80.
                   const int offset = juce::jlimit (0, length, (int) arg (a, 0));
                   int count = length - offset;

                   if (a.numArguments > 1)
                       count = juce::jlimit (0, count, (int) arg (a, 1));

                   auto* slice = new VariantBuffer (0);
                   juce::var result (slice);
                   // The slice shares its samples with the source, so writes on one side show on
                   // the other. It also holds a reference that keeps the source object alive after
                   // the script has dropped it.
                   slice->referToBuffer (*b, offset, count);
                   return result;
               });

    setMethod ("resample",
               [] (const Args& a) -> juce::var
               {
                   if (auto* b = self (a))
                       return resample (*b, a);

                   return {};
               });
}

//==============================================================================
VariantBuffer::Factory::Factory()
{
    // All views are made up front, so referTo reuses objects instead of creating them. The pool's
    // own reference is the one that remains when no script holds a view.
    for (int i = 0; i < poolSize; ++i)
        pool.add (new VariantBuffer (0));

    setMethod ("create",
               [] (const Args& a) -> juce::var {
                   // The size is read only when there is exactly one argument; any other number of
                   // arguments gives an empty buffer.
                   return newBuffer (a.numArguments == 1 ? checkedSampleCount ((double) a.arguments[0], "Buffer.create")
                                                         : 0);
               });

    setMethod ("referTo", [this] (const Args& a) { return referTo (a); });
}

juce::var VariantBuffer::Factory::referTo (const Args& a)
{
    // The method is bound to this factory's pool, but a script can copy a method to another object
    // as a property. A call through such an object is refused.
    if (a.thisObject.getObject() != this)
        throw juce::String ("Factory Object is wrong");

    auto* target = fromVar (arg (a, 0));

    if (target == nullptr)
        throw juce::String ("Referenced object is not a buffer");

    for (auto* b : pool)
    {
        // A count of 1 means that only the pool holds the view, so it is free again once scripts
        // have dropped it. A pooled view passed in as the target is also held by the argument, so
        // it cannot be picked to refer to itself.
        if (b->getReferenceCount() != 1)
            continue;

        const int offset = a.numArguments > 1 ? (int) a.arguments[1] : 0;
        const int count = a.numArguments > 2 ? (int) a.arguments[2] : -1;
        // Out-of-range numbers are clamped in referToBuffer, where any negative count means the
        // rest. The view goes on holding its target after the script lets go, until it is lent out
        // again or the pool is destroyed.
        b->referToBuffer (*target, offset, count);
        return juce::var (b);
    }

    // Reached when all 64 views are still held outside the pool; a view in use is never taken
    // back.
    throw juce::String ("Buffer stack size reached!");
}

} // namespace vezu
