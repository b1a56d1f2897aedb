// Zero-latency convolution of one channel with partitions that grow along the response.
#include "dsp/convolution/PartitionedConvolver.h"
#include "runtime/math/ProcessorFeatures.h"

#include "dsp/convolution/DirectHeadSimd.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vezu
{
#if defined(__x86_64__) || defined(_M_X64)
namespace directhead::avx
{
void sums (const float* line, const float* taps, int numTaps, float* result, int numOutputs) noexcept;
} // namespace directhead::avx
namespace directhead::avx512
{
void sums (const float* line, const float* taps, int numTaps, float* result, int numOutputs) noexcept;
} // namespace directhead::avx512
#endif

namespace
{

// Outputs the direct head computes together, in the widest vectors it may use: the buffers
// are padded by a group.
constexpr int directGroup = 64;

#if defined(__x86_64__) || defined(_M_X64)
using DirectHeadArch = xsimd::sse2;
#else
using DirectHeadArch = xsimd::default_arch;
#endif
static_assert (4 * xsimd::batch<float, DirectHeadArch>::size <= directGroup, "a group pads the buffers");

void copyFloats (float* dest, const float* src, int n) noexcept
{
    std::memcpy (dest, src, static_cast<size_t> (n) * sizeof (float));
}

void addFloats (float* dest, const float* src, int n) noexcept
{
    juce::FloatVectorOperations::add (dest, src, n);
}

// Estimated nanoseconds per sample of a stage with `partitions` partitions of `block`: a
// transform pair of 2 * block per block, and one complex multiply-add of its bins per partition.
// Fitted to timings of UniformConvolver and the direct head (portable transform, one core of an
// AVX-512 server): the transforms cost nearly the same per sample from 128 up, and a partition
// or a tap far less than a transform, so fewer, larger stages win sooner than a log2 growth
// suggests.
double stageCost (int block, int partitions) noexcept
{
    const double transforms = 0.28 * std::log2 (2.0 * block) - 1.3 + 113.0 / block;
    const double bins = static_cast<double> (RealFft::splitStride (2 * block)) / block;
    return transforms + 0.14 * bins * partitions;
}

// The direct head: one vector multiply-add per tap and output vector, eight vectors at a time.
double directCost (int taps) noexcept
{
    return 0.1 + 0.025 * taps;
}

constexpr int smallestBlock = 16;
constexpr int minimumBackgroundBlock = 2048;
constexpr int largestFirstBlock = 128;

struct PlanSearch
{
    int maxBlock;
    int length;
    PartitionedConvolver::Plan best, current;
    double bestCost = 0.0;

    void consider (const PartitionedConvolver::Plan& plan, double cost) noexcept
    {
        if (best.directLength == 0 || cost < bestCost)
        {
            best = plan;
            bestCost = cost;
        }
    }

    // The stage `index` with `block` covers from `start`: either to the end, or up to where a
    // larger stage takes over.
    void search (int index, int block, int start, double costSoFar) noexcept
    {
        current.blockSizes[static_cast<size_t> (index)] = block;

        const int toEnd = (length - start + block - 1) / block;
        current.numStages = index + 1;
        current.ends[static_cast<size_t> (index)] = length;
        consider (current, costSoFar + stageCost (block, toEnd));

        if (index + 1 >= PartitionedConvolver::maxStages)
            return;

        for (int next = 2 * block; next <= maxBlock && 2 * next < length; next *= 2)
        {
            current.ends[static_cast<size_t> (index)] = 2 * next;
            search (index + 1, next, 2 * next, costSoFar + stageCost (block, (2 * next - start) / block));
        }
    }
};

} // namespace

PartitionedConvolver::Plan PartitionedConvolver::planStages (int maxBlockSize, int impulseLength) noexcept
{
    if (impulseLength <= 0)
        return {};

    const int t = std::clamp (juce::nextPowerOfTwo (maxBlockSize), 16, 1 << 14);
    PlanSearch search{ t, impulseLength, {}, {}, 0.0 };

    for (int first = smallestBlock; first <= std::min (largestFirstBlock, t); first *= 2)
    {
        search.current = {};
        search.current.directLength = std::min (first, impulseLength);

        if (impulseLength <= first)
        {
            search.consider (search.current, directCost (first));
            continue;
        }

        search.search (0, first, first, directCost (first));
    }

    return search.best;
}

bool PartitionedConvolver::init (int maxBlockSize, const float* impulse, int impulseLength,
                                 RealFft::Implementation implementation)
{
    clearAll();
    implementationInUse = implementation;

    int length = impulse != nullptr ? std::max (impulseLength, 0) : 0;
    while (length > 0 && impulse[length - 1] == 0.0f)
        --length;

    if (length == 0)
        return true;

    const auto plan = planStages (maxBlockSize, length);
    bool ok = true;

    for (int k = 0; k < plan.numStages && ok; ++k)
    {
        auto& stage = stages[static_cast<size_t> (k)];
        const int block = plan.blockSizes[static_cast<size_t> (k)];
        const int start = k == 0 ? block : 2 * block;
        const int end = plan.ends[static_cast<size_t> (k)];

        stage.blockSize = block;
        ok = stage.convolver.init (block, impulse + start, end - start, implementation);
        stage.input = allocateAlignedFloats (block);
        stage.output[0] = allocateAlignedFloats (block);
        stage.output[1] = allocateAlignedFloats (block);
    }

    if (!ok)
    {
        clearAll();
        return false;
    }

    directLength = plan.directLength;
    directPiece = plan.numStages > 0 ? plan.blockSizes[0] : 256;
    directTaps = allocateAlignedFloats (directLength);
    directLine = allocateAlignedFloats (directLength + directPiece + directGroup);
    directOutput = allocateAlignedFloats (directPiece + directGroup);
    for (int j = 0; j < directLength; ++j)
        directTaps[directLength - 1 - j] = impulse[j];

    numStages = plan.numStages;
    if (numStages > 0)
        history = allocateAlignedFloats (stages[static_cast<size_t> (numStages - 1)].blockSize);

    clearState();
    return true;
}

void PartitionedConvolver::clearAll()
{
    for (auto& stage : stages)
    {
        waitForStage (stage);
        stage.convolver.clearAll();
        stage.blockSize = 0;
        stage.input.reset();
        stage.output[0].reset();
        stage.output[1].reset();
    }

    numStages = 0;
    directLength = directPiece = 0;
    directTaps.reset();
    directLine.reset();
    directOutput.reset();
    phase = 0;
    history.reset();
}

int PartitionedConvolver::getStageBlockSize (int stage) const noexcept
{
    return stage >= 0 && stage < numStages ? stages[static_cast<size_t> (stage)].blockSize : 0;
}

bool PartitionedConvolver::isAnyStagePending() const noexcept
{
    for (int k = 1; k < numStages; ++k)
        if (stages[static_cast<size_t> (k)].state.load() != idle)
            return true;
    return false;
}

void PartitionedConvolver::waitForStage (const Stage& stage) noexcept
{
    while (stage.state.load (std::memory_order_acquire) != idle)
    {
    }
}

void PartitionedConvolver::clearState() noexcept
{
    phase = 0;
    for (int k = 0; k < numStages; ++k)
    {
        auto& stage = stages[static_cast<size_t> (k)];

        // A computation must not be writing while its buffers are cleared.
        waitForStage (stage);
        stage.convolver.clearState();
        stage.readBuffer = 0;
        stage.writeBuffer = k == 0 ? 0 : 1;

        for (auto* buffer : { &stage.input, &stage.output[0], &stage.output[1] })
            if (*buffer != nullptr)
                std::memset (buffer->get(), 0, static_cast<size_t> (stage.blockSize) * sizeof (float));
    }

    if (history != nullptr)
        std::memset (history.get(), 0, static_cast<size_t> (getStageBlockSize (numStages - 1)) * sizeof (float));

    if (directLine != nullptr)
        std::memset (directLine.get(), 0,
                     static_cast<size_t> (directLength + directPiece + directGroup) * sizeof (float));
}

void PartitionedConvolver::copyStateFrom (const PartitionedConvolver& other) noexcept
{
    jassert (other.numStages == numStages && other.directLength == directLength && other.directPiece == directPiece);
    if (other.numStages != numStages || other.directLength != directLength || other.directPiece != directPiece)
        return;

    if (directLength == 0)
        return;

    for (int k = 0; k < numStages; ++k)
    {
        auto& stage = stages[static_cast<size_t> (k)];
        const auto& source = other.stages[static_cast<size_t> (k)];
        if (source.blockSize != stage.blockSize)
            return;

        waitForStage (stage);
        waitForStage (source);
        stage.convolver.copyStateFrom (source.convolver);
        stage.readBuffer = source.readBuffer;
        stage.writeBuffer = source.writeBuffer;
        for (int b = 0; b < 2; ++b)
            copyFloats (stage.output[b].get(), source.output[b].get(), stage.blockSize);
    }

    phase = other.phase;
    if (numStages > 0)
        copyFloats (history.get(), other.history.get(), stages[static_cast<size_t> (numStages - 1)].blockSize);
    copyFloats (directLine.get(), other.directLine.get(), directLength + directPiece + directGroup);
}

void PartitionedConvolver::processDirect (const float* input, float* output, int numSamples) noexcept
{
    const int taps = directLength;
    float* line = directLine.get();
    float* result = directOutput.get();

    while (numSamples > 0)
    {
        const int n = std::min (numSamples, directPiece);
        copyFloats (line + taps - 1, input, n);

        // Whole groups: the outputs past n read older line contents and are not used. The wider
        // sets each in a file of its own; every width gives the same bits.
        if (processor::hasAvx512())
            directhead::avx512::sums (line, directTaps.get(), taps, result, n);
        else if (processor::hasAvx())
            directhead::avx::sums (line, directTaps.get(), taps, result, n);
        else
            directhead::simd::sums<DirectHeadArch> (line, directTaps.get(), taps, result, n);

        copyFloats (output, result, n);
        std::memmove (line, line + n, static_cast<size_t> (taps - 1) * sizeof (float));

        input += n;
        output += n;
        numSamples -= n;
    }
}

void PartitionedConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    if (directLength == 0)
    {
        if (numSamples > 0)
            std::memset (output, 0, static_cast<size_t> (numSamples) * sizeof (float));
        return;
    }

    if (numStages == 0)
    {
        processDirect (input, output, numSamples);
        return;
    }

    auto& first = stages[0];
    const int largest = stages[static_cast<size_t> (numStages - 1)].blockSize;
    int done = 0;

    while (done < numSamples)
    {
        // Up to the next block boundary of the first stage: every stage's boundary is one.
        const int n = std::min (numSamples - done, first.blockSize - (phase & (first.blockSize - 1)));
        const float* in = input + done;
        float* out = output + done;

        // Gather before the direct head writes: input and output may be the same memory.
        copyFloats (history.get() + phase, in, n);
        processDirect (in, out, n);

        for (int k = 0; k < numStages; ++k)
        {
            auto& stage = stages[static_cast<size_t> (k)];
            addFloats (out, stage.output[stage.readBuffer].get() + (phase & (stage.blockSize - 1)), n);
        }

        done += n;
        phase += n;

        if ((phase & (first.blockSize - 1)) == 0)
            first.convolver.process (history.get() + phase - first.blockSize, first.output[0].get(), first.blockSize);

        bool started = false;
        for (int k = 1; k < numStages; ++k)
        {
            auto& stage = stages[static_cast<size_t> (k)];
            if ((phase & (stage.blockSize - 1)) != 0)
                continue;

            // The result of the previous block is played during the next one.
            waitForStage (stage);
            stage.readBuffer = stage.writeBuffer;
            stage.writeBuffer = 1 - stage.readBuffer;
            const float* block = history.get() + phase - stage.blockSize;

            // Handing a small block to another thread costs more than computing it.
            if (stage.blockSize < minimumBackgroundBlock)
            {
                stage.convolver.process (block, stage.output[stage.writeBuffer].get(), stage.blockSize);
                continue;
            }

            copyFloats (stage.input.get(), block, stage.blockSize);
            stage.state.store (requested, std::memory_order_release);
            started = true;
        }

        if (phase == largest)
            phase = 0;

        if (started)
            startBackgroundProcessing();
    }
}

void PartitionedConvolver::doBackgroundProcessing() noexcept
{
    // Smallest blocks first: their results are due soonest.
    for (int k = 1; k < numStages; ++k)
    {
        auto& stage = stages[static_cast<size_t> (k)];
        int expected = requested;
        if (!stage.state.compare_exchange_strong (expected, computing, std::memory_order_acquire))
            continue;

        stage.convolver.process (stage.input.get(), stage.output[stage.writeBuffer].get(), stage.blockSize);
        stage.state.store (idle, std::memory_order_release);
    }
}

} // namespace vezu
