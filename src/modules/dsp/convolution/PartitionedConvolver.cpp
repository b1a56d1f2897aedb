// Zero-latency convolution of one channel with partitions that grow along the response.
#include "modules/dsp/convolution/PartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vezu
{
namespace
{

// Doubles from 1 until n is reached: 48 gives 64, 64 stays 64, and 1 or less gives 1.
int nextPowerOfTwo (int n) noexcept
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

void copyFloats (float* dest, const float* src, int n) noexcept
{
    std::memcpy (dest, src, static_cast<size_t> (n) * sizeof (float));
}

void addFloats (float* dest, const float* src, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        dest[i] += src[i];
}

// Estimated nanoseconds per sample of a stage with `partitions` partitions of `block`: a
// transform pair of 2 * block per block, and one complex multiply-add of its bins per partition.
double stageCost (int block, int partitions) noexcept
{
    // The transform part grows by 0.5 for each doubling of the block: 64 gives 0.5 * 7 + 0.5 = 4,
    // 512 gives 5.5. Large blocks pay off by needing fewer partitions.
    const double transforms = 0.5 * std::log2 (2.0 * block) + 0.5;
    const double bins = static_cast<double> (RealFft::splitStride (2 * block)) / block;
    return transforms + 0.3 * bins * partitions;
}

// Depth-first search over the chains of growing power-of-two blocks. `current` is the chain being
// tried, `best` the cheapest complete one so far.
struct PlanSearch
{
    int maxBlock;
    int length;
    PartitionedConvolver::Plan best, current;
    double bestCost = 0.0;

    // The stage `index` with `block` covers from `start`: either to the end, or up to where a
    // larger stage takes over.
    void search (int index, int block, int start, double costSoFar) noexcept
    {
        current.blockSizes[static_cast<size_t> (index)] = block;

        // Rounded up, as a partly filled last partition costs a full one: 1000 samples in blocks
        // of 64 count as 16 partitions.
        const int toEnd = (length - start + block - 1) / block;
        const double lastCost = costSoFar + stageCost (block, toEnd);
        // bestCost starts at 0, so the first complete chain is taken without comparing costs.
        if (best.numStages == 0 || lastCost < bestCost)
        {
            // The ends of the earlier stages are already in `current`; just the last one has to be
            // set to the end of the response.
            best = current;
            best.numStages = index + 1;
            best.ends[static_cast<size_t> (index)] = length;
            bestCost = lastCost;
        }

        // Keeps index + 1 inside the plan arrays. Blocks from 2 to 2^14 make chains of 14 stages
        // at most, so this does not cut a plan short.
        if (index + 1 >= PartitionedConvolver::maxStages)
            return;

        // A stage of block `next` starts at 2 * next, so that point must lie before the end or the
        // stage would be empty. With a head of 64 and next = 256, the head covers 512 samples,
        // exactly 8 partitions.
        for (int next = 2 * block; next <= maxBlock && 2 * next < length; next *= 2)
        {
            current.ends[static_cast<size_t> (index)] = 2 * next;
            search (index + 1, next, 2 * next, costSoFar + stageCost (block, (2 * next - start) / block));
        }
    }
};

} // namespace

PartitionedConvolver::Plan PartitionedConvolver::planStages (int headBlockSize, int maxBlockSize,
                                                             int impulseLength) noexcept
{
    if (impulseLength <= 0)
        return {};

    // Powers of two are required, not just fast: process() finds the position in a block by
    // masking the phase with blockSize - 1.
    const int h = std::clamp (nextPowerOfTwo (std::max (headBlockSize, 2)), 2, 1 << 14);
    const int t = std::clamp (nextPowerOfTwo (std::max (maxBlockSize, h)), h, 1 << 14);

    PlanSearch search{ t, impulseLength, {}, {}, 0.0 };
    search.search (0, h, 0, 0.0);
    return search.best;
}

// Trims the response, plans the stages and builds each from its own segment. numStages stays 0
// until all have succeeded, so an empty or failed setup leaves a convolver that outputs silence.
bool PartitionedConvolver::init (int headBlockSize, int maxBlockSize, const float* impulse, int impulseLength,
                                 RealFft::Implementation implementation)
{
    clearAll();
    implementationInUse = implementation;

    int length = impulse != nullptr ? std::max (impulseLength, 0) : 0;
    // Trailing samples that are exactly zero would only add partitions. A response of nothing but
    // zeros ends up empty, which counts as success.
    while (length > 0 && impulse[length - 1] == 0.0f)
        --length;

    if (length == 0)
        return true;

    const auto plan = planStages (headBlockSize, maxBlockSize, length);
    bool ok = true;

    for (int k = 0; k < plan.numStages && ok; ++k)
    {
        auto& stage = stages[static_cast<size_t> (k)];
        const int block = plan.blockSizes[static_cast<size_t> (k)];
        // Must match the end that the plan gave the stage before. With blocks 64 and 256 and 4000
        // samples, the head gets [0, 512) and stage 1 gets [512, 4000).
        const int start = k == 0 ? 0 : 2 * block;
        const int end = plan.ends[static_cast<size_t> (k)];

        stage.blockSize = block;
        ok = stage.convolver.init (block, impulse + start, end - start, implementation);

        // The head runs straight from input to output in process() and needs no hand-over buffers.
        if (k > 0)
        {
            stage.input = allocateAlignedFloats (block);
            stage.output[0] = allocateAlignedFloats (block);
            stage.output[1] = allocateAlignedFloats (block);
        }
    }

    if (!ok)
    {
        clearAll();
        return false;
    }

    numStages = plan.numStages;
    if (numStages > 1)
    {
        // Blocks grow with the index, so stage 1 has the smallest block after the head and the
        // last stage the largest, which sets the history size.
        smallestStageBlock = stages[1].blockSize;
        history = allocateAlignedFloats (stages[static_cast<size_t> (numStages - 1)].blockSize);
    }

    clearState();
    return true;
}

void PartitionedConvolver::clearAll()
{
    for (auto& stage : stages)
    {
        // A computation on another thread may still use the convolver and buffers released below.
        waitForStage (stage);
        stage.convolver.clearAll();
        stage.blockSize = 0;
        stage.input.reset();
        stage.output[0].reset();
        stage.output[1].reset();
    }

    numStages = 0;
    smallestStageBlock = 0;
    phase = 0;
    history.reset();
}

int PartitionedConvolver::getStageBlockSize (int stage) const noexcept
{
    return stage >= 0 && stage < numStages ? stages[static_cast<size_t> (stage)].blockSize : 0;
}

bool PartitionedConvolver::isAnyStagePending() const noexcept
{
    // The head never goes through the request states, so the scan starts at stage 1.
    for (int k = 1; k < numStages; ++k)
        if (stages[static_cast<size_t> (k)].state.load() != idle)
            return true;
    return false;
}

// Spins until the stage is idle, without a lock. A requested stage must therefore be picked up by
// some thread, or this does not return. The acquire pairs with the release in
// doBackgroundProcessing() and makes the finished output visible here.
void PartitionedConvolver::waitForStage (Stage& stage) noexcept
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
        stage.writeBuffer = 1;

        // The head has none of these buffers, hence the null check.
        for (auto* buffer : { &stage.input, &stage.output[0], &stage.output[1] })
            if (*buffer != nullptr)
                std::memset (buffer->get(), 0, static_cast<size_t> (stage.blockSize) * sizeof (float));
    }

    if (history != nullptr)
        std::memset (history.get(), 0, static_cast<size_t> (getStageBlockSize (numStages - 1)) * sizeof (float));
}

void PartitionedConvolver::process (const float* input, float* output, int numSamples) noexcept
{
    if (numStages == 0)
    {
        if (numSamples > 0)
            std::memset (output, 0, static_cast<size_t> (numSamples) * sizeof (float));
        return;
    }

    auto& headConvolver = stages[0].convolver;
    // With the head alone there is nothing to gather or mix.
    if (numStages == 1)
    {
        headConvolver.process (input, output, numSamples);
        return;
    }

    const int largest = stages[static_cast<size_t> (numStages - 1)].blockSize;
    int done = 0;

    // Each pass stays within one block of every stage, so the reads below cannot run past a
    // buffer. With a smallest block of 256 and phase 200, a call of 128 samples is split into 56
    // and 72.
    while (done < numSamples)
    {
        // Up to the next block boundary of the smallest stage: every stage's boundary is one.
        const int n = std::min (numSamples - done, smallestStageBlock - (phase & (smallestStageBlock - 1)));
        const float* in = input + done;
        float* out = output + done;

        // Gather before the head writes: input and output may be the same memory.
        copyFloats (history.get() + phase, in, n);
        // The head overwrites the output, so it has to run before the other stages are added.
        headConvolver.process (in, out, n);

        for (int k = 1; k < numStages; ++k)
        {
            auto& stage = stages[static_cast<size_t> (k)];
            addFloats (out, stage.output[stage.readBuffer].get() + (phase & (stage.blockSize - 1)), n);
        }

        done += n;
        phase += n;

        bool started = false;
        for (int k = 1; k < numStages; ++k)
        {
            auto& stage = stages[static_cast<size_t> (k)];
            // Tested with the advanced phase, before it wraps, so the end of the largest block
            // counts as a boundary for all stages.
            if ((phase & (stage.blockSize - 1)) != 0)
                continue;

            // The result of the previous block is played during the next one.
            waitForStage (stage);
            // The result requested one block ago becomes audible now. Input that began at sample 0
            // is requested at B and played from 2 B, which is the stage's offset in the response.
            stage.readBuffer = stage.writeBuffer;
            stage.writeBuffer = 1 - stage.readBuffer;
            // The computation gets its own copy, because the history is overwritten while it may
            // still be running.
            copyFloats (stage.input.get(), history.get() + phase - stage.blockSize, stage.blockSize);
            // Stored last: the release publishes the input and writeBuffer to the thread that
            // claims the stage.
            stage.state.store (requested, std::memory_order_release);
            started = true;
        }

        // Not earlier: the copy above reads from phase - blockSize, which at phase 0 would lie
        // before the history.
        if (phase == largest)
            phase = 0;

        // One call covers all stages requested at this boundary.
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
        // Set anew for each stage, as a failed exchange overwrites it with the state found. Only
        // one thread can move a stage from requested to computing; others skip it.
        int expected = requested;
        if (!stage.state.compare_exchange_strong (expected, computing, std::memory_order_acquire))
            continue;

        // No lock is needed: process() leaves these buffers and writeBuffer alone until the stage
        // is idle again.
        stage.convolver.process (stage.input.get(), stage.output[stage.writeBuffer].get(), stage.blockSize);
        stage.state.store (idle, std::memory_order_release);
    }
}

} // namespace vezu
