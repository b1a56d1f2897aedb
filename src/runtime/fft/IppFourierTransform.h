// Prepared real transforms for every power-of-two size up to 2^15.
#pragma once

#include "runtime/fft/RealFft.h"

#include <array>
#include <memory>

namespace vezu
{

/** One prepared RealFft per order 1 ... 15, so a transform of any such size runs without
    planning or allocating. Spectrum layout and scaling are RealFft's (no scaling either way).

    Threads: construct off the audio thread (it plans fifteen sizes). forward() and inverse()
    may then run on any single thread at a time.

    The convolvers do not use it: each plans the one transform of its own size, as the
    convolution's own description leaves its FFT to the implementer, where a table per
    convolver would plan and hold all fifteen sizes for the one it uses. */
class IppFourierTransform
{
public:
    explicit IppFourierTransform (RealFft::Implementation implementation = RealFft::Implementation::fftw);

    /** The order of a power-of-two size below 2^16, else -1 (size 1 gives 0). */
    static int getOrder (int size) noexcept;

    /** input: size floats; output: size + 2 floats. Sizes of order 0 or -1 do nothing. */
    void forward (const float* input, float* output, int size) noexcept;

    /** input: size + 2 floats, left untouched; output: size floats. Sizes of order 0 or -1 do
        nothing. Unscaled: inverse(forward(x)) is size * x. */
    void inverse (const float* input, float* output, int size) noexcept;

    /** The prepared transform of an order 1 ... 15, else null. */
    RealFft* getTransform (int order) noexcept;

    static constexpr int maxOrder = 16;

private:
    /** Plans the transform of one order; one that cannot be made stays null (not reported). */
    void initialiseOrder (int order, RealFft::Implementation implementation);

    std::array<std::unique_ptr<RealFft>, maxOrder> transforms;
    AlignedFloats inverseScratch;
};

} // namespace vezu
