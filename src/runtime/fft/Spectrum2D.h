// Spectrograms: a block of audio becomes rows of display magnitudes (one row per analysis
// frame, frequencies bent towards the low end) and then a colour image that is drawn rotated,
// so that time runs left to right and frequency bottom to top. Also the window and spectrum
// helpers the spectrogram and the script FFT object share.
#pragma once

#include "runtime/updaters/LambdaBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

namespace vezu
{

namespace FFTHelpers
{
/** 0 "Rectangle", 1 "Triangle", 2 "Hamming", 3 "Hann", 4 "Blackman Harris", 5 "Kaiser" (beta 15),
    6 "FlatTop"; empty for other values. The helpers' own description names it so; the script
    objects' summary calls it getWindowTypeName. */
juce::String getWindowType (int windowType);
juce::Array<int> getAvailableWindowTypes();

/** Multiplies the data by the window (normalised: the window sums to its length). Type 0 leaves
    the data alone, unknown types clear it. Allocates the window table: not for the audio thread.
    The runtime's own description names it so; the filter nodes' summary, applyAnalysisWindow. */
void applyWindow (int windowType, float* data, int numSamples, bool normalise);

/** Channel `channel` of the complex buffer holds interleaved (re, im) pairs; each target value
    of that channel is one pair's magnitude (as many as the target has samples and the source
    has pairs). toPhaseSpectrum gives atan2 (im, re) instead. The helpers' own description names
    these two so; the script objects' summary calls them toMagnitude and toPhase. */
void toFreqSpectrum (const juce::AudioSampleBuffer& complex, juce::AudioSampleBuffer& target, int channel);
void toPhaseSpectrum (const juce::AudioSampleBuffer& complex, juce::AudioSampleBuffer& target, int channel);

/** The reverse: pairs (magnitude cos phase, magnitude sin phase) into channel `channel`. The
    script objects' summary calls it toComplex. */
void toComplexArray (const juce::AudioSampleBuffer& magnitudes, const juce::AudioSampleBuffer& phases,
                     juce::AudioSampleBuffer& target, int channel);

/** Forward: the first channel times 2 / N (N its samples), then as decibels limited to -100
    when asked. Inverse: from decibels (-100 and below give 0) when asked, then times N / 4. The
    script objects' summary calls it scaleMagnitudes. */
void scaleFrequencyOutput (juce::AudioSampleBuffer& b, bool convertToDecibels, bool inverse);
} // namespace FFTHelpers

class Spectrum2D
{
public:
    /** 512 colours of a gradient from black to white with the stops of one scheme (0 ... 4). */
    class LookupTable : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<LookupTable>;

        LookupTable();

        /** Rebuilds the colours only when the scheme changes. */
        void setColourScheme (int newScheme);
        int getColourScheme() const noexcept { return colourScheme; }

        /** The colour of a value 0 ... 1, darkened towards 0; alpha follows the brightest channel
            when useAlpha is set. */
        juce::PixelARGB getColour (float value, bool useAlpha) const noexcept;

        static constexpr int numColours = 512;

    private:
        void build();

        int colourScheme = 2;
        juce::PixelARGB colours[numColours];
    };

    /** The settings of one spectrogram owner. Message or scripting thread, never during an
        analysis. */
    class Parameters : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Parameters>;

        Parameters();
        virtual ~Parameters() = default;

        /** The ten ids in a fixed order. */
        static const juce::Array<juce::Identifier>& getAllIds();

        /** Unknown ids and unknown "ResamplingQuality" names change nothing. */
        void setParameter (const juce::Identifier& id, const juce::var& value,
                           juce::NotificationType n = juce::sendNotificationAsync);
        juce::var getParameter (const juce::Identifier& id) const;

        /** Every id the object holds, then one "Allofem" broadcast. */
        void set (const juce::var& object);

        /** Writes every parameter into the object; anything else is left alone. The spectrogram's
            own description names it so; the script objects' summary calls it saveToJSON. */
        void saveToObject (juce::var& object) const;

        void setDefaultFFTSize();

        int order = 11;
        int fftSize = 2048;
        int dynamicRange = 110;
        int oversampling = 4;
        int gainFactor = 1000;
        int resamplingQuality = 0; // 0 "Low", 1 "Mid", 2 "High"
        int gamma = 60;
        bool standardize = false;
        int frequencyGamma = 100;
        int windowType = 4;

        LookupTable::Ptr lut;
        LambdaBroadcaster<juce::Identifier, int> notifier;

        static juce::Graphics::ResamplingQuality toGraphicsQuality (int quality) noexcept;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Parameters)
    };

    /** What owns a spectrogram's settings and bends its axes. */
    class Holder
    {
    public:
        virtual ~Holder() = default;
        virtual Parameters::Ptr getParameters() const = 0;

        /** ((dB + range) / range)^2 of a linear level, the dB limited to -range. */
        virtual float getYPosition (float level) const;

        /** 1 - x^0.2: the display position of a normalised frequency. */
        virtual float getXPosition (float normalisedFrequency) const;

        JUCE_DECLARE_WEAK_REFERENCEABLE (Holder)
    };

    /** Analyses the first channel of the source with the holder's settings (copied now). */
    Spectrum2D (Holder* holder, const juce::AudioSampleBuffer& source);

    /** One channel per frame holding fftSize / 2 display magnitudes; empty without a whole frame,
        once the holder is gone, or when it would hold more than maxSpectrumValues. The
        spectrogram's own description names it so; the script objects' summary calls it
        createSpectrumData. */
    juce::AudioSampleBuffer createSpectrumBuffer (bool useFallbackFft = false);

    /** The colour image of a magnitude buffer: width = magnitudes per row, height = rows. */
    juce::Image createSpectrumImage (const juce::AudioSampleBuffer& magnitudes) const;

    /** Draws the image rotated a quarter turn into the area. */
    static void draw (juce::Graphics& g, const juce::Image& img, juce::Rectangle<int> area,
                      juce::Graphics::ResamplingQuality quality);

    /** The transform draw() uses. */
    static juce::AffineTransform getTransform (const juce::Image& img, juce::Rectangle<int> area);

    /** 128 MB of magnitudes (and as much again for the image). */
    static constexpr juce::int64 maxSpectrumValues = 1 << 25;

    Parameters::Ptr parameters;
    bool useAlpha = false;

private:
    juce::WeakReference<Holder> holder;
    const juce::AudioSampleBuffer& originalSource;
};

} // namespace vezu
