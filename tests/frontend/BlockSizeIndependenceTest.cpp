// The embedded chain renders the same output whatever the host's block size.

#include "FrontendTestSupport.h"
#include "orvallis-render/Renderer.h"

namespace
{

using namespace vezu;

constexpr double sampleRate = 44100.0;

// The left output of the product processor for a signal fed in host blocks of one size.
std::vector<float> renderInBlocksOf (int blockSize, const juce::AudioBuffer<float>& signal)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->setRateAndBufferSizeDetails (sampleRate, blockSize);
    p->prepareToPlay (sampleRate, blockSize);

    const int total = signal.getNumSamples();
    std::vector<float> out (static_cast<size_t> (total));
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int pos = 0; pos < total; pos += blockSize)
    {
        const int n = std::min (blockSize, total - pos);
        juce::AudioBuffer<float> b (block.getArrayOfWritePointers(), 2, n);
        for (int ch = 0; ch < 2; ++ch)
            b.copyFrom (ch, 0, signal, ch, pos, n);
        p->processBlock (b, midi);
        std::copy (b.getReadPointer (0), b.getReadPointer (0) + n, out.begin() + pos);
    }

    p->releaseResources();
    return out;
}

} // namespace

// The limiter at the end of the chain turns differences of float rounding into audible ones
// (its peak hold decides sample by sample), so everything before it must not depend on how
// the host cuts the signal: a convolution whose transforms followed the blocks differed by
// 0.003 at 997-sample blocks.
TEST (EmbeddedChain, RendersTheSameOutputAtEveryHostBlockSize)
{
    // The first second and a half of the four-second test signal: the difference that was
    // found showed at 0.6 s.
    const auto whole = render::makeTestSignal (sampleRate, 4.0);
    juce::AudioBuffer<float> signal (2, static_cast<int> (1.5 * sampleRate));
    for (int ch = 0; ch < 2; ++ch)
        signal.copyFrom (ch, 0, whole, ch, 0, signal.getNumSamples());
    const auto reference = renderInBlocksOf (512, signal);

    for (int blockSize : { 1, 64, 997 })
    {
        const auto out = renderInBlocksOf (blockSize, signal);
        float worst = 0.0f;
        size_t at = 0;
        for (size_t i = 512; i < out.size(); ++i)
        {
            const float d = std::abs (out[i] - reference[i]);
            if (!(d <= worst))
            {
                worst = d;
                at = i;
            }
        }

        // The default preset's tone stack (a raised 83 Hz shelf behind the switched ultra EQs)
        // leaves up to 8.7e-5 between blocks of 1 and 512 at its level, that of its input; the fault
        // this guards against was 0.003 at a level 25 dB lower.
        EXPECT_LE (worst, 2e-4f) << "blocks of " << blockSize << ", sample " << at;
    }

    float peak = 0.0f;
    for (float v : reference)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.01f) << "the chain renders sound, not silence";
}
