// The "FFT" object of Engine.createFFT: a short-time Fourier analysis of script buffers. The
// input is cut into overlapping windowed chunks; script functions receive each chunk's magnitude
// and phase spectra and may change them; optionally the spectra are transformed back and
// overlap-added into output buffers, and spectrogram images of input and output are made (the
// input one is what Graphics.drawFFTSpectrum paints).
//
// Threads: the script methods and the spectrum functions run on the calling script's thread;
// the images are read on the message thread (under imageLock).
#pragma once

#include "runtime/fft/RealFft.h"
#include "runtime/fft/Spectrum2D.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/threading/SimpleReadWriteLock.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <atomic>

namespace vezu
{
class VariantBuffer;
}

namespace vezu::ScriptingObjects
{

class ScriptFFT final : public ConstScriptingObject, public Spectrum2D::Holder
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScriptFFT>;

    explicit ScriptFFT (JavascriptProcessor* p);
    ~ScriptFFT() override;

    juce::Identifier getObjectTypeName() const override { return "FFT"; }
    bool objectExists() const override { return true; }

    static ScriptFFT* fromVar (const juce::var& v) { return dynamic_cast<ScriptFFT*> (v.getObject()); }

    // Script methods ------------------------------------------------------------------------------

    /** Allocates the chunk buffers; a size that is no power of two is stored but changes nothing
        else, one above maxFFTSize throws. The channel count is limited to 1 ... 16. */
    void prepare (int powerOfTwoSize, int maxNumChannels);
    void setWindowType (int windowType);
    void setOverlap (double percentageOfOverlap);
    void setMagnitudeFunction (const juce::var& f, bool convertToDecibels);
    void setPhaseFunction (const juce::var& f);
    void setEnableInverseFFT (bool shouldApplyReverseTransform);
    void setEnableSpectrum2D (bool shouldBeEnabled) { enableSpectrum2D = shouldBeEnabled; }
    void setUseFallbackEngine (bool shouldUseFallback) { useFallbackEngine = shouldUseFallback; }
    void setSpectrum2DParameters (const juce::var& jsonData);
    juce::var getSpectrum2DParameters() const;

    /** A buffer or an array of buffers; the inverse transform's output (or void without it). */
    juce::var process (const juce::var& dataToProcess);

    /** The spectrogram image into a PNG file (a File object; true when written) or into a slot
        of the spectrum list (an index; false). Sizes beyond maxImagePixels throw. */
    bool dumpSpectrum (const juce::var& target, bool output, int numFreqPixels, int numTimePixels);

    /** Replaces the spectrum list by numRows empty slots (none for 0 or less); more than
        maxSpectrumListSize throw. */
    void setUseSpectrumList (int numRows);

    static constexpr int maxFFTSize = 1 << RealFft::maxOrder;
    static constexpr int maxImagePixels = 1 << 24;
    static constexpr int maxSpectrumListSize = 1 << 16;

    // Native side -----------------------------------------------------------------------------------

    Spectrum2D::Parameters::Ptr getParameters() const override { return spectrumParameters; }

    /** The input (or output) spectrogram of the last process, null before one. Any thread. */
    juce::Image getCurrentSpectrum (bool output) const;

    /** The spectrogram turned so that time runs left to right and the lowest frequency sits at
        the bottom: numTimePixels wide, numFreqPixels high, opaque. Null without a spectrogram
        or for a size of no pixels or more than maxImagePixels. Scripting thread. */
    juce::Image getSpectrumImage (bool output, int numFreqPixels, int numTimePixels);

    /** The images "dumpSpectrum" put into slots (null images in the others). Scripting thread. */
    const juce::Array<juce::Image>& getSpectrumList() const noexcept { return spectrumList; }

    bool isSpectrum2DEnabled() const noexcept { return enableSpectrum2D; }
    bool isInverseEnabled() const noexcept { return enableInverse; }

    /** The "FFT Display" view of the spectrograms. Message thread. */
    juce::Component* createDebugPopupComponent (juce::Component* parent) override;

    class FFTDebugComponent;

    /** The last message the object reported (scripts' errors here are not raised). */
    const juce::String& getLastErrorMessage() const noexcept { return lastErrorMessage; }

    int getHopSize() const;
    int getNumChannelRecords() const noexcept { return channelData.size(); }

private:
    struct ChannelRecord
    {
        juce::ReferenceCountedObjectPtr<VariantBuffer> work, inverse, magnitude, phase;
    };

    void reportScriptError (const juce::String& message);
    bool isPrepared() const noexcept { return numChannels > 0 && sampleRate > 0 && fftSize > 0; }
    void prepareAgain();
    void makeSpectrogram (const juce::AudioSampleBuffer& source, bool output);
    static bool isLive (const WeakCallbackHolder& f) { return f.isValid(); }

    /** Hands the records' buffers of one kind to a function, as one buffer or an array. */
    void callWith (WeakCallbackHolder& f, juce::ReferenceCountedObjectPtr<VariantBuffer> ChannelRecord::*member,
                   int numGroups, int offset);

    bool useFallbackEngine = false, convertToDecibels = false;
    std::atomic<bool> enableInverse{ false }, enableSpectrum2D{ false }; // the debug view reads them
    int sampleRate = 0, fftSize = 0, numChannels = 0, windowType = 0, fftSizeForProcessing = 0;
    double overlap = 0.0;

    juce::HeapBlock<float> windowBuffer;
    int windowBufferSize = 0;
    juce::HeapBlock<float> spectrumScratch;

    Spectrum2D::Parameters::Ptr spectrumParameters;
    juce::Array<ChannelRecord> channelData;
    juce::Array<juce::var> callbackData;
    std::unique_ptr<RealFft> fftEngine;
    WeakCallbackHolder magnitudeFunction, phaseFunction;
    SimpleReadWriteLock lock;

    mutable juce::SpinLock imageLock;
    juce::Image inputSpectrumImage, outputSpectrumImage;
    juce::Array<juce::Image> spectrumList;
    juce::String lastErrorMessage;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptFFT)
};

} // namespace vezu::ScriptingObjects
