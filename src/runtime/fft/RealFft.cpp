// FFTW and portable implementations of RealFft.
#include "runtime/fft/RealFft.h"

#include "runtime/fft/SplitComplex.h"
#include "runtime/fft/VectorRealFft.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace vezu
{
namespace
{

// FFTW's planner keeps global state and is not thread-safe; execution is.
std::mutex& getPlannerMutex()
{
    // Constructed on first use and shared by every FftwRealFft in the process.
    static std::mutex m;
    return m;
}

// Plans are made on fftwf_malloc storage; other arrays may use them only with the same alignment.
bool isAligned (const float* p) noexcept
{
    return fftwf_alignment_of (const_cast<float*> (p)) == 0;
}

// Runs its plans directly on the caller's arrays where they are aligned and goes through its own
// scratch where they are not. The plans are made for separate input and output, so the two arrays
// passed in must not be the same.
class FftwRealFft final : public RealFft
{
public:
    explicit FftwRealFft (int fftOrder)
        : RealFft (fftOrder), realScratch (allocateAlignedFloats (getSize())),
          complexScratch (allocateAlignedFloats (getNumSpectrumFloats()))
    {
        // fftwf_complex is two consecutive floats, real then imaginary, which is the interleaved
        // spectrum layout.
        auto* c = reinterpret_cast<fftwf_complex*> (complexScratch.get());
        std::lock_guard<std::mutex> lock (getPlannerMutex());
        // ESTIMATE never touches the arrays, so planning does not overwrite the scratch.
        forwardPlan = fftwf_plan_dft_r2c_1d (getSize(), realScratch.get(), c, FFTW_ESTIMATE);
        inversePlan = fftwf_plan_dft_c2r_1d (getSize(), c, realScratch.get(), FFTW_ESTIMATE);
    }

    ~FftwRealFft() override
    {
        // Destroying a plan changes the planner's state too, so it needs the same lock as
        // planning.
        std::lock_guard<std::mutex> lock (getPlannerMutex());
        fftwf_destroy_plan (forwardPlan);
        fftwf_destroy_plan (inversePlan);
    }

    // FFTW reports a failed plan only as a null pointer; create() checks this before handing the
    // object out.
    bool isValid() const noexcept { return forwardPlan != nullptr && inversePlan != nullptr; }

    Implementation getImplementation() const noexcept override { return Implementation::fftw; }

    void forward (const float* input, float* spectrum) noexcept override
    {
        const auto n = static_cast<size_t> (getSize());
        const float* in = input;
        // An out-of-place real-to-complex transform leaves its input alone, so the const_cast
        // below does not lead to a write.
        if (!isAligned (input))
        {
            std::memcpy (realScratch.get(), input, n * sizeof (float));
            in = realScratch.get();
        }

        if (isAligned (spectrum))
        {
            fftwf_execute_dft_r2c (forwardPlan, const_cast<float*> (in), reinterpret_cast<fftwf_complex*> (spectrum));
        }
        else
        {
            fftwf_execute_dft_r2c (forwardPlan, const_cast<float*> (in),
                                   reinterpret_cast<fftwf_complex*> (complexScratch.get()));
            // n samples give n / 2 + 1 bins of two floats each: 8 samples make 5 bins, so 10
            // floats.
            std::memcpy (spectrum, complexScratch.get(), (n + 2) * sizeof (float));
        }
    }

    void inverse (float* spectrum, float* output) noexcept override
    {
        const auto n = static_cast<size_t> (getSize());
        float* spec = spectrum;
        // FFTW's complex-to-real transform overwrites its input, hence the non-const parameter.
        // For an unaligned spectrum only the copy is overwritten.
        if (!isAligned (spectrum))
        {
            std::memcpy (complexScratch.get(), spectrum, (n + 2) * sizeof (float));
            spec = complexScratch.get();
        }

        if (isAligned (output))
        {
            fftwf_execute_dft_c2r (inversePlan, reinterpret_cast<fftwf_complex*> (spec), output);
        }
        else
        {
            fftwf_execute_dft_c2r (inversePlan, reinterpret_cast<fftwf_complex*> (spec), realScratch.get());
            std::memcpy (output, realScratch.get(), n * sizeof (float));
        }
    }

    // FFTW's own split transforms are slower than its interleaved ones and a conversion.
    void forwardSplit (const float* input, float* re, float* im) noexcept override
    {
        // complexScratch is aligned, so forward() writes straight into it and does not need it as
        // a fallback at the same time.
        forward (input, complexScratch.get());
        splitcomplex::deinterleave (complexScratch.get(), re, im, getSize() / 2 + 1);
    }

    void inverseSplit (float* re, float* im, float* output) noexcept override
    {
        splitcomplex::interleave (re, im, complexScratch.get(), getSize() / 2 + 1);
        // Being aligned, the scratch passes through inverse() without the memcpy, which would copy
        // the array onto itself.
        inverse (complexScratch.get(), output);
    }

private:
    AlignedFloats realScratch;
    AlignedFloats complexScratch;
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
};

// Our own transform, which works in the split layout; the interleaved calls convert.
class PortableRealFft final : public RealFft
{
public:
    // One block holds both halves: order 6 has 33 bins and a stride of 48, so 96 floats with the
    // imaginary part starting at float 48.
    explicit PortableRealFft (int fftOrder)
        : RealFft (fftOrder), fft (fftOrder), split (allocateAlignedFloats (2 * getSplitStride()))
    {
    }

    Implementation getImplementation() const noexcept override { return Implementation::portable; }

    void forward (const float* input, float* spectrum) noexcept override
    {
        float* re = split.get();
        float* im = re + getSplitStride();
        fft.forward (input, re, im);
        splitcomplex::interleave (re, im, spectrum, getSize() / 2 + 1);
    }

    void inverse (float* spectrum, float* output) noexcept override
    {
        float* re = split.get();
        float* im = re + getSplitStride();
        splitcomplex::deinterleave (spectrum, re, im, getSize() / 2 + 1);
        fft.inverse (re, im, output);
    }

    // The split calls work on the caller's arrays directly and leave the split block unused.
    void forwardSplit (const float* input, float* re, float* im) noexcept override { fft.forward (input, re, im); }

    void inverseSplit (float* re, float* im, float* output) noexcept override { fft.inverse (re, im, output); }

private:
    VectorRealFft fft;
    AlignedFloats split;
};

} // namespace

void AlignedFloatDeleter::operator() (float* p) const noexcept
{
    // Memory from fftwf_malloc must go back through fftwf_free; delete[] on it would be undefined.
    fftwf_free (p);
}

AlignedFloats allocateAlignedFloats (int numFloats)
{
    // At least one float is requested, so a null result can only mean that the allocation failed,
    // even for a count of 0.
    const auto count = static_cast<size_t> (numFloats > 0 ? numFloats : 1);
    auto* p = static_cast<float*> (fftwf_malloc (count * sizeof (float)));
    if (p == nullptr)
        throw std::bad_alloc();
    std::memset (p, 0, count * sizeof (float));
    return AlignedFloats (p);
}

std::unique_ptr<RealFft> RealFft::create (int order, Implementation implementation)
{
    // Checked before construction, because the base class shifts 1 by the order to get the size.
    if (order < 1 || order > maxOrder)
        return nullptr;

    if (implementation == Implementation::portable)
        return std::make_unique<PortableRealFft> (order);

    auto fft = std::make_unique<FftwRealFft> (order);
    if (!fft->isValid())
        return nullptr;
    return fft;
}

} // namespace vezu
