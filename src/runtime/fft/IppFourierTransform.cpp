// Prepared real transforms for every power-of-two size up to 2^15.
#include "runtime/fft/IppFourierTransform.h"

#include <cstring>

namespace vezu
{

// The scratch fits the largest size: 32768 samples need 32770 spectrum floats.
IppFourierTransform::IppFourierTransform (RealFft::Implementation implementation)
    : inverseScratch (allocateAlignedFloats ((1 << RealFft::maxOrder) + 2))
{
    // Slot 0 of the table is never filled, so that the index is the order itself.
    for (int order = 1; order <= RealFft::maxOrder; ++order)
        initialiseOrder (order, implementation);
}

void IppFourierTransform::initialiseOrder (int order, RealFft::Implementation implementation)
{
    transforms[static_cast<size_t> (order)] = RealFft::create (order, implementation);
}

int IppFourierTransform::getOrder (int size) noexcept
{
    // A power of two has a single set bit: size & (size - 1) is 0 for 64, but 64 for 96.
    if (size <= 0 || (size & (size - 1)) != 0)
        return -1;

    int order = 0;
    while ((1 << order) < size)
        ++order;

    // maxOrder is exclusive here, unlike RealFft's: 32768 gives 15, 65536 gives -1.
    return order < maxOrder ? order : -1;
}

RealFft* IppFourierTransform::getTransform (int order) noexcept
{
    if (order < 1 || order >= maxOrder)
        return nullptr;
    return transforms[static_cast<size_t> (order)].get();
}

void IppFourierTransform::forward (const float* input, float* output, int size) noexcept
{
    if (auto* fft = getTransform (getOrder (size)))
        fft->forward (input, output);
}

void IppFourierTransform::inverse (const float* input, float* output, int size) noexcept
{
    // The transform is null for an unsupported size and for an order whose planning failed; output
    // is then not written.
    if (auto* fft = getTransform (getOrder (size)))
    {
        // RealFft's inverse uses its spectrum as scratch; callers here keep theirs.
        std::memcpy (inverseScratch.get(), input, static_cast<size_t> (size + 2) * sizeof (float));
        fft->inverse (inverseScratch.get(), output);
    }
}

} // namespace vezu
