#include "streaming/stretch/TimeStretcher.h"

#include "runtime/fft/RealFft.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vezu
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

double wrapPhase (double p) noexcept
{
    return p - twoPi * std::floor ((p + juce::MathConstants<double>::pi) / twoPi);
}

int ringSizeFor (int atLeast)
{
    int size = 1;

    while (size < atLeast)
        size <<= 1;

    return size;
}
} // namespace

struct signal_smith_stretcher::Channel
{
    std::vector<float> input, output;
    std::vector<double> phases;
};

// Nothing is allocated before configure: players keep one engine per voice.
signal_smith_stretcher::signal_smith_stretcher() = default;

signal_smith_stretcher::~signal_smith_stretcher() = default;

void signal_smith_stretcher::setBlockSize (int newBlockSamples, int newIntervalSamples)
{
    blockSamples = newBlockSamples;
    intervalSamples = newIntervalSamples;
    configure (numChannels, 44100.0);
}

void signal_smith_stretcher::configure (int newNumChannels, double)
{
    numChannels = juce::jlimit (0, 16, newNumChannels);

    // The transform takes powers of two; the hop divides the block.
    int order = 1;

    while ((1 << order) < blockSamples && order < RealFft::maxOrder)
        ++order;

    blockSamples = 1 << order;
    intervalSamples = juce::jlimit (1, blockSamples / 2, intervalSamples);
    fft = RealFft::create (order, RealFft::Implementation::fftw);

    const int n = blockSamples;
    window.resize ((size_t) n);

    for (int i = 0; i < n; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (twoPi * i / n));

    frame.assign ((size_t) n, 0.0f);
    spectrumA.assign ((size_t) n + 2, 0.0f);
    spectrumB.assign ((size_t) n + 2, 0.0f);
    magnitudes.assign ((size_t) n / 2 + 1, 0.0f);
    sourceMagnitudes.assign ((size_t) n / 2 + 1, 0.0f);
    analysisPhases.assign ((size_t) n / 2 + 1, 0.0);
    omegas.assign ((size_t) n / 2 + 1, 0.0);
    peakPhases.assign ((size_t) n / 2 + 1, 0.0);
    nextPhases.assign ((size_t) n / 2 + 1, 0.0);
    peaks.assign ((size_t) n / 2 + 1, 0);

    // The input keeps two blocks and a long call beside them; the output one block ahead.
    const int inputSize = ringSizeFor (2 * n + 16384);
    const int outputSize = ringSizeFor (2 * n);
    inputMask = inputSize - 1;
    outputMask = outputSize - 1;
    channels.clear();

    for (int c = 0; c < numChannels; ++c)
    {
        auto ch = std::make_unique<Channel>();
        ch->input.assign ((size_t) inputSize, 0.0f);
        ch->output.assign ((size_t) outputSize, 0.0f);
        ch->phases.assign ((size_t) n / 2 + 1, 0.0);
        channels.push_back (std::move (ch));
    }

    reset();
}

void signal_smith_stretcher::reset()
{
    for (auto& ch : channels)
    {
        std::fill (ch->input.begin(), ch->input.end(), 0.0f);
        std::fill (ch->output.begin(), ch->output.end(), 0.0f);
        std::fill (ch->phases.begin(), ch->phases.end(), 0.0);
    }

    numInputWritten = outputHead = nextFrameStart = 0;
    inputTimeAtHead = 0.0;
    started = false;
    firstFrame = true;
}

double signal_smith_stretcher::getLatency (double ratio) const
{
    const int half = blockSamples / 2;
    return (double) (blockSamples - half) + (double) half * ratio;
}

void signal_smith_stretcher::setTranspositionFactor (double factor, double tonalityLimit)
{
    transpose.store (factor > 0.0 && std::isfinite (factor) ? factor : 1.0, std::memory_order_relaxed);
    tonality.store (tonalityLimit > 0.0 && std::isfinite (tonalityLimit) ? tonalityLimit : 0.0,
                    std::memory_order_relaxed);
}

void signal_smith_stretcher::synthesiseFrame (double inputCentre) noexcept
{
    const int n = blockSamples, bins = n / 2 + 1, hop = intervalSamples;
    const auto start = (juce::int64) std::llround (inputCentre) - n / 2;
    const double factor = transpose.load (std::memory_order_relaxed);
    const double binStep = twoPi / n;

    // The tonality limit in bins (none: every partial is scaled). Above it a bin moves by the
    // distance the limit itself moves, which keeps the map continuous at the limit.
    const double limit = tonality.load (std::memory_order_relaxed);
    const double limitBins = limit > 0.0 ? limit * n : std::numeric_limits<double>::infinity();
    const double shiftBins = limit > 0.0 ? (factor - 1.0) * limitBins : 0.0;
    auto isTonal = [limitBins] (int k) { return (double) k <= limitBins; };
    auto targetBin = [&] (int k)
    { return isTonal (k) ? (int) std::lround (k * factor) : (int) std::lround (k + shiftBins); };
    const float scale = 1.0f / (float) n / (0.375f * (float) n / (float) hop);

    auto readFrame = [&] (const Channel& ch, juce::int64 from, std::vector<float>& spectrum)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto p = from + i;
            const bool inside = p >= 0 && p < numInputWritten && p >= numInputWritten - (juce::int64) ch.input.size();
            frame[(size_t) i] = inside ? ch.input[(size_t) (p & inputMask)] * window[(size_t) i] : 0.0f;
        }

        fft->forward (frame.data(), spectrum.data());
    };

    for (auto& chPtr : channels)
    {
        auto& ch = *chPtr;
        readFrame (ch, start, spectrumA);
        readFrame (ch, start - hop, spectrumB);

        // Every bin's magnitude, phase and frequency, measured over one hop of input. Bins 100 dB
        // below the frame's strongest carry nothing audible and are left silent.
        float strongest = 0.0f;

        for (int k = 0; k < bins; ++k)
        {
            const float re = spectrumA[(size_t) (2 * k)], im = spectrumA[(size_t) (2 * k + 1)];
            sourceMagnitudes[(size_t) k] = std::sqrt (re * re + im * im);
            strongest = std::max (strongest, sourceMagnitudes[(size_t) k]);
        }

        const float floor = strongest * 1.0e-5f;

        for (int k = 0; k < bins; ++k)
        {
            if (sourceMagnitudes[(size_t) k] <= floor)
            {
                sourceMagnitudes[(size_t) k] = 0.0f;
                analysisPhases[(size_t) k] = 0.0;
                omegas[(size_t) k] = k * binStep;
                continue;
            }

            analysisPhases[(size_t) k] =
                std::atan2 ((double) spectrumA[(size_t) (2 * k + 1)], (double) spectrumA[(size_t) (2 * k)]);
            const double phaseB =
                std::atan2 ((double) spectrumB[(size_t) (2 * k + 1)], (double) spectrumB[(size_t) (2 * k)]);
            const double deviation = wrapPhase (analysisPhases[(size_t) k] - phaseB - k * binStep * hop);
            omegas[(size_t) k] = k * binStep + deviation / hop;
        }

        // Each bin follows the strongest bin near it: only peaks carry their phase on, the
        // bins around them keep the relation they have in the input, so a partial's lobe stays
        // coherent (and its level) at any speed.
        int peak = 0;

        for (int k = 0; k < bins; ++k)
        {
            const float m = sourceMagnitudes[(size_t) k];
            const bool isPeak = (k == 0 || m > sourceMagnitudes[(size_t) (k - 1)]) &&
                                (k == bins - 1 || m >= sourceMagnitudes[(size_t) (k + 1)]);

            if (isPeak)
                peak = k;

            peaks[(size_t) k] = peak;
        }

        // A bin after a peak but nearer the next one belongs to that one.
        for (int k = bins - 2; k >= 0; --k)
        {
            const int next = peaks[(size_t) (k + 1)];

            if (next > k && peaks[(size_t) k] != next &&
                sourceMagnitudes[(size_t) next] > sourceMagnitudes[(size_t) peaks[(size_t) k]] &&
                next - k < k - peaks[(size_t) k])
                peaks[(size_t) k] = next;
        }

        std::fill (magnitudes.begin(), magnitudes.end(), 0.0f);

        for (int k = 0; k < bins; ++k)
        {
            if (peaks[(size_t) k] != k)
                continue;

            const int target = targetBin (k);
            const double omega = isTonal (k) ? omegas[(size_t) k] * factor : omegas[(size_t) k] + shiftBins * binStep;
            peakPhases[(size_t) k] = firstFrame || target >= bins || target < 0
                                         ? analysisPhases[(size_t) k]
                                         : ch.phases[(size_t) target] + omega * hop;
        }

        // A partial's whole lobe moves with its peak, keeping its shape: scaling the bins apart
        // instead would narrow the partial in time and lose level under the window.
        for (int k = 0; k < bins; ++k)
        {
            const int p = peaks[(size_t) k];
            const int target = k + targetBin (p) - p;
            const float magnitude = sourceMagnitudes[(size_t) k];

            if (target < 0 || target >= bins || magnitude <= magnitudes[(size_t) target])
                continue;

            magnitudes[(size_t) target] = magnitude;
            nextPhases[(size_t) target] =
                wrapPhase (peakPhases[(size_t) p] + analysisPhases[(size_t) k] - analysisPhases[(size_t) p]);
        }

        for (int k = 0; k < bins; ++k)
        {
            if (magnitudes[(size_t) k] <= 0.0f)
            {
                ch.phases[(size_t) k] = 0.0;
                spectrumA[(size_t) (2 * k)] = spectrumA[(size_t) (2 * k + 1)] = 0.0f;
                continue;
            }

            const double phase = nextPhases[(size_t) k];
            ch.phases[(size_t) k] = phase;
            spectrumA[(size_t) (2 * k)] = magnitudes[(size_t) k] * (float) std::cos (phase);
            spectrumA[(size_t) (2 * k + 1)] = magnitudes[(size_t) k] * (float) std::sin (phase);
        }

        spectrumA[1] = 0.0f;
        spectrumA[(size_t) (2 * (bins - 1) + 1)] = 0.0f;
        fft->inverse (spectrumA.data(), frame.data());

        for (int i = 0; i < n; ++i)
            ch.output[(size_t) ((nextFrameStart + i) & outputMask)] += frame[(size_t) i] * window[(size_t) i] * scale;
    }

    firstFrame = false;
}

void signal_smith_stretcher::process (const float* const* input, int numInput, float* const* output,
                                      int numOutput) noexcept
{
    if (channels.empty() || fft == nullptr || numOutput <= 0)
        return;

    numInput = std::max (0, numInput);

    // More input than the ring holds beside two blocks: only its end is kept.
    const int keep = std::min (numInput, (int) channels[0]->input.size() - 2 * blockSamples);
    const int skip = numInput - keep;

    for (size_t c = 0; c < channels.size(); ++c)
    {
        auto& ring = channels[c]->input;

        for (int i = 0; i < keep; ++i)
            ring[(size_t) ((numInputWritten + skip + i) & inputMask)] = input[c][skip + i];
    }

    numInputWritten += numInput;
    const double ratio = (double) numInput / (double) numOutput;

    // The first block sets the lag, so that after the latency's worth of input the output
    // follows the input from its start.
    if (!started)
    {
        inputTimeAtHead = -getLatency (ratio) + (double) numInputWritten - (double) numInput;
        started = true;
    }

    for (int j = 0; j < numOutput; ++j)
    {
        while (nextFrameStart <= outputHead)
        {
            synthesiseFrame (inputTimeAtHead + (double) (nextFrameStart - outputHead + blockSamples / 2) * ratio);
            nextFrameStart += intervalSamples;
        }

        const auto index = (size_t) (outputHead & outputMask);

        for (size_t c = 0; c < channels.size(); ++c)
        {
            auto& sample = channels[c]->output[index];

            // At unity gain: halved, a voice would drop 6 dB the moment its stretching or
            // pitch shifting engages, against the same sample played without it.
            if (outputEnabled)
                output[c][j] = sample;

            sample = 0.0f;
        }

        ++outputHead;
        inputTimeAtHead += ratio;
    }
}

} // namespace vezu
