/*
 * Measures audio frame by frame into rows of magnitudes, maps those rows to colours and draws the
 * result turned by a quarter. The constructor copies the holder's settings, so later changes there
 * don't reach a running analysis. createSpectrumBuffer() still needs the holder for its frequency
 * axis and reads the source through a reference, so both must be alive when it runs. Its rows go
 * to createSpectrumImage(), which needs just the copied settings, and the image goes to draw().
 * The stateless FFTHelpers supply the window.
 */
#include "runtime/fft/Spectrum2D.h"

#include "runtime/fft/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace vezu
{

namespace FFTHelpers
{
juce::String getWindowType (int windowType)
{
    // The type number is the index here, so the names, the bound of 7, getAvailableWindowTypes()
    // and the switch in applyWindow() have to change together.
    static const char* names[] = { "Rectangle", "Triangle", "Hamming", "Hann", "Blackman Harris", "Kaiser", "FlatTop" };
    return juce::isPositiveAndBelow (windowType, 7) ? juce::String (names[windowType]) : juce::String();
}

juce::Array<int> getAvailableWindowTypes()
{
    return { 0, 1, 2, 3, 4, 5, 6 };
}

void applyWindow (int windowType, float* data, int numSamples, bool normalise)
{
    using W = juce::dsp::WindowingFunction<float>;

    // A rectangle needs no work even when normalised, as its ones already sum to the length. The
    // length test also keeps a negative count from becoming a huge size_t below.
    if (numSamples <= 0 || windowType == 0)
        return;

    W::WindowingMethod method;

    switch (windowType)
    {
    case 1:
        method = W::triangular;
        break;
    case 2:
        method = W::hamming;
        break;
    case 3:
        method = W::hann;
        break;
    case 4:
        method = W::blackmanHarris;
        break;
    case 5:
        method = W::kaiser;
        break;
    case 6:
        method = W::flatTop;
        break;
    default:
        // An unknown type gives silence instead of unwindowed data, so a spectrogram made with one
        // has no signal left to show.
        juce::FloatVectorOperations::clear (data, numSamples);
        return;
    }

    juce::HeapBlock<float> table ((size_t) numSamples);
    // The last argument is the Kaiser beta; the other methods ignore it.
    W::fillWindowingTables (table.get(), (size_t) numSamples, method, normalise, 15.0f);
    juce::FloatVectorOperations::multiply (data, table.get(), numSamples);
}

namespace
{
bool hasChannel (const juce::AudioSampleBuffer& b, int channel)
{
    return juce::isPositiveAndBelow (channel, b.getNumChannels());
}

// Calls f on each (re, im) pair of one channel. A channel missing on either side leaves the target
// untouched, as do target samples beyond the last pair. 1024 source samples fill at most 512
// values, and an odd last sample is ignored.
template <typename Function>
void fromPairs (const juce::AudioSampleBuffer& complex, juce::AudioSampleBuffer& target, int channel, Function f)
{
    if (!hasChannel (complex, channel) || !hasChannel (target, channel))
        return;

    const auto* c = complex.getReadPointer (channel);
    auto* t = target.getWritePointer (channel);
    const int n = juce::jmin (target.getNumSamples(), complex.getNumSamples() / 2);

    for (int i = 0; i < n; ++i)
        t[i] = f (c[2 * i], c[2 * i + 1]);
}
} // namespace

void toFreqSpectrum (const juce::AudioSampleBuffer& complex, juce::AudioSampleBuffer& target, int channel)
{
    fromPairs (complex, target, channel, [] (float re, float im) { return std::hypot (re, im); });
}

void toPhaseSpectrum (const juce::AudioSampleBuffer& complex, juce::AudioSampleBuffer& target, int channel)
{
    fromPairs (complex, target, channel, [] (float re, float im) { return std::atan2 (im, re); });
}

// Each pair takes two target samples, so the shortest of the three buffers sets the count. The
// target must not share memory with the inputs: writing pair 0 would overwrite values 0 and 1
// before they have been used.
void toComplexArray (const juce::AudioSampleBuffer& magnitudes, const juce::AudioSampleBuffer& phases,
                     juce::AudioSampleBuffer& target, int channel)
{
    if (!hasChannel (magnitudes, channel) || !hasChannel (phases, channel) || !hasChannel (target, channel))
        return;

    const auto* m = magnitudes.getReadPointer (channel);
    const auto* p = phases.getReadPointer (channel);
    auto* t = target.getWritePointer (channel);
    const int n = juce::jmin (target.getNumSamples() / 2, magnitudes.getNumSamples(), phases.getNumSamples());

    for (int i = 0; i < n; ++i)
    {
        t[2 * i] = m[i] * std::cos (p[i]);
        t[2 * i + 1] = m[i] * std::sin (p[i]);
    }
}

void scaleFrequencyOutput (juce::AudioSampleBuffer& b, bool convertToDecibels, bool inverse)
{
    const int n = b.getNumSamples();

    if (n == 0 || b.getNumChannels() == 0)
        return;

    // Other channels stay as they are. Forward with 1024 samples, a magnitude of 512 becomes 1, or
    // 0 dB.
    auto* d = b.getWritePointer (0);

    if (!inverse)
    {
        juce::FloatVectorOperations::multiply (d, 2.0f / (float) n, n);

        // The test for zero and below keeps log10 away from values it has no finite result for.
        if (convertToDecibels)
            for (int i = 0; i < n; ++i)
                d[i] = d[i] > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (d[i])) : -100.0f;

        return;
    }

    // Decibels have to become linear before the scale is applied. With 1024 samples, -20 dB
    // becomes 0.1 and then 25.6.
    if (convertToDecibels)
        for (int i = 0; i < n; ++i)
            d[i] = d[i] > -100.0f ? std::pow (10.0f, d[i] / 20.0f) : 0.0f;

    // The forward scale's reciprocal, halved.
    juce::FloatVectorOperations::multiply (d, (float) n / 4.0f, n);
}
} // namespace FFTHelpers

// Lookup table ----------------------------------------------------------------------------------

Spectrum2D::LookupTable::LookupTable()
{
    build();
}

void Spectrum2D::LookupTable::setColourScheme (int newScheme)
{
    // A rebuild computes the whole table again, so setting the same scheme twice costs nothing.
    if (newScheme != colourScheme)
    {
        colourScheme = newScheme;
        build();
    }
}

void Spectrum2D::LookupTable::build()
{
    juce::ColourGradient grad (juce::Colours::black, 0.0f, 0.0f, juce::Colours::white, 1.0f, 0.0f, false);

    // Scales the brightness and makes the colour opaque; the factors used below are under 1, so
    // they darken.
    auto brighter = [] (juce::uint32 rgb, float factor)
    {
        const auto c = juce::Colour (0xFF000000 | rgb);
        return c.withBrightness (juce::jmin (1.0f, c.getBrightness() * factor));
    };

    switch (colourScheme)
    {
    case 1:
        grad.addColour (0.2, juce::Colour (0xFF0000FF));
        grad.addColour (0.4, juce::Colour (0xFF008000));
        grad.addColour (0.6, juce::Colour (0xFFFFFF00));
        grad.addColour (0.8, juce::Colour (0xFFFFA500));
        grad.addColour (0.9, juce::Colour (0xFFFF0000));
        break;
    case 2:
        grad.addColour (0.2, brighter (0x537374, 0.5f));
        grad.addColour (0.4, brighter (0x57339D, 0.8f));
        grad.addColour (0.6, brighter (0xB35259, 0.9f));
        grad.addColour (0.8, juce::Colour (0xFFFF8C00));
        grad.addColour (0.9, juce::Colour (0xFFC0A252));
        break;
    case 3:
        grad.addColour (0.33, juce::Colour (0xFF3A6666));
        grad.addColour (0.66, juce::Colour (0xFF90FFB1));
        break;
    case 4:
        grad.addColour (0.33, juce::Colour (0xFF666666));
        grad.addColour (0.66, juce::Colour (0xFF9D629A));
        break;
    // Scheme 0 and unknown numbers keep the plain black to white gradient.
    default:
        break;
    }

    for (int i = 0; i < numColours; ++i)
        colours[i] = grad.getColourAtPosition ((double) i / (double) (numColours - 1)).getPixelARGB();
}

juce::PixelARGB Spectrum2D::LookupTable::getColour (float value, bool useAlpha) const noexcept
{
    // The clamp is needed at the top as well: 1.0 gives 512, one past the last entry. Standardised
    // values can be negative or above 1 and end on the first or last colour.
    const auto index = juce::jlimit (0, numColours - 1, juce::roundToInt (value * (float) numColours));
    auto c = colours[index];
    // Darkens low values on top of the gradient: 0.5 takes entry 256 at 65 % brightness, and 1.0
    // keeps its full colour.
    const auto scale = juce::jlimit (0.0f, 1.0f, value * 0.7f + 0.3f);

    const auto r = (juce::uint8) ((float) c.getRed() * scale);
    const auto g = (juce::uint8) ((float) c.getGreen() * scale);
    const auto b = (juce::uint8) ((float) c.getBlue() * scale);
    const auto a = useAlpha ? juce::jmax (r, g, b) : (juce::uint8) 255;

    juce::PixelARGB p;
    p.setARGB (a, r, g, b);
    return p;
}

// Parameters ------------------------------------------------------------------------------------

Spectrum2D::Parameters::Parameters() : lut (new LookupTable()) {}

const juce::Array<juce::Identifier>& Spectrum2D::Parameters::getAllIds()
{
    // The position of an id is its case number in setParameter() and getParameter(), so reordering
    // or inserting ids means changing both switches.
    static const juce::Array<juce::Identifier> ids{ "FFTSize",      "DynamicRange", "Oversampling",
                                                    "ColourScheme", "GainFactor",   "ResamplingQuality",
                                                    "Gamma",        "Standardize",  "FrequencyGamma",
                                                    "WindowType" };
    return ids;
}

namespace
{
const juce::StringArray& qualityNames()
{
    static const juce::StringArray names{ "Low", "Mid", "High" };
    return names;
}
} // namespace

juce::Graphics::ResamplingQuality Spectrum2D::Parameters::toGraphicsQuality (int quality) noexcept
{
    switch (quality)
    {
    case 1:
        return juce::Graphics::mediumResamplingQuality;
    case 2:
        return juce::Graphics::highResamplingQuality;
    default:
        return juce::Graphics::lowResamplingQuality;
    }
}

void Spectrum2D::Parameters::setParameter (const juce::Identifier& id, const juce::var& value, juce::NotificationType n)
{
    const auto& ids = getAllIds();
    const auto index = ids.indexOf (id);
    const int v = (int) value;

    switch (index)
    {
    case 0:
        // The value is the exponent, not the size: 11 gives 2048 samples. Passing 2048 itself
        // would be limited to 13, which is 8192.
        order = juce::jlimit (7, 13, v);
        fftSize = 1 << order;
        break;
    case 1:
        dynamicRange = v;
        break;
    case 2:
        oversampling = v;
        break;
    case 3:
        lut->setColourScheme (v);
        break;
    case 4:
        gainFactor = v;
        break;
    case 5:
    {
        const auto q = qualityNames().indexOf (value.toString());

        // Returning here, as for an unknown id, also skips the notification.
        if (q < 0)
            return;

        resamplingQuality = q;
        break;
    }
    case 6:
        gamma = juce::jlimit (0, 150, v);
        break;
    case 7:
        standardize = (bool) value;
        break;
    case 8:
        frequencyGamma = juce::jlimit (100, 200, v);
        break;
    case 9:
        windowType = v;
        break;
    default:
        return;
    }

    if (n != juce::dontSendNotification)
        notifier.sendMessage (n, id, v);
}

// Gives each value in the form setParameter() accepts, the resampling quality as its name, so
// settings can be saved and restored through an object. Unknown ids give 0.
juce::var Spectrum2D::Parameters::getParameter (const juce::Identifier& id) const
{
    switch (getAllIds().indexOf (id))
    {
    case 0:
        return order;
    case 1:
        return dynamicRange;
    case 2:
        return oversampling;
    case 3:
        return lut->getColourScheme();
    case 4:
        return gainFactor;
    case 5:
        return qualityNames()[resamplingQuality];
    case 6:
        return gamma;
    case 7:
        return standardize;
    case 8:
        return frequencyGamma;
    case 9:
        return windowType;
    default:
        return 0;
    }
}

void Spectrum2D::Parameters::set (const juce::var& object)
{
    if (auto* o = object.getDynamicObject())
        for (const auto& id : getAllIds())
            if (o->hasProperty (id))
                setParameter (id, o->getProperty (id), juce::dontSendNotification);

    // Listeners get one message for the whole set instead of one per id. It is sent even when the
    // argument holds no object and nothing has changed.
    notifier.sendMessage (juce::sendNotificationAsync, juce::Identifier ("Allofem"), 0);
}

void Spectrum2D::Parameters::saveToObject (juce::var& object) const
{
    // The var must already hold a DynamicObject; none is created here.
    if (auto* o = object.getDynamicObject())
        for (const auto& id : getAllIds())
            o->setProperty (id, getParameter (id));
}

void Spectrum2D::Parameters::setDefaultFFTSize()
{
    setParameter ("FFTSize", 11, juce::dontSendNotification);
    notifier.sendMessage (juce::sendNotificationSync, juce::Identifier ("All"), -1);
}

// Holder ----------------------------------------------------------------------------------------

float Spectrum2D::Holder::getYPosition (float level) const
{
    const auto p = getParameters();
    const auto range = (float) (p != nullptr ? p->dynamicRange : 110);
    // Zero and negative levels have no logarithm and land on the floor. With a range of 110, a
    // level of 0.1 is -20 dB, giving (90 / 110) squared, about 0.67.
    const auto db = level > 0.0f ? juce::jmax (-range, 20.0f * std::log10 (level)) : -range;
    const auto y = (db + range) / range;
    return y * y;
}

float Spectrum2D::Holder::getXPosition (float normalisedFrequency) const
{
    // Falls from 1 at frequency 0 to 0 at frequency 1, steeply at first: 1/32 is already at 0.5.
    return 1.0f - std::pow (normalisedFrequency, 0.2f);
}

// Analysis --------------------------------------------------------------------------------------

Spectrum2D::Spectrum2D (Holder* h, const juce::AudioSampleBuffer& source)
    : parameters (new Parameters()), holder (h), originalSource (source)
{
    // The analysis reads one consistent copy of the owner's settings.
    if (h != nullptr)
        if (auto p = h->getParameters())
        {
            // Going through an object copies the values but not the lookup table pointer, so this
            // analysis keeps its own table.
            juce::var o (new juce::DynamicObject());
            p->saveToObject (o);

            for (const auto& id : Parameters::getAllIds())
                parameters->setParameter (id, o[id], juce::dontSendNotification);

            // setParameter() derived the size from the order; the owner's public fftSize could
            // have been set apart from it. createSpectrumBuffer() returns an empty buffer when the
            // size and the transform disagree.
            parameters->fftSize = p->fftSize;
        }
}

juce::AudioSampleBuffer Spectrum2D::createSpectrumBuffer (bool useFallbackFft)
{
    auto* h = holder.get();
    const auto& p = *parameters;
    const int F = p.fftSize;
    const int O = juce::jmax (1, p.oversampling);
    const int S = originalSource.getNumSamples();

    if (h == nullptr || originalSource.getNumChannels() == 0 || F < 2)
        return {};

    // Frames start F / O samples apart. 44100 samples with F = 2048 and O = 4 give 21 * 4 - 1 = 83
    // frames. The 64-bit product holds even for a huge oversampling, so the limit below can reject
    // it.
    const auto frames = (juce::int64) (S / F) * (juce::int64) O - 1;

    // An oversampling from a script could ask for more rows than memory holds.
    if (frames <= 0 || frames * (F / 2) > maxSpectrumValues)
        return {};

    const int numFrames = (int) frames;

    auto fft =
        RealFft::create (p.order, useFallbackFft ? RealFft::Implementation::portable : RealFft::Implementation::fftw);

    if (fft == nullptr || fft->getSize() != F)
        return {};

    const int half = F / 2;
    juce::AudioSampleBuffer result (numFrames, half);
    result.clear();

    juce::HeapBlock<float> input ((size_t) F), spectrum ((size_t) F + 2), magnitudes ((size_t) half + 1),
        window ((size_t) F);

    // The ones are needed because applyWindow() multiplies what is there, and for type 0 leaves it
    // alone.
    juce::FloatVectorOperations::fill (window.get(), 1.0f, F);
    FFTHelpers::applyWindow (p.windowType, window.get(), F, true);

    juce::HeapBlock<float> positions ((size_t) half);

    // The positions are the same for each frame, so the virtual call and its power are done once
    // per column.
    for (int i = 0; i < half; ++i)
        positions[i] = h->getXPosition ((float) i / (float) half);

    // A range of 140 dB or more switches the floor off; 110 gives about 0.000003.
    const float floorGain = -p.dynamicRange <= -140 ? 0.0f : std::pow (10.0f, (float) -p.dynamicRange / 20.0f);
    const float exponent = (float) p.gamma / 100.0f;
    const auto* src = originalSource.getReadPointer (0);

    // Neighbours beyond either end repeat the end bin: wrapping round would mix DC into the top.
    auto bin = [&] (int k) { return magnitudes[juce::jlimit (0, half - 1, k)]; };

    for (int frame = 0; frame < numFrames; ++frame)
    {
        const int offset = (int) ((juce::int64) frame * F / O);
        // A late frame can run past the end: with 43008 samples, F = 2048 and O = 4, the last one
        // starts at 41984 and has 1024 samples left. The cleared input pads the rest with zeros.
        const int n = juce::jmin (S - offset, F);

        juce::FloatVectorOperations::clear (input.get(), F);

        if (n > 0)
        {
            juce::FloatVectorOperations::copy (input.get(), src + offset, n);
            juce::FloatVectorOperations::multiply (input.get(), window.get(), n);
        }

        fft->forward (input.get(), spectrum.get());

        for (int k = 0; k <= half; ++k)
            magnitudes[k] = std::hypot (spectrum[2 * k], spectrum[2 * k + 1]) * 2.0f / (float) F;

        auto* row = result.getWritePointer (frame);

        for (int i = 0; i < half; ++i)
        {
            // Column i reads a fractional bin. With half = 1024, i = 32 has position 0.5 and reads
            // bin 511.5, midway between 511 and 512.
            const float c = (float) (half - 1) * positions[i];
            const int k = (int) c;
            const float t = c - (float) k;
            float m;

            if (p.resamplingQuality == 2)
            {
                // Cubic through four bins: t = 0 gives y1 and t = 1 gives y2, so neighbouring
                // segments meet. It can overshoot below zero, which the floor below catches. The
                // other qualities interpolate linearly.
                const float y0 = bin (k - 1), y1 = bin (k), y2 = bin (k + 1), y3 = bin (k + 2);
                m = y1 +
                    0.5f * t *
                        (y2 - y0 + t * (2.0f * y0 - 5.0f * y1 + 4.0f * y2 - y3 + t * (3.0f * (y1 - y2) + y3 - y0)));
            }
            else
            {
                m = bin (k) + t * (bin (k + 1) - bin (k));
            }

            // Positions fall as i rises, so writing backwards puts low frequencies first in the
            // row. Taking the maximum before subtracting keeps the base from going negative, where
            // a fractional exponent gives NaN. At the default gamma of 60, 0.1 becomes about 0.25;
            // a gamma of 0 turns each value into 1.
            row[half - 1 - i] = std::pow (juce::jmax (m, floorGain) - floorGain, exponent);
        }
    }

    if (p.gainFactor == 1000 || p.gainFactor <= -100)
    {
        float peak = 0.0f;

        for (int ch = 0; ch < numFrames; ++ch)
        {
            const auto r = result.findMinMax (ch, 0, half);
            peak = juce::jmax (peak, std::abs (r.getStart()), std::abs (r.getEnd()));
        }

        // Silence has no peak to divide by. Otherwise the loudest value of the whole spectrogram
        // becomes 1, which keeps the level relations between frames.
        if (peak == 0.0f)
            result.clear();
        else if (1.0f / peak != 1.0f)
            result.applyGain (1.0f / peak);
    }

    return result;
}

juce::Image Spectrum2D::createSpectrumImage (const juce::AudioSampleBuffer& b) const
{
    const int W = b.getNumSamples();
    const int H = b.getNumChannels();

    if (W <= 0 || H <= 0)
        return {};

    juce::Image img (juce::Image::ARGB, W, H, true);
    const auto& p = *parameters;

    double mean = 0.0, sigma = 1.0;

    if (p.standardize)
    {
        double sum = 0.0, sumSq = 0.0;

        for (int i = 0; i < H; ++i)
            for (int k = 0; k < W; ++k)
            {
                const double v = b.getSample (i, k);
                sum += v;
                sumSq += v * v;
            }

        const double count = (double) W * (double) H;
        mean = sum / count;
        // Rounding can push the variance slightly below zero, which would make the root NaN. The
        // lower bound on sigma keeps a uniform buffer from dividing by zero.
        sigma = juce::jmax (0.000001, std::sqrt (juce::jmax (0.0, sumSq / count - mean * mean)));
    }

    const juce::Image::BitmapData data (img, juce::Image::BitmapData::writeOnly);
    const double fg = (double) p.frequencyGamma / 100.0;

    for (int i = 0; i < H; ++i)
    {
        const auto* row = b.getReadPointer (i);

        for (int k = 0; k < W; ++k)
        {
            float e;

            if (p.frequencyGamma == 100)
            {
                e = row[k];
            }
            else
            {
                // Stretches the low end further: with W = 1024 and a gamma of 200, column 512
                // reads position 256. Position 0 stays where it is.
                const double x = std::pow ((double) k / (double) W, fg) * (double) W;
                const int i0 = juce::jlimit (0, W - 1, (int) std::floor (x));
                const int i1 = juce::jmin (W - 1, i0 + 1);
                const float frac = (float) (x - std::floor (x));
                e = row[i0] + frac * (row[i1] - row[i0]);
            }

            // Standardised, the mean maps to 0 and one standard deviation above it to 1, so values
            // below the mean come out black.
            const auto value = p.standardize ? (float) (((double) e - mean) / sigma) : e;
            auto c = p.lut->getColour (value, useAlpha);
            // JUCE's ARGB images store colours multiplied by their alpha. Opaque pixels are
            // unchanged by this.
            c.premultiply();
            *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (k, i)) = c;
        }
    }

    return img;
}

juce::AffineTransform Spectrum2D::getTransform (const juce::Image& img, juce::Rectangle<int> area)
{
    const auto w = (float) img.getWidth();
    const auto h = (float) img.getHeight();

    if (w <= 0.0f || h <= 0.0f)
        return {};

    // The order matters: the image is centred on the origin first so that it turns and scales
    // about its middle. The turn sends (x, y) to (y, -x), so rows run rightwards and columns
    // upwards, which is why the area's width is divided by the image's height. Pixel corner (0, 0)
    // ends at the area's bottom left.
    const auto centre = area.toFloat().getCentre();
    return juce::AffineTransform::translation (-w * 0.5f, -h * 0.5f)
        .rotated (juce::MathConstants<float>::pi * 1.5f)
        .scaled ((float) area.getWidth() / h, (float) area.getHeight() / w)
        .translated (centre.x, centre.y);
}

void Spectrum2D::draw (juce::Graphics& g, const juce::Image& img, juce::Rectangle<int> area,
                       juce::Graphics::ResamplingQuality quality)
{
    if (!img.isValid() || g.getClipBounds().isEmpty())
        return;

    // Restores the caller's resampling quality on return.
    const juce::Graphics::ScopedSaveState ss (g);
    g.setImageResamplingQuality (quality);
    g.drawImageTransformed (img, getTransform (img, area));
}

} // namespace vezu
