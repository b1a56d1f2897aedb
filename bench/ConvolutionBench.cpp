// Our convolution engine against juce::dsp::Convolution on the same responses and blocks.
#include "modules/dsp/convolution/ConvolutionEffectBase.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <random>

namespace
{

// Noise under an exponential decay, from up to 0.5 at the first sample to about e^-4 of that,
// 0.009, at the last. The fixed seed gives both benchmarks the same response for the same length.
juce::AudioBuffer<float> makeResponse (int length)
{
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> ir (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ir.setSample (ch, i, dist (rng) * std::exp (-4.0f * static_cast<float> (i) / static_cast<float> (length)));
    return ir;
}

juce::AudioBuffer<float> makeInput (int blockSize)
{
    // A seed other than the response's keeps the input from being the same noise sequence as the
    // response it is convolved with.
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> input (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, dist (rng));
    return input;
}

class BenchEngine : public vezu::ConvolutionEffectBase
{
public:
    explicit BenchEngine (juce::AudioBuffer<float> r) : response (std::move (r)) {}
    // The reloads have to end in this destructor. By the time the base destructor runs, the
    // response and the getImpulseResponse override are already gone.
    ~BenchEngine() override { stopReloads(); }

    void getImpulseResponse (juce::AudioBuffer<float>& destination, double& sampleRate) override
    {
        destination.makeCopyOf (response);
        sampleRate = 44100.0;
    }

private:
    juce::AudioBuffer<float> response;
};

// Arguments: response length, block size, FFT type (0: FFTW, 5: portable), background thread.
void BM_OurConvolution (benchmark::State& state)
{
    const int length = static_cast<int> (state.range (0));
    const int block = static_cast<int> (state.range (1));

    BenchEngine engine (makeResponse (length));
    engine.setFftType (static_cast<int> (state.range (2)));
    engine.setUseBackgroundThread (state.range (3) != 0);
    // At -100 dB the dry signal is scaled by 0.00001 or less, so the output is in effect the wet
    // signal alone, as it is from the JUCE convolution.
    engine.setDryGainDecibels (-100.0f);
    engine.prepareConvolution (44100.0, block);
    engine.resetConvolution();

    auto input = makeInput (block);
    juce::AudioBuffer<float> work (2, block);

    for (auto _ : state)
    {
        // processConvolution works in place, so each pass starts from the untouched input instead
        // of filtering its own output again. Passing true keeps the existing allocation, which
        // keeps the heap out of the timed loop.
        work.makeCopyOf (input, true);
        float* channels[2] = { work.getWritePointer (0), work.getWritePointer (1) };
        engine.processConvolution (channels, 2, block);
        benchmark::DoNotOptimize (work.getReadPointer (0)[0]);
    }
    // Counts sample frames, not samples per channel: a stereo block of 512 adds 512.
    state.SetItemsProcessed (state.iterations() * block);
}

void BM_JuceConvolution (benchmark::State& state)
{
    const int length = static_cast<int> (state.range (0));
    const int block = static_cast<int> (state.range (1));

    juce::dsp::Convolution convolution;
    convolution.prepare ({ 44100.0, static_cast<juce::uint32> (block), 2 });
    // Without trimming, and with equal sample rates, the installed size equals the requested
    // length, which the wait below relies on.
    convolution.loadImpulseResponse (makeResponse (length), 44100.0, juce::dsp::Convolution::Stereo::yes,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

    auto input = makeInput (block);
    juce::AudioBuffer<float> work (2, block);

    // The response is installed by a background thread and taken up by process().
    for (int i = 0; i < 2000 && convolution.getCurrentIRSize() != length; ++i)
    {
        juce::dsp::AudioBlock<float> b (work);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (b));
        juce::Thread::sleep (1);
    }
    // An error set before the loop makes the loop run zero times, so no timing of a missing
    // response is reported.
    if (convolution.getCurrentIRSize() != length)
        state.SkipWithError ("the response was not installed");

    for (auto _ : state)
    {
        work.makeCopyOf (input, true);
        juce::dsp::AudioBlock<float> b (work);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (b));
        benchmark::DoNotOptimize (work.getReadPointer (0)[0]);
    }
    state.SetItemsProcessed (state.iterations() * block);
}

// The order in Args is the order of the range() indices. Two lengths and two block sizes give four
// cases, or twelve with the three variants. BM_JuceConvolution reads only the first two arguments
// and so takes the short form.
void responsesAndBlocks (benchmark::internal::Benchmark* b, bool withVariants)
{
    for (int length : { 1024, 20000 })
        for (int block : { 64, 512 })
        {
            if (withVariants)
            {
                b->Args ({ length, block, 0, 0 });
                b->Args ({ length, block, 5, 0 });
                b->Args ({ length, block, 0, 1 });
            }
            else
            {
                b->Args ({ length, block });
            }
        }
}

// Apply passes nothing but the benchmark, so a lambda supplies the flag.
BENCHMARK (BM_OurConvolution)->Apply ([] (benchmark::internal::Benchmark* b) { responsesAndBlocks (b, true); });
BENCHMARK (BM_JuceConvolution)->Apply ([] (benchmark::internal::Benchmark* b) { responsesAndBlocks (b, false); });

} // namespace
