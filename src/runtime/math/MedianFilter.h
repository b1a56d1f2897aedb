// Running median filters over blocks of floats: the script buffers' delayed window and the
// centred window of the spectral separation.
#pragma once

#include <vector>

namespace vezu::MedianFilter
{

class Base
{
public:
    virtual ~Base() = default;
    virtual void reset() = 0;
    virtual void prepare (int largestBlockSize) = 0;
    virtual void process (const float* input, float* output, int numSamples) = 0;
};

/** Output sample j is the median of the window of w input samples ending at input j (earlier
    inputs count as 0); the block result is delayed by w/2 + 1 so the window is centred, and
    its last w/2 + 1 samples are 0. With an even window the upper of the two middle values is
    taken. */
class Window : public Base
{
public:
    explicit Window (int windowSize);

    void reset() override;
    void prepare (int largestBlockSize) override;
    void process (const float* input, float* output, int numSamples) override;

private:
    // The median filter's own description names the length filterLength; the script buffer
    // methods' summary calls it windowSize. The runtime, which owns the filter, holds. The
    // input delay line keeps the name the buffer methods give it.
    int filterLength = 1;
    std::vector<float> inputHistory, sorted, delayed;
};

/** Output sample i is the median of the inputs i - w/2 ... i + w/2, inputs outside the block
    counting as 0; an even window length is raised by one. Every block starts afresh. Input and
    output may be the same array. Keeps the window sorted, so a step costs one search and one
    move of at most w values. prepare() allocates; process() does not once prepared for the
    block's size. */
class Centred : public Base
{
public:
    explicit Centred (int windowSize);

    int getWindowSize() const noexcept { return windowSize; }

    void reset() override {}
    void prepare (int largestBlockSize) override;
    void process (const float* input, float* output, int numSamples) override;

private:
    void replace (float outgoing, float incoming) noexcept;

    int windowSize = 1;
    std::vector<float> sorted, inputCopy;
};

} // namespace vezu::MedianFilter
