// The small inference kit the models are built from: one layer steps one frame (a value per
// unit) at a time, keeps whatever state it needs between frames, and allocates nothing while it
// steps. Weights are set on the loading thread, never while a step may run.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace vezu::nn
{

/** Storage aligned for 8-lane float arithmetic. */
template <typename T> struct AlignedAllocator
{
    using value_type = T;
    static constexpr std::align_val_t alignment{ 32 };

    AlignedAllocator() noexcept = default;
    template <typename U> AlignedAllocator (const AlignedAllocator<U>&) noexcept {}

    T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), alignment)); }
    void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, alignment); }

    template <typename U> bool operator== (const AlignedAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!= (const AlignedAllocator<U>&) const noexcept { return false; }
};

using AlignedFloats = std::vector<float, AlignedAllocator<float>>;

/** Whether a number read from a model document can be held as a float (a larger one would be
    undefined to convert). */
inline bool fitsFloat (double value) noexcept
{
    return value >= -3.4028234663852886e38 && value <= 3.4028234663852886e38;
}

/** A model description or weight set that cannot be used; the text says what is wrong, and the
    failed result carries the same text for callers that report through juce::Result. */
class ModelError : public std::runtime_error
{
public:
    explicit ModelError (const juce::String& message)
        : std::runtime_error (message.toStdString()), result (juce::Result::fail (message))
    {
    }

    const juce::Result& getResult() const noexcept { return result; }

private:
    juce::Result result;
};

class Layer
{
public:
    Layer (int numInputs, int numOutputs) : inSize (numInputs), outSize (numOutputs) {}
    virtual ~Layer() = default;

    /** The kind of layer ("dense", "tanh", "gru", ...). */
    virtual juce::String getName() const = 0;

    /** Audio thread: back to the state before the first frame. */
    virtual void reset() noexcept {}

    /** Audio thread: one frame; input and output never overlap. */
    virtual void forward (const float* input, float* output) noexcept = 0;

    int getInputSize() const noexcept { return inSize; }
    int getOutputSize() const noexcept { return outSize; }

private:
    const int inSize, outSize;

    JUCE_DECLARE_NON_COPYABLE (Layer)
};

/** Layers chained in order, each writing a buffer of its own that the next reads. */
class LayerStack
{
public:
    explicit LayerStack (int numInputs) : inSize (numInputs) {}

    /** Loading thread. The layer must take as many values as the stack's last layer gives. */
    void addLayer (std::unique_ptr<Layer> layer);

    /** Audio thread: runs one frame and returns the last layer's output (the input itself when
        the stack is empty). */
    const float* forward (const float* input) noexcept;
    void reset() noexcept;

    int getInputSize() const noexcept { return inSize; }
    int getOutputSize() const noexcept { return layers.empty() ? inSize : layers.back()->getOutputSize(); }
    int getNumLayers() const noexcept { return (int) layers.size(); }
    Layer* getLayer (int index) const noexcept { return layers[(size_t) index].get(); }

private:
    const int inSize;
    std::vector<std::unique_ptr<Layer>> layers;
    std::vector<AlignedFloats> outputs;
};

} // namespace vezu::nn
