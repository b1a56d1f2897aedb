// Generates the product's impulse responses: two cabinet voicings and a small room.
//
//   orvallis-generate-irs <output folder>
//
// writes Amp/TUBE.wav, Amp/DYN7B.wav (1024 samples) and Room/SWEEP.wav (20045 samples),
// mono, 24 bit, 48 kHz. Everything is deterministic: the same binary writes the same bytes.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <iostream>

namespace
{

// Used for the filter design, for turning times into sample positions and for the file header, so
// the three agree. The room's length is given in samples and would last a different time at
// another rate.
constexpr double sampleRate = 48000.0;

using Coefficients = juce::dsp::IIR::Coefficients<double>;

// One filter of a chain. The high and low pass ignore gainDb; the tables below give 0 there.
struct Stage
{
    enum Kind
    {
        HighPass,
        LowPass,
        Peak,
        LowShelf,
        HighShelf
    };
    Kind kind;
    double frequency, q, gainDb;
};

Coefficients::Ptr design (const Stage& s)
{
    // JUCE's peak and shelf designs take a linear factor, not decibels: 4 dB becomes about 1.585.
    const auto gain = juce::Decibels::decibelsToGain (s.gainDb);
    switch (s.kind)
    {
    case Stage::HighPass:
        return Coefficients::makeHighPass (sampleRate, s.frequency, s.q);
    case Stage::LowPass:
        return Coefficients::makeLowPass (sampleRate, s.frequency, s.q);
    case Stage::Peak:
        return Coefficients::makePeakFilter (sampleRate, s.frequency, s.q, gain);
    case Stage::LowShelf:
        return Coefficients::makeLowShelf (sampleRate, s.frequency, s.q, gain);
    case Stage::HighShelf:
        return Coefficients::makeHighShelf (sampleRate, s.frequency, s.q, gain);
    }
    return {};
}

// Filters the signal in place, one stage after the other over its whole length. Each stage starts
// with a fresh filter, so no state carries over from another signal.
void runThrough (std::vector<double>& signal, std::initializer_list<Stage> stages)
{
    for (const auto& stage : stages)
    {
        juce::dsp::IIR::Filter<double> filter (design (stage));
        for (auto& x : signal)
            x = filter.processSample (x);
    }
}

// Short cabinet response: an impulse through the speaker's band limits and resonances, plus
// the faint reflections of the cabinet's back wall, faded out at the end.
std::vector<double> cabinet (std::initializer_list<Stage> voicing, double reflectionMs, double reflectionGain)
{
    std::vector<double> ir (1024, 0.0);
    ir[0] = 1.0;
    // Truncated to whole samples: 0.9 ms is 43.2, so the first echo sits at 43 and the second at
    // 86, with gains 0.18 and 0.0324. The delay must be at least one sample, or the echo would
    // overwrite the direct impulse at 0.
    const auto reflection = static_cast<size_t> (reflectionMs * 0.001 * sampleRate);
    if (reflection < ir.size())
        ir[reflection] = reflectionGain;
    if (2 * reflection < ir.size())
        ir[2 * reflection] = reflectionGain * reflectionGain;

    // Runs after the echoes are placed, so they get the same colouring as the direct sound.
    runThrough (ir, voicing);

    const auto fadeStart = ir.size() * 3 / 4;
    for (size_t i = fadeStart; i < ir.size(); ++i)
    {
        // Half a cosine over the last 256 samples: the factor is 1 at sample 768 and almost 0 at
        // 1023, so the response ends without a step.
        const auto t = static_cast<double> (i - fadeStart) / static_cast<double> (ir.size() - fadeStart);
        ir[i] *= 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * t));
    }
    return ir;
}

// A small, bright room: early reflections, then noise whose decay shortens with frequency.
std::vector<double> room (size_t length)
{
    // The fixed seed and one draw per sample keep the noise the same on each run.
    juce::Random random (0x5eed);
    std::vector<double> low (length), high (length);

    for (size_t i = 0; i < length; ++i)
    {
        const auto t = static_cast<double> (i) / sampleRate;
        const auto noise = random.nextDouble() * 2.0 - 1.0;
        // Both bands share the same noise but decay with different time constants, 0.12 s and 0.05
        // s. After 0.12 s the low band is at 37 percent and the high band at about 9.
        low[i] = noise * std::exp (-t / 0.12);
        high[i] = noise * std::exp (-t / 0.05);
    }

    // The split at 1500 Hz comes after the decay is applied, so each band keeps only its own part
    // of the spectrum.
    runThrough (low, { { Stage::LowPass, 1500.0, 0.707, 0.0 } });
    runThrough (high, { { Stage::HighPass, 1500.0, 0.707, 0.0 } });

    std::vector<double> ir (length, 0.0);
    for (size_t i = 0; i < length; ++i)
        ir[i] = 0.35 * (low[i] + high[i]);

    const double earlyMs[] = { 0.0, 3.1, 5.7, 8.9, 11.3, 14.8, 19.2 };
    const double earlyGain[] = { 1.0, 0.6, 0.45, 0.4, 0.3, 0.25, 0.2 };
    // Added after the filters, so the reflections stay sharp, full-band impulses; the entry at 0
    // ms is the direct sound. The last one lands on sample 921, so length must be greater than
    // that.
    for (size_t k = 0; k < std::size (earlyMs); ++k)
        ir[static_cast<size_t> (earlyMs[k] * 0.001 * sampleRate)] += earlyGain[k];

    // At 20045 samples the low band has only fallen to about 3 percent, so a linear fade over the
    // last 2005 samples takes the tail down.
    const auto fadeStart = length * 9 / 10;
    for (size_t i = fadeStart; i < length; ++i)
        ir[i] *= 1.0 - static_cast<double> (i - fadeStart) / static_cast<double> (length - fadeStart);
    return ir;
}

void normalise (std::vector<double>& ir, double peak)
{
    double max = 0.0;
    for (auto x : ir)
        max = std::max (max, std::abs (x));
    if (max > 0.0)
        for (auto& x : ir)
            x *= peak / max;
}

bool writeWav (const juce::File& file, const std::vector<double>& ir)
{
    file.getParentDirectory().createDirectory();
    // An existing file would be appended to, so it is removed first.
    file.deleteFile();

    juce::AudioBuffer<float> buffer (1, static_cast<int> (ir.size()));
    for (size_t i = 0; i < ir.size(); ++i)
        buffer.setSample (0, static_cast<int> (i), static_cast<float> (ir[i]));

    juce::WavAudioFormat wav;
    // The writer owns the released stream once it is created. Its destructor, run on return,
    // completes the file and closes it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, 1, 24, juce::StringPairArray(), 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: orvallis-generate-irs <output folder>\n";
        return 2;
    }

    const auto root = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    // Warm valve-amp cabinet with a ribbon-like microphone: round top, strong low mids.
    auto tube = cabinet ({ { Stage::HighPass, 75.0, 0.9, 0.0 },
                           { Stage::Peak, 110.0, 1.4, 4.0 },
                           { Stage::Peak, 450.0, 0.8, -2.5 },
                           { Stage::Peak, 1800.0, 1.6, 3.0 },
                           { Stage::LowPass, 4200.0, 0.75, 0.0 },
                           { Stage::LowPass, 6500.0, 0.6, 0.0 } },
                         0.9, 0.18);

    // Dynamic microphone close on the cone: tighter lows, presence peak, earlier roll-off edge.
    auto dynamic = cabinet ({ { Stage::HighPass, 90.0, 0.8, 0.0 },
                              { Stage::Peak, 130.0, 1.2, 2.5 },
                              { Stage::Peak, 700.0, 1.0, -3.5 },
                              { Stage::Peak, 3800.0, 2.2, 5.0 },
                              { Stage::LowPass, 5200.0, 0.9, 0.0 },
                              { Stage::LowPass, 7000.0, 0.7, 0.0 } },
                            0.6, 0.25);

    auto sweep = room (20045);

    // Each response is scaled on its own, so all three reach the same peak, a little below full
    // scale.
    normalise (tube, 0.9);
    normalise (dynamic, 0.9);
    normalise (sweep, 0.9);

    // Writing stops at the first failure, and files written before it remain.
    const bool ok = writeWav (root.getChildFile ("Amp/TUBE.wav"), tube) &&
                    writeWav (root.getChildFile ("Amp/DYN7B.wav"), dynamic) &&
                    writeWav (root.getChildFile ("Room/SWEEP.wav"), sweep);

    if (!ok)
    {
        std::cerr << "orvallis-generate-irs: cannot write into " << root.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
