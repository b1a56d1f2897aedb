// Our convolution engine against juce::dsp::Convolution on the same responses and blocks.
#include "dsp/convolution/ConvolutionEffectBase.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace
{

// The seed is fixed, so the engine and the JUCE baseline get identical responses when they are
// built separately for one length. The noise decays to e^-4, about 1.8 percent, of its starting
// level.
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
    std::mt19937 rng (2);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> input (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, dist (rng));
    return input;
}

// Hands the engine one preloaded buffer. Both getImpulseData() overloads return the same pointer,
// so no samples are copied per call.
class BenchEngine : public vezu::ConvolutionEffectBase
{
public:
    explicit BenchEngine (const juce::AudioBuffer<float>& r) : response (new vezu::MultiChannelAudioBuffer())
    {
        // The response is tagged with the rate that prepareConvolution() is given below.
        response->loadBuffer (r, 44100.0);
    }

    // Has to happen here: once the base destructor runs, the response member and the overrides no
    // longer exist.
    ~BenchEngine() override { stopReloads(); }

    vezu::MultiChannelAudioBuffer::Ptr getImpulseData() override { return response; }
    vezu::MultiChannelAudioBuffer::Ptr getImpulseData() const override { return response; }

private:
    vezu::MultiChannelAudioBuffer::Ptr response;
};

// juce::dsp::Convolution on the same response and input, ready to process.
struct JuceRunner
{
    JuceRunner (int length, int block) : work (2, block), input (makeInput (block))
    {
        convolution.prepare ({ 44100.0, static_cast<juce::uint32> (block), 2 });
        convolution.loadImpulseResponse (makeResponse (length), 44100.0, juce::dsp::Convolution::Stereo::yes,
                                         juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

        // The response is installed by a background thread and taken up by process().
        for (int i = 0; i < 2000 && convolution.getCurrentIRSize() != length; ++i)
        {
            // A processing call is needed on each try, since the new response is taken up only
            // there. With a sleep of 1 ms per try, the wait gives up after 2000 tries, a little
            // over two seconds.
            processOnce();
            juce::Thread::sleep (1);
        }
        // Only recorded, because the callers react differently: BM_OurConvolution leaves out its
        // comparison, BM_JuceConvolution reports an error.
        installed = convolution.getCurrentIRSize() == length;
    }

    // One timed unit of the baseline. It includes the same input copy as the loop in
    // BM_OurConvolution, so the copy weighs equally on both sides of x_juce.
    void processOnce()
    {
        work.makeCopyOf (input, true);
        juce::dsp::AudioBlock<float> b (work);
        convolution.process (juce::dsp::ProcessContextReplacing<float> (b));
        benchmark::DoNotOptimize (work.getReadPointer (0)[0]);
    }

    // Seconds per block, over at least a fifth of a second.
    double secondsPerBlock()
    {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        long blocks = 0;
        while (Clock::now() - start < std::chrono::milliseconds (200))
        {
            // Reading the clock once per 16 blocks spreads its cost. At 20 microseconds a block, a
            // batch takes 320 microseconds and the whole measurement about 625 batches.
            for (int i = 0; i < 16; ++i)
                processOnce();
            blocks += 16;
        }
        // Divides by the time really elapsed, including the part of the last batch that runs past
        // 200 ms.
        return std::chrono::duration<double> (Clock::now() - start).count() / static_cast<double> (blocks);
    }

    juce::dsp::Convolution convolution;
    juce::AudioBuffer<float> work;
    juce::AudioBuffer<float> input;
    bool installed = false;
};

// Arguments: response length, block size, FFT type (0: FFTW, 5: our own), background thread.
// x_juce: how many times faster than juce::dsp::Convolution on the same response and block,
// both timed in the same run (wall clock).
void BM_OurConvolution (benchmark::State& state)
{
    const int length = static_cast<int> (state.range (0));
    const int block = static_cast<int> (state.range (1));

    BenchEngine engine (makeResponse (length));
    engine.setFftType (static_cast<int> (state.range (2)));
    engine.setUseBackgroundThread (state.range (3) != 0);
    engine.setDryGainDecibels (-100.0f);
    engine.prepareConvolution (44100.0, block);
    engine.resetConvolution();

    auto input = makeInput (block);
    juce::AudioBuffer<float> work (2, block);

    // A separate wall clock around the loop, so that the engine is measured with the same kind of
    // clock as secondsPerBlock().
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        work.makeCopyOf (input, true);
        float* channels[2] = { work.getWritePointer (0), work.getWritePointer (1) };
        engine.processConvolution (channels, 2, block);
        benchmark::DoNotOptimize (work.getReadPointer (0)[0]);
    }
    // Seconds per block. The lower bound of 1 prevents a division by zero if no iteration ran.
    const double ours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                        static_cast<double> (std::max<benchmark::IterationCount> (state.iterations(), 1));
    state.SetItemsProcessed (state.iterations() * block);

    // The baseline in the same run, right after, so both see the same machine load.
    JuceRunner juce (length, block);
    // Above 1 the engine is faster: 30 microseconds for JUCE against 10 for ours gives 3. Without
    // an installed response the counter is left out.
    if (juce.installed)
        state.counters["x_juce"] = juce.secondsPerBlock() / ours;
}

void BM_JuceConvolution (benchmark::State& state)
{
    JuceRunner juce (static_cast<int> (state.range (0)), static_cast<int> (state.range (1)));
    // With the error set, the loop below runs zero times.
    if (!juce.installed)
        state.SkipWithError ("the response was not installed");

    for (auto _ : state)
        juce.processOnce();
    state.SetItemsProcessed (state.iterations() * state.range (1));
}

void responsesAndBlocks (benchmark::internal::Benchmark* b, bool withVariants)
{
    // 20000 is not a power of two, so the list also covers a response that does not fill a
    // power-of-two size exactly.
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

BENCHMARK (BM_OurConvolution)->Apply ([] (benchmark::internal::Benchmark* b) { responsesAndBlocks (b, true); });
BENCHMARK (BM_JuceConvolution)->Apply ([] (benchmark::internal::Benchmark* b) { responsesAndBlocks (b, false); });

} // namespace
