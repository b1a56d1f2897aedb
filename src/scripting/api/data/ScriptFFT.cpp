/*
 * Cuts the audio buffers a script passes in into overlapping, windowed chunks, transforms each one
 * and hands magnitude and phase to script callbacks, with an optional inverse transform that adds
 * the chunks up again. prepare has to run before process: it builds the window, the buffers of
 * each channel and the engine, and setters that affect these run it again. The engine and the
 * callbacks are replaced under a write lock, while process holds the read lock for its whole chunk
 * loop. Besides the callbacks, process can render spectrogram images of its input and output,
 * which have a spin lock of their own and are exported as a PNG file or into a list of images.
 */
#include "scripting/api/data/ScriptFFT.h"

#include "runtime/containers/VariantBuffer.h"
#include "runtime/gui/ImageEffects.h"
#include "scripting/api/data/ScriptFFTDebugComponent.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

namespace
{
// Result of the wrapped methods that return nothing, so the script sees undefined.
juce::var scriptFFTNone()
{
    return juce::var::undefined();
}

// Upper limit prepare clamps the channel count to; process stops when it gets more channels than
// were prepared.
constexpr int maxChannels = 16;
} // namespace

ScriptFFT::ScriptFFT (JavascriptProcessor* p)
    : ConstScriptingObject (p, 7), spectrumParameters (new Spectrum2D::Parameters()),
      magnitudeFunction (p, nullptr, juce::var(), 2), phaseFunction (p, nullptr, juce::var(), 2)
{
    // The values 0 to 6 reach applyWindow unchanged through setWindowType and prepare, so their
    // order must not change. prepare accepts indexes below 7; another window type needs that limit
    // raised too.
    addConstant ("Rectangle", 0);
    addConstant ("Triangle", 1);
    addConstant ("Hamming", 2);
    addConstant ("Hann", 3);
    addConstant ("BlackmanHarris", 4);
    addConstant ("Kaiser", 5);
    addConstant ("FlatTop", 6);

    // The wrappers convert with juce::var's own casts and don't check types: a size given as text
    // without digits becomes 0, which prepare then reports as no power of two.
    addFunction2 ("prepare",
                  [] (ApiClass* o, const juce::var& size, const juce::var& channels)
                  {
                      ApiClass::as<ScriptFFT> (o).prepare ((int) size, (int) channels);
                      return scriptFFTNone();
                  });
    addFunction1 ("setWindowType",
                  [] (ApiClass* o, const juce::var& t)
                  {
                      ApiClass::as<ScriptFFT> (o).setWindowType ((int) t);
                      return scriptFFTNone();
                  });
    addFunction1 ("setOverlap",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      ApiClass::as<ScriptFFT> (o).setOverlap ((double) v);
                      return scriptFFTNone();
                  });
    addFunction2 ("setMagnitudeFunction",
                  [] (ApiClass* o, const juce::var& f, const juce::var& db)
                  {
                      ApiClass::as<ScriptFFT> (o).setMagnitudeFunction (f, (bool) db);
                      return scriptFFTNone();
                  });
    addFunction1 ("setPhaseFunction",
                  [] (ApiClass* o, const juce::var& f)
                  {
                      ApiClass::as<ScriptFFT> (o).setPhaseFunction (f);
                      return scriptFFTNone();
                  });
    addFunction1 ("setEnableInverseFFT",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      ApiClass::as<ScriptFFT> (o).setEnableInverseFFT ((bool) v);
                      return scriptFFTNone();
                  });
    addFunction1 ("setEnableSpectrum2D",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      ApiClass::as<ScriptFFT> (o).setEnableSpectrum2D ((bool) v);
                      return scriptFFTNone();
                  });
    addFunction1 ("setUseFallbackEngine",
                  [] (ApiClass* o, const juce::var& v)
                  {
                      ApiClass::as<ScriptFFT> (o).setUseFallbackEngine ((bool) v);
                      return scriptFFTNone();
                  });
    addFunction1 ("setSpectrum2DParameters",
                  [] (ApiClass* o, const juce::var& data)
                  {
                      ApiClass::as<ScriptFFT> (o).setSpectrum2DParameters (data);
                      return scriptFFTNone();
                  });
    addFunction0 ("getSpectrum2DParameters",
                  [] (ApiClass* o) { return ApiClass::as<ScriptFFT> (o).getSpectrum2DParameters(); });
    addFunction1 ("process",
                  [] (ApiClass* o, const juce::var& data) { return ApiClass::as<ScriptFFT> (o).process (data); });
    addFunction4 (
        "dumpSpectrum",
        [] (ApiClass* o, const juce::var& target, const juce::var& output, const juce::var& freq, const juce::var& time)
        {
            return juce::var (ApiClass::as<ScriptFFT> (o).dumpSpectrum (target, (bool) output, (int) freq, (int) time));
        });
    addFunction1 ("setUseSpectrumList",
                  [] (ApiClass* o, const juce::var& n)
                  {
                      ApiClass::as<ScriptFFT> (o).setUseSpectrumList ((int) n);
                      return scriptFFTNone();
                  });
}

ScriptFFT::~ScriptFFT()
{
    magnitudeFunction.clear();
    phaseFunction.clear();
    // Cleared while the members still exist, so weak references to this object read null before
    // its buffers and engine are destroyed.
    masterReference.clear();
}

// Keeps the latest message only and does not throw, so a caller goes on after reporting unless it
// returns by itself.
void ScriptFFT::reportScriptError (const juce::String& message)
{
    // The plug-in discards these: a script keeps running with what the object could do.
    lastErrorMessage = message;
}

// Distance in samples between the starts of two chunks. An overlap of 0.75 with a size of 1024
// gives 0.25 * 1024 = 256. It is computed anew in process, which is why setOverlap need not
// prepare again.
int ScriptFFT::getHopSize() const
{
    // Halves round to even; a hop of 0 would never leave the first chunk.
    return juce::jmax (1, (int) std::nearbyint ((1.0 - overlap) * (double) fftSizeForProcessing));
}

void ScriptFFT::prepare (int N, int c)
{
    // Beyond the largest transform there is no engine, only buffers of gigabytes. Nothing is
    // stored, so the setters that prepare again keep the last good size.
    if (N > maxFFTSize)
        throw juce::String ("prepare: powerOfTwoSize must be " + juce::String (maxFFTSize) + " or less");

    sampleRate = 44100;
    fftSize = N;
    numChannels = c;

    // A power of two has a single bit set: 1024 & 1023 is 0, while 1000 & 999 leaves 992. Zero
    // would pass that test and is caught by the first condition. Returning here leaves the
    // buffers, the engine and fftSizeForProcessing of the previous preparation in use.
    if (N <= 0 || (N & (N - 1)) != 0)
    {
        reportScriptError ("powerOfTwoSize must be ... a power of two!");
        return;
    }

    // Memory is allocated only when the size changes, but the window is refilled on each call,
    // because the window type may have changed at the same size.
    if (windowBufferSize != 2 * N)
    {
        windowBuffer.allocate ((size_t) (2 * N), true);
        // Room for the N / 2 + 1 complex bins of a real transform as interleaved pairs: 513 bins
        // or 1026 floats for a size of 1024.
        spectrumScratch.allocate ((size_t) N + 2, true);
        windowBufferSize = 2 * N;
    }

    juce::FloatVectorOperations::clear (windowBuffer.get(), 2 * N);

    // Only the first N of the 2 * N values get a window; the upper half stays zero. With a type
    // outside 0 to 6 the whole buffer stays zero.
    if (juce::isPositiveAndBelow (windowType, 7))
    {
        juce::FloatVectorOperations::fill (windowBuffer.get(), 1.0f, N);
        FFTHelpers::applyWindow (windowType, windowBuffer.get(), N, false);
    }

    // The engine takes the size as an exponent: 1024 becomes 10. The check above makes the
    // logarithm a whole number, and rounding absorbs any floating-point error.
    const int order = juce::roundToInt (std::log2 ((double) N));
    spectrumParameters->setParameter ("FFTSize", order, juce::dontSendNotification);
    spectrumParameters->fftSize = N;
    fftSizeForProcessing = N;

    const int channels = juce::jlimit (1, maxChannels, c);
    // Magnitude and phase buffers exist only if a callback or the inverse transform needs them.
    // That is why changing a callback or the inverse switch has to prepare again.
    const bool wantsMagnitude = isLive (magnitudeFunction) || enableInverse;
    const bool wantsPhase = isLive (phaseFunction) || enableInverse;

    juce::Array<ChannelRecord> records;

    for (int i = 0; i < channels; ++i)
    {
        ChannelRecord r;
        // Twice the size, because process first puts N real samples here and then replaces them
        // with N complex bins of two floats each.
        r.work = new VariantBuffer (2 * N);

        if (enableInverse)
            r.inverse = new VariantBuffer (2 * N);

        if (wantsMagnitude)
            r.magnitude = new VariantBuffer (N);

        if (wantsPhase)
            r.phase = new VariantBuffer (N);

        records.add (r);
    }

    channelData.swapWith (records);

    // The engine is created before the lock is taken, so the write lock covers only the
    // replacement of the old one. process holds the read lock while it uses the engine, so the
    // replacement waits for a running loop to end.
    auto engine =
        RealFft::create (order, useFallbackEngine ? RealFft::Implementation::portable : RealFft::Implementation::fftw);
    const SimpleReadWriteLock::ScopedWriteLock sl (lock);
    fftEngine = std::move (engine);
}

// Rebuilds with the stored size and channel count after a setting has changed. Before the first
// prepare the setters only store their values, which prepare then picks up.
void ScriptFFT::prepareAgain()
{
    if (isPrepared())
        prepare (fftSize, numChannels);
}

void ScriptFFT::setWindowType (int t)
{
    windowType = t;
    spectrumParameters->windowType = t;
    prepareAgain();
}

void ScriptFFT::setOverlap (double v)
{
    // The upper limit keeps the divisor below at about 0.01 or more, so 1 / (1 - overlap) can't
    // divide by zero.
    overlap = juce::jlimit (0.0, 0.99, v);
    // Whole chunks per size, rounded up to a power of two: an overlap of 0.75 gives 4, and 0.7
    // gives 3.33, cut to 3 and raised to 4.
    spectrumParameters->oversampling = (int) juce::nextPowerOfTwo ((int) (1.0 / (1.0 - overlap)));
}

void ScriptFFT::setMagnitudeFunction (const juce::var& f, bool db)
{
    // Anything that can't be called is ignored together with the decibel flag, and the previous
    // callback stays installed.
    if (dynamic_cast<WeakCallbackHolder::CallableObject*> (f.getObject()) == nullptr)
        return;

    {
        // The inner block ends the write lock before prepareAgain, since prepare takes the same
        // lock itself. The flag changes together with the function, so process never sees one
        // without the other.
        const SimpleReadWriteLock::ScopedWriteLock sl (lock);
        convertToDecibels = db;
        magnitudeFunction = WeakCallbackHolder (getScriptProcessor(), this, f, 2);
        magnitudeFunction.incRefCount();
        magnitudeFunction.addAsSource (this, "magnitudeFunction");
    }

    prepareAgain();
}

void ScriptFFT::setPhaseFunction (const juce::var& f)
{
    if (dynamic_cast<WeakCallbackHolder::CallableObject*> (f.getObject()) == nullptr)
        return;

    {
        // Released at the end of the block for the same reason as in setMagnitudeFunction: prepare
        // locks again.
        const SimpleReadWriteLock::ScopedWriteLock sl (lock);
        phaseFunction = WeakCallbackHolder (getScriptProcessor(), this, f, 2);
        phaseFunction.incRefCount();
        phaseFunction.addAsSource (this, "phaseFunction");
    }

    prepareAgain();
}

void ScriptFFT::setEnableInverseFFT (bool shouldApply)
{
    // Preparing replaces the buffers of all channels, so setting the same value again is skipped.
    if (shouldApply != enableInverse)
    {
        enableInverse = shouldApply;
        prepareAgain();
    }
}

void ScriptFFT::setSpectrum2DParameters (const juce::var& jsonData)
{
    spectrumParameters->set (jsonData);
}

juce::var ScriptFFT::getSpectrum2DParameters() const
{
    juce::var o (new juce::DynamicObject());
    spectrumParameters->saveToObject (o);
    return o;
}

juce::Image ScriptFFT::getCurrentSpectrum (bool output) const
{
    // A juce::Image is a reference-counted handle, so the lock covers only copying the handle. The
    // caller's image stays intact when makeSpectrogram puts a new one in its place.
    const juce::SpinLock::ScopedLockType sl (imageLock);
    return output ? outputSpectrumImage : inputSpectrumImage;
}

juce::Image ScriptFFT::getSpectrumImage (bool output, int numFreqPixels, int numTimePixels)
{
    // These two reports don't end the call: an image that is already there is still converted.
    // Only a missing image returns early.
    if (fftEngine == nullptr)
        reportScriptError ("FFT engine is not initialised");
    else if (!useFallbackEngine || fftEngine->getImplementation() != RealFft::Implementation::portable)
        reportScriptError ("You must use the fallback engine if you want to dump FFT images");

    const auto source = getCurrentSpectrum (output);

    if (!source.isValid())
    {
        reportScriptError ("The spectrum was not created");
        return {};
    }

    // The product is formed in 64 bits, because 65536 * 65536 would wrap to 0 in 32 bits and pass
    // the limit.
    if (numFreqPixels <= 0 || numTimePixels <= 0 ||
        (juce::int64) numFreqPixels * (juce::int64) numTimePixels > (juce::int64) maxImagePixels)
        return {};

    // Frequency runs along the spectrogram's x and time down its y: a quarter turn puts time
    // along x and the lowest frequency (column 0) at the bottom.
    const auto resampled = ImageEffects::resize (source, numFreqPixels, numTimePixels);

    if (!resampled.isValid())
        return {};

    // Width and height are swapped against the resampled image. The pixels need no clearing, as
    // the loops below write each of them.
    juce::Image turned (juce::Image::ARGB, numTimePixels, numFreqPixels, false);
    const juce::Image::BitmapData in (resampled, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (turned, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < numFreqPixels; ++y)
        for (int x = 0; x < numTimePixels; ++x)
        {
            // With 256 frequency pixels, the top row 0 reads column 255, the highest frequency,
            // and the bottom row 255 reads column 0.
            auto c = in.getPixelColour (numFreqPixels - 1 - y, x);
            out.setPixelColour (x, y, c.withAlpha ((juce::uint8) 255));
        }

    return turned;
}

// Writes the image to a file, or stores it in the spectrum list if the target is a valid slot
// number. True means a completely written file; storing into a slot returns false as well.
// Oversized dimensions throw here, before getSpectrumImage would answer them with an empty image.
bool ScriptFFT::dumpSpectrum (const juce::var& target, bool output, int numFreqPixels, int numTimePixels)
{
    if ((juce::int64) numFreqPixels * (juce::int64) numTimePixels > (juce::int64) maxImagePixels)
        throw juce::String ("dumpSpectrum: " + juce::String (numFreqPixels) + " x " + juce::String (numTimePixels) +
                            " pixels are more than the " + juce::String (maxImagePixels) + " an image may hold");

    const auto img = getSpectrumImage (output, numFreqPixels, numTimePixels);

    if (!img.isValid())
        return false;

    if (auto* file = ScriptFile::fromVar (target))
    {
        const auto& f = file->getFile();
        // juce::FileOutputStream appends to an existing file, so the old one has to go first. This
        // happens after the image was made, so a missing spectrum leaves the old file alone.
        f.deleteFile();
        juce::FileOutputStream stream (f, 16384);

        if (!stream.openedOk())
            return false;

        juce::PNGImageFormat png;
        const bool written = png.writeImageToStream (img, stream);
        // Flushed before the status is read, since an error on buffered bytes shows only once they
        // are written.
        stream.flush();
        return written && stream.getStatus().wasOk();
    }

    if (const int slot = (int) target; juce::isPositiveAndBelow (slot, spectrumList.size()))
        spectrumList.set (slot, img);

    return false;
}

void ScriptFFT::setUseSpectrumList (int numRows)
{
    // A script's count goes straight into an allocation; a huge one would exhaust memory in the
    // host, so it is refused aloud rather than ignored.
    if (numRows > maxSpectrumListSize)
        throw juce::String ("setUseSpectrumList: " + juce::String (numRows) + " slots are more than the " +
                            juce::String (maxSpectrumListSize) + " a list may hold");

    // The new list starts with empty images, so earlier ones are dropped even if the count stays
    // the same. Zero or a negative count leaves no slots.
    juce::Array<juce::Image> slots;
    slots.resize (juce::jmax (0, numRows));
    spectrumList.swapWith (slots);
}

juce::Component* ScriptFFT::createDebugPopupComponent (juce::Component*)
{
    return new FFTDebugComponent (this);
}

void ScriptFFT::makeSpectrogram (const juce::AudioSampleBuffer& source, bool output)
{
    // The analysis runs before the lock is taken, which then guards only the exchange of the
    // handle. If the analysis yields no channels, an empty image replaces the previous one.
    Spectrum2D analyser (this, source);
    const auto data = analyser.createSpectrumBuffer (useFallbackEngine);
    auto img = data.getNumChannels() > 0 ? analyser.createSpectrumImage (data) : juce::Image();

    const juce::SpinLock::ScopedLockType sl (imageLock);
    (output ? outputSpectrumImage : inputSpectrumImage) = img;
}

// Calls a script function with the buffers selected by the member pointer and the chunk's start in
// samples. One channel passes its buffer directly, several pass an array. The script gets the
// buffers themselves and the call is synchronous, so its changes are in place when process goes on
// to the inverse transform.
void ScriptFFT::callWith (WeakCallbackHolder& f, juce::ReferenceCountedObjectPtr<VariantBuffer> ChannelRecord::*member,
                          int numGroups, int offset)
{
    callbackData.clearQuick();

    for (int g = 0; g < numGroups && g < channelData.size(); ++g)
        callbackData.add (juce::var ((channelData.getReference (g).*member).get()));

    juce::var data;

    if (!juce::isPositiveAndBelow (numGroups - 1, channelData.size()))
        reportScriptError ("channel overflow");
    else
        data = numGroups == 1 ? callbackData.getFirst() : juce::var (callbackData);

    const juce::var args[2] = { data, offset };
    f.callSyncWithArgs (args, 2);
}

juce::var ScriptFFT::process (const juce::var& dataToProcess)
{
    if (channelData.isEmpty() || fftEngine == nullptr || fftSizeForProcessing == 0)
    {
        reportScriptError ("You must call prepare before process");
        return {};
    }

    auto* single = VariantBuffer::fromVar (dataToProcess);
    const auto* list = dataToProcess.getArray();

    auto groupBuffer = [&] (int g) -> VariantBuffer*
    {
        if (single != nullptr)
            return g == 0 ? single : nullptr;

        return list != nullptr ? VariantBuffer::fromVar (list->getUnchecked (g)) : nullptr;
    };

    // The first channel sets the length for all: longer channels are cut to it, shorter ones are
    // filled up with silence.
    const int G = single != nullptr ? 1 : (list != nullptr ? list->size() : 0);
    const int L = groupBuffer (0) != nullptr ? groupBuffer (0)->size() : 0;

    if (list != nullptr)
        for (int g = 1; g < list->size(); ++g)
            if (list->getUnchecked (g).isArray())
                reportScriptError ("Illegal nested arrays");

    if (enableSpectrum2D && G > 0 && L > 0)
    {
        juce::AudioSampleBuffer copy (G, L);
        // A new AudioSampleBuffer holds undefined samples, and a channel that is missing or
        // shorter than L leaves some of them unwritten.
        copy.clear();

        for (int g = 0; g < G; ++g)
            if (auto* b = groupBuffer (g))
                copy.copyFrom (g, 0, b->getReadPointer(), juce::jmin (L, b->size()));

        makeSpectrogram (copy, false);
    }

    const SimpleReadWriteLock::ScopedReadLock sl (lock);

    // Read once, so all chunks of this call agree on which callbacks take part.
    const bool magnitudeLive = isLive (magnitudeFunction);
    const bool phaseLive = isLive (phaseFunction);

    // The input spectrogram is already done here, so an object used just for images needs no
    // callback. The inverse transform does need one: without a live callback the result is
    // undefined even if it is enabled.
    if (!magnitudeLive && !phaseLive)
    {
        if (!enableSpectrum2D)
            reportScriptError ("the process function is not defined");

        return {};
    }

    const int N = fftSizeForProcessing;
    const int hop = getHopSize();

    juce::Array<juce::var> outputs;
    juce::var result;

    if (enableInverse)
    {
        for (int g = 0; g < G; ++g)
            outputs.add (juce::var (new VariantBuffer (L)));

        // The result refers to the same reference-counted buffers as outputs, so samples added
        // later show up in it, and an early stop returns what has been written so far.
        result = G == 1 ? outputs.getFirst() : juce::var (outputs);
    }

    auto stop = [&] { return result; };
    auto& engine = *fftEngine;
    float* scratch = spectrumScratch.get();

    // With 1000 samples, a size of 512 and a hop of 256, chunks start at 0, 256, 512 and 768. The
    // last one has 232 samples and 280 zeros.
    for (int offset = 0; offset < L; offset += hop)
    {
        for (int g = 0; g < G; ++g)
        {
            if (g >= channelData.size())
            {
                reportScriptError ("channel mismatch");
                continue;
            }

            auto* work = channelData.getReference (g).work->getWritePointer();
            // The previous chunk left its spectrum here, and a short or missing channel would not
            // overwrite all of it.
            juce::FloatVectorOperations::clear (work, 2 * N);

            if (auto* b = groupBuffer (g); b != nullptr && offset < b->size())
                juce::FloatVectorOperations::copy (work, b->getReadPointer() + offset,
                                                   juce::jmin (N, b->size() - offset));
        }

        // Ends before the first transform and callback, so the record lookups below stay within
        // the prepared channels.
        if (G > channelData.size())
        {
            reportScriptError ("Channel amount mismatch");
            return stop();
        }

        for (int g = 0; g < G; ++g)
        {
            auto& r = channelData.getReference (g);
            auto* work = r.work->getWritePointer();

            // The first chunk keeps its start unweighted, so the signal is not faded in.
            const int start = offset == 0 ? N / 2 : 0;
            juce::FloatVectorOperations::multiply (work + start, windowBuffer.get() + start, 2 * N - start);

            engine.forward (work, scratch);

            // The full spectrum of N interleaved bins: the upper half mirrors the lower one.
            for (int k = 0; k <= N / 2; ++k)
            {
                work[2 * k] = scratch[2 * k];
                work[2 * k + 1] = scratch[2 * k + 1];
            }

            // The spectrum of a real signal is conjugate symmetric: for a size of 8, bins 5, 6 and
            // 7 repeat bins 3, 2 and 1 with the sign of the imaginary part flipped.
            for (int k = N / 2 + 1; k < N; ++k)
            {
                work[2 * k] = scratch[2 * (N - k)];
                work[2 * k + 1] = -scratch[2 * (N - k) + 1];
            }

            if (phaseLive || enableInverse)
                if (r.phase != nullptr)
                {
                    auto* ph = r.phase->getWritePointer();

                    // The phase is in radians from -pi to pi.
                    for (int k = 0; k < N; ++k)
                        ph[k] = std::atan2 (work[2 * k + 1], work[2 * k]);
                }

            if (magnitudeLive || enableInverse)
            {
                if (r.magnitude == nullptr)
                {
                    reportScriptError ("The magnitude buffer is not prepared. Make sure to call prepare after "
                                       "setMagnitudeFunction");
                    return stop();
                }

                auto* m = r.magnitude->getWritePointer();

                for (int k = 0; k < N; ++k)
                {
                    // Scaled so that a sine of amplitude 1 centred on a bin reads 1 with the
                    // rectangular window: its raw magnitude is N / 2, so 512 * 2 / 1024 = 1, or 0
                    // dB.
                    auto v = std::hypot (work[2 * k], work[2 * k + 1]) * 2.0f / (float) N;

                    // Zero has no logarithm and goes straight to the floor of -100 dB; smaller
                    // values are raised to it.
                    if (convertToDecibels)
                        v = v > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (v)) : -100.0f;

                    m[k] = v;
                }
            }
        }

        if (magnitudeLive)
            callWith (magnitudeFunction, &ChannelRecord::magnitude, G, offset);

        if (phaseLive)
            callWith (phaseFunction, &ChannelRecord::phase, G, offset);

        if (!enableInverse)
            continue;

        for (int g = 0; g < G; ++g)
        {
            auto& r = channelData.getReference (g);
            auto* inv = r.inverse->getWritePointer();
            const auto* m = r.magnitude->getReadPointer();
            const auto* ph = r.phase->getReadPointer();

            // Only bins 0 to N / 2 are read back, so changes a callback makes to the mirrored
            // upper half have no effect on the output.
            for (int k = 0; k <= N / 2; ++k)
            {
                auto v = m[k];

                // Undoes the decibel conversion: -20 dB becomes 0.1. The floor of -100 dB and
                // anything below it become exact silence.
                if (convertToDecibels)
                    v = v > -100.0f ? std::pow (10.0f, v / 20.0f) : 0.0f;

                // Together with the factor 2 / N above this leaves half the raw bin: for a size of
                // 1024, a raw 512 became 1 and returns as 256.
                v *= (float) N / 4.0f;
                scratch[2 * k] = v * std::cos (ph[k]);
                scratch[2 * k + 1] = v * std::sin (ph[k]);
            }

            // All 2 * N samples are cleared because the addition below can read beyond the first
            // N.
            juce::FloatVectorOperations::clear (inv, 2 * N);
            engine.inverse (scratch, inv);
            juce::FloatVectorOperations::multiply (inv, 1.0f / (float) N, N);

            auto* out = VariantBuffer::fromVar (outputs[g])->getWritePointer();
            // Overlapping chunks are summed, and the count is cut at the end of the output: at
            // offset 768 of 1000 samples only 232 are added.
            juce::FloatVectorOperations::add (out + offset, inv, juce::jmin (L - offset, 2 * N));
        }
    }

    if (enableSpectrum2D)
    {
        // The output image shows one channel: the first resynthesised one, or the single input
        // buffer without an inverse transform. A list of channels without an inverse leaves the
        // previous output image in place.
        VariantBuffer* analysed = !outputs.isEmpty() ? VariantBuffer::fromVar (outputs.getFirst()) : single;

        if (analysed != nullptr && analysed->size() > 0)
        {
            juce::AudioSampleBuffer copy (1, analysed->size());
            copy.copyFrom (0, 0, analysed->getReadPointer(), analysed->size());
            makeSpectrogram (copy, true);
        }
    }

    return result;
}

} // namespace vezu::ScriptingObjects
