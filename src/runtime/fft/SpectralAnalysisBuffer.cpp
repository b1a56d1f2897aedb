// Tonal / transient / noise separation by two passes of median filtered spectrograms.
#include "runtime/fft/SpectralAnalysisBuffer.h"

#include "runtime/math/MedianFilter.h"

#include <cmath>
#include <cstring>

namespace vezu
{

namespace
{
// Sizes run from 32 to 32768 samples; the upper bound is also the largest order RealFft::create()
// accepts.
constexpr int minOrder = 5;
constexpr int maxOrder = 15;

// Read only from an array of exactly two finite numbers; the larger becomes the upper edge.
void readThresholds (const juce::var& v, SpectralAnalysisBuffer::Thresholds& t)
{
    // A missing property arrives as a void var without an array, so the thresholds already in t
    // stay.
    const auto* a = v.getArray();

    if (a == nullptr || a->size() != 2)
        return;

    const auto& first = a->getReference (0);
    const auto& second = a->getReference (1);

    if (!(first.isInt() || first.isInt64() || first.isDouble()) ||
        !(second.isInt() || second.isInt64() || second.isDouble()))
        return;

    auto upper = (double) first, lower = (double) second;

    if (!std::isfinite (upper) || !std::isfinite (lower))
        return;

    upper = juce::jlimit (0.0, 1.0, upper);
    lower = juce::jlimit (0.0, 1.0, lower);

    // Both [0.3, 0.8] and [0.8, 0.3] end as upper 0.8 and lower 0.3; getMaskValue() relies on this
    // order.
    if (lower > upper)
        std::swap (upper, lower);

    t = { upper, lower };
}

juce::var thresholdsToVar (SpectralAnalysisBuffer::Thresholds t)
{
    return juce::Array<juce::var> ({ t.upper, t.lower });
}

// The nearest odd length of at least 1. Far beyond any sequence it stops at a bound that keeps
// the int conversion defined; the filter limits it to the sequence (see separate()).
int oddMedianLength (double length) noexcept
{
    constexpr double largest = (double) (1 << 28);

    // The negated comparison also catches NaN, which fails every ordering test.
    if (!(length >= 0.0))
        return 1;

    const auto n = (int) std::nearbyint (juce::jmin (length, largest));
    // Sets the lowest bit: 8 becomes 9, 9 stays 9. An odd window has a middle value to centre on.
    return n | 1;
}

// Magnitudes are never negative, so a window of 2n + 1 over n values (zeros around them) has
// more zeros than half its length wherever it stands, as does every longer one: the median is 0
// for all of them, and the shorter window costs no more memory than the sequence.
int limitToSequence (int medianLength, int sequenceLength) noexcept
{
    // For a sequence of 100 values, a length of 5000 becomes 201.
    return juce::jmin (medianLength, 2 * sequenceLength + 1);
}
} // namespace

//==============================================================================
SpectralAnalysisBuffer::Parameters SpectralAnalysisBuffer::Parameters::fromVar (const juce::var& object)
{
    Parameters p;
    auto* o = object.getDynamicObject();

    if (o == nullptr)
        return p;

    auto has = [o] (const char* id) { return o->hasProperty (id); };
    auto get = [o] (const char* id) { return o->getProperty (id); };

    // Without the has() test an absent property would read as a void var, convert to 0 and replace
    // the default with the lowest order.
    if (has ("SlowFFTOrder"))
        p.slowFFTOrder = juce::jlimit (minOrder, maxOrder, (int) get ("SlowFFTOrder"));

    if (has ("FastFFTOrder"))
        p.fastFFTOrder = juce::jlimit (minOrder, maxOrder, (int) get ("FastFFTOrder"));

    if (has ("FreqResolution"))
        p.freqResolution = (double) get ("FreqResolution");

    if (has ("TimeResolution"))
        p.timeResolution = (double) get ("TimeResolution");

    if (has ("CalculateTransients"))
        p.calculateTransients = (bool) get ("CalculateTransients");

    readThresholds (get ("SlowTransientTreshold"), p.slowThreshold);
    readThresholds (get ("FastTransientTreshold"), p.fastThreshold);
    return p;
}

juce::var SpectralAnalysisBuffer::Parameters::toVar() const
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);
    // These names must match fromVar() letter for letter, or a stored value would be read back as
    // the default.
    o->setProperty ("SlowFFTOrder", slowFFTOrder);
    o->setProperty ("FastFFTOrder", fastFFTOrder);
    o->setProperty ("FreqResolution", freqResolution);
    o->setProperty ("TimeResolution", timeResolution);
    o->setProperty ("CalculateTransients", calculateTransients);
    o->setProperty ("SlowTransientTreshold", thresholdsToVar (slowThreshold));
    o->setProperty ("FastTransientTreshold", thresholdsToVar (fastThreshold));
    return result;
}

//==============================================================================
SpectralAnalysisBuffer::Analysis::Analysis (int order, double rate)
    : size (1 << juce::jlimit (minOrder, maxOrder, order)), hop (size / 8), numBins (size / 2 + 1), sampleRate (rate),
      fft (RealFft::create (juce::jlimit (minOrder, maxOrder, order), RealFft::Implementation::fftw)),
      window ((size_t) size), frameInput (allocateAlignedFloats (size)),
      frameSpectrum (allocateAlignedFloats (size + 2))
{
    // Symmetric Hann: with a hop of size / 8 the squared windows sum to about 3.
    for (int i = 0; i < size; ++i)
        window[(size_t) i] =
            (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) (size - 1)));
}

// Converts seconds to frames, which start hop samples apart: 0.2 s at 48 kHz with a hop of 1024 is
// 9.375 frames, so the length is 9.
int SpectralAnalysisBuffer::Analysis::getTimeMedianLength (double timeResolution) const noexcept
{
    return oddMedianLength (timeResolution * sampleRate / (double) hop);
}

// Converts Hz to bins, each sampleRate / size wide: 200 Hz at 48 kHz with size 8192 is 34.1 bins,
// rounded to 34 and made odd as 35.
int SpectralAnalysisBuffer::Analysis::getFrequencyMedianLength (double freqResolution) const noexcept
{
    return oddMedianLength ((double) size * freqResolution / sampleRate);
}

// First step of a pass. It keeps the complex frames in spectrum and puts their magnitudes into
// both ratio and harmonic. separate() overwrites those magnitudes, so each call of it needs a new
// transform() before it.
void SpectralAnalysisBuffer::Analysis::transform (const float* signal, int numSamples)
{
    // Only whole frames count: 16384 samples with size 8192 and hop 1024 give 9. With no frames
    // the later steps of the pass add nothing.
    numFrames = numSamples >= size ? (numSamples - size) / hop + 1 : 0;

    const auto rowFloats = (size_t) size + 2;
    spectrum.resize ((size_t) numFrames * rowFloats);
    ratio.resize ((size_t) numFrames * (size_t) numBins);
    harmonic.resize (ratio.size());

    for (int f = 0; f < numFrames; ++f)
    {
        juce::FloatVectorOperations::multiply (frameInput.get(), signal + (size_t) f * (size_t) hop, window.data(),
                                               size);
        // Goes through aligned scratch, since rows of size + 2 floats do not in general start on
        // an aligned address.
        fft->forward (frameInput.get(), frameSpectrum.get());

        auto* row = spectrum.data() + (size_t) f * rowFloats;
        std::memcpy (row, frameSpectrum.get(), rowFloats * sizeof (float));

        auto* magnitudes = ratio.data() + (size_t) f * (size_t) numBins;

        for (int k = 0; k < numBins; ++k)
            magnitudes[k] = std::hypot (row[2 * k], row[2 * k + 1]);
    }

    std::copy (ratio.begin(), ratio.end(), harmonic.begin());
}

// A median along time drops short peaks and keeps steady partials; one along frequency drops
// narrow partials and keeps broadband energy. ratio ends as the broadband share of the two, which
// is what getMaskValue() expects.
void SpectralAnalysisBuffer::Analysis::separate (double timeResolution, double freqResolution, Thresholds t)
{
    thresholds = t;

    if (numFrames == 0)
        return;

    const auto bins = (size_t) numBins;

    // Along time, bin by bin: what stays steady.
    MedianFilter::Centred alongTime (limitToSequence (getTimeMedianLength (timeResolution), numFrames));
    alongTime.prepare (numFrames);
    sequence.resize ((size_t) numFrames);

    // Magnitudes are stored frame by frame, so one bin's values over time lie numBins floats apart
    // and are gathered into sequence for the filter.
    for (size_t k = 0; k < bins; ++k)
    {
        for (size_t f = 0; f < (size_t) numFrames; ++f)
            sequence[f] = harmonic[f * bins + k];

        alongTime.process (sequence.data(), sequence.data(), numFrames);

        for (size_t f = 0; f < (size_t) numFrames; ++f)
            harmonic[f * bins + k] = sequence[f];
    }

    // Along frequency, frame by frame: what is broadband.
    MedianFilter::Centred alongFrequency (limitToSequence (getFrequencyMedianLength (freqResolution), numBins));
    alongFrequency.prepare (numBins);

    for (size_t f = 0; f < (size_t) numFrames; ++f)
        alongFrequency.process (ratio.data() + f * bins, ratio.data() + f * bins, numBins);

    for (size_t i = 0; i < ratio.size(); ++i)
    {
        const auto p = ratio[i];
        const auto sum = p + harmonic[i];
        // A broadband 3 against a steady 1 gives 0.75. The test avoids 0 / 0 in bins where both
        // are silent.
        const auto r = sum != 0.0f ? p / sum : 0.0f;
        // Subnormal and NaN results become a plain 0, so the masks get finite numbers.
        ratio[i] = std::isnormal (r) ? r : 0.0f;
    }
}

// Turns the broadband share r into a weight. The third mask is what the other two leave, so the
// three add up to 1 for any thresholds. It can be negative where both others are high: with
// thresholds 0.4 and 0.2, r = 0.5 gives 1 - 1 - 1 = -1.
float SpectralAnalysisBuffer::Analysis::getMaskValue (Mask mask, float r) const noexcept
{
    auto step = [this] (double v)
    {
        if (v >= thresholds.upper)
            return 1.0;

        if (v < thresholds.lower)
            return 0.0;

        // A squared sine rises from 0 at lower to 1 at upper and is 0.5 halfway. With equal
        // thresholds one of the tests above has already returned, so the division by zero is not
        // reached.
        const auto s = std::sin ((v - thresholds.lower) * juce::MathConstants<double>::pi /
                                 (2.0 * (thresholds.upper - thresholds.lower)));
        return s * s;
    };

    const auto tonalValue = step (1.0 - (double) r);
    const auto percussiveValue = step ((double) r);

    switch (mask)
    {
    case tonal:
        return (float) tonalValue;
    case percussive:
        return (float) percussiveValue;
    default:
        return (float) (1.0 - tonalValue - percussiveValue);
    }
}

// Adds the masked part to target by overlap-add, so the caller must clear target first. spectrum
// and ratio are only read, which lets one separation be resynthesised with several masks in turn.
void SpectralAnalysisBuffer::Analysis::resynthesise (Mask mask, float* target, int numSamples,
                                                     std::vector<juce::AudioBuffer<float>>* frames, int channel,
                                                     size_t firstFrame)
{
    const auto rowFloats = (size_t) size + 2;
    const auto bins = (size_t) numBins;

    // The inverse is unscaled; the squared windows sum to about 3.
    const auto gain = 1.0f / (3.0f * (float) size);
    // The analysis scratch is free again here, because transform() has stored all it needs in
    // spectrum and ratio.
    float* output = frameInput.get();

    for (int f = 0; f < numFrames; ++f)
    {
        const auto* row = spectrum.data() + (size_t) f * rowFloats;
        const auto* r = ratio.data() + (size_t) f * bins;
        float* masked = frameSpectrum.get();

        // The mask of the upper half mirrors the lower one, so the half spectrum suffices.
        for (size_t k = 0; k < bins; ++k)
        {
            const auto m = getMaskValue (mask, r[k]);
            masked[2 * k] = row[2 * k] * m;
            masked[2 * k + 1] = row[2 * k + 1] * m;
        }

        fft->inverse (masked, output);
        // This second window makes the overall weight the squared Hann. Its mean is 3/8, and eight
        // overlapping frames bring that to 3, the factor in gain.
        juce::FloatVectorOperations::multiply (output, window.data(), size);
        juce::FloatVectorOperations::multiply (output, gain, size);

        const int start = f * hop;
        // Clips a frame that reaches past the end of target; one that starts beyond it gives n <=
        // 0.
        const int n = juce::jmin (size, numSamples - start);

        if (n > 0)
            juce::FloatVectorOperations::add (target + start, output, n);

        // Stores the single windowed frame, before its neighbours are added to it.
        if (frames != nullptr && firstFrame + (size_t) f < frames->size())
        {
            auto& frame = (*frames)[firstFrame + (size_t) f];

            if (channel < frame.getNumChannels())
                frame.copyFrom (channel, 0, output, juce::jmin (size, frame.getNumSamples()));
        }
    }
}

//==============================================================================
SpectralAnalysisBuffer::SpectralAnalysisBuffer (const Parameters& p, double sampleRate)
    : parameters (p), slow (p.slowFFTOrder, sampleRate), fast (p.fastFFTOrder, sampleRate)
{
}

// Index 0 is the tonal part, 1 the percussive part and 2 the rest; any other index gives the tonal
// part. The next pushBlock() overwrites the buffers behind the reference.
const juce::AudioBuffer<float>& SpectralAnalysisBuffer::getResult (int index) const noexcept
{
    return results[juce::isPositiveAndBelow (index, 3) ? index : 0];
}

// Raises each channel to a common peak, takes the tonal part from the slow pass and, if asked,
// splits what is left with the fast pass. The results are then brought back to the input's level
// and position, and one part takes up the remaining difference.
void SpectralAnalysisBuffer::pushBlock (const juce::AudioBuffer<float>& input)
{
    const int C = input.getNumChannels();
    const int N = input.getNumSamples();
    const int S = slow.getSize();
    const int H = slow.getHop();

    // The signal starts one hop in, so that its first samples lie under more than one frame.
    const int L = ((H + N) / S + 1) * S;

    // L is a whole number of slow frames and larger than H + N: S = 8192, H = 1024 and N = 10000
    // give (11024 / 8192 + 1) * 8192 = 16384.
    work.setSize (C, L);
    work.clear();

    for (auto& r : results)
    {
        r.setSize (C, L);
        r.clear();
    }

    inputCopy.makeCopyOf (input);
    gains.assign ((size_t) C, 0.0f);

    for (int c = 0; c < C; ++c)
    {
        const auto* in = input.getReadPointer (c);
        float peak = 0.0f;
        bool finite = true;

        for (int i = 0; i < N; ++i)
        {
            finite = finite && std::isfinite (in[i]);
            peak = juce::jmax (peak, std::abs (in[i]));
        }

        // A silent channel (or one the gain cannot bring to full scale) stays silent in every
        // part; the remainder below then carries it, so the sum still holds.
        const auto gain = finite && peak > 0.0f ? 0.95f / peak : 0.0f;
        // A peak of 0.5 gives a gain of 1.9. A peak of 1e-39 would need about 9.5e38, beyond the
        // float range, so the infinite gain is replaced by 0.
        gains[(size_t) c] = std::isfinite (gain) ? gain : 0.0f;

        if (gains[(size_t) c] != 0.0f)
        {
            work.copyFrom (c, H, in, N);

            if (gains[(size_t) c] != 1.0f)
                work.applyGain (c, H, N, gains[(size_t) c]);
        }
    }

    // noiseFrames grows with every call; this is where the present block's frames will begin.
    const size_t firstNoiseFrame = noiseFrames.size();

    // Each channel is a step, its transforms, separations and resyntheses the steps within it.
    const int numStages = parameters.calculateTransients ? 6 : 3;

    for (int c = 0; c < C; ++c)
    {
        const NestedProgress::ScopedStep channelStep (progress, c, C);
        const auto gain = gains[(size_t) c];
        const auto inverseGain = gain != 0.0f ? 1.0f / gain : 0.0f;
        auto* signal = work.getWritePointer (c);

        {
            const NestedProgress::ScopedStep stage (progress, 0, numStages);
            slow.transform (signal, L);
        }

        {
            const NestedProgress::ScopedStep stage (progress, 1, numStages);
            slow.separate (parameters.timeResolution, parameters.freqResolution, parameters.slowThreshold);
        }

        {
            const NestedProgress::ScopedStep stage (progress, 2, numStages);
            slow.resynthesise (Analysis::tonal, results[0].getWritePointer (c), L);
            results[0].applyGain (c, 0, L, inverseGain);

            // The slow pass's rest: analysed again with the short transform, or the noise part.
            float* rest = parameters.calculateTransients ? signal : results[2].getWritePointer (c);
            // With transients on, rest is the work channel itself, which may be overwritten
            // because slow keeps its own spectrum. It is cleared because resynthesise() adds. The
            // percussive and rest masks together are 1 minus the tonal mask.
            juce::FloatVectorOperations::clear (rest, L);
            slow.resynthesise (Analysis::percussive, rest, L);
            slow.resynthesise (Analysis::rest, rest, L);
        }

        if (!parameters.calculateTransients)
        {
            // results[1] stays at zero in this mode.
            results[2].applyGain (c, 0, L, inverseGain);
            continue;
        }

        {
            const NestedProgress::ScopedStep stage (progress, 3, numStages);
            // signal now holds the slow pass's rest, still at the raised level; the inverse gain
            // is applied to the results only.
            fast.transform (signal, L);
        }

        {
            const NestedProgress::ScopedStep stage (progress, 4, numStages);
            fast.separate (parameters.timeResolution, parameters.freqResolution, parameters.fastThreshold);
        }

        const NestedProgress::ScopedStep stage (progress, 5, numStages);

        // The frames are made once, with room for all channels. L is the same for each channel, so
        // later ones find the same number of frames to fill.
        if (c == 0)
            for (int f = 0; f < fast.getNumFrames(); ++f)
                noiseFrames.emplace_back (C, fast.getSize()).clear();

        // The fast pass's tonal part is not resynthesised; it reaches results[1] through the
        // remainder added at the end.
        fast.resynthesise (Analysis::rest, results[2].getWritePointer (c), L, &noiseFrames, c, firstNoiseFrame);
        fast.resynthesise (Analysis::percussive, results[1].getWritePointer (c), L);
        results[2].applyGain (c, 0, L, inverseGain);
        results[1].applyGain (c, 0, L, inverseGain);
    }

    if (progress != nullptr)
        progress->setProgress (1.0);

    // Back to the input's time: the leading hop of padding goes.
    for (auto& r : results)
        for (int c = 0; c < C; ++c)
        {
            auto* d = r.getWritePointer (c);
            // Source and destination overlap, which memmove allows and memcpy does not.
            std::memmove (d, d + H, (size_t) (L - H) * sizeof (float));
            juce::FloatVectorOperations::clear (d + L - H, H);
        }

    // What the masks and the window sum left over, so that the parts add up to the input.
    auto& completed = results[parameters.calculateTransients ? 1 : 2];

    for (int c = 0; c < C; ++c)
    {
        const auto* in = inputCopy.getReadPointer (c);
        const auto* t = results[0].getReadPointer (c);
        const auto* tr = results[1].getReadPointer (c);
        const auto* no = results[2].getReadPointer (c);
        auto* target = completed.getWritePointer (c);

        // The completed part becomes the input minus the other two: input 1.0 with parts 0.6, 0.1
        // and 0.2 leaves 0.1, so results[1] rises from 0.1 to 0.2. Samples from N onwards are
        // padding and get no correction.
        for (int n = 0; n < N; ++n)
            target[n] += in[n] - (t[n] + tr[n] + no[n]);
    }
}

} // namespace vezu
