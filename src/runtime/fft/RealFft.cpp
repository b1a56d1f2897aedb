// FFTW and portable implementations of RealFft.
#include "runtime/fft/RealFft.h"

#include <fftw3.h>
#include <juce_dsp/juce_dsp.h>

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
    static std::mutex m;
    return m;
}

// Plans are made on fftwf_malloc storage; other arrays may use them only with the same alignment.
bool isAligned (const float* p) noexcept
{
    return fftwf_alignment_of (const_cast<float*> (p)) == 0;
}

class FftwRealFft final : public RealFft
{
public:
    explicit FftwRealFft (int fftOrder)
        : RealFft (fftOrder), realScratch (allocateAlignedFloats (getSize())),
          complexScratch (allocateAlignedFloats (getNumSpectrumFloats()))
    {
        auto* c = reinterpret_cast<fftwf_complex*> (complexScratch.get());
        std::lock_guard<std::mutex> lock (getPlannerMutex());
        // ESTIMATE never touches the arrays, so planning does not overwrite the scratch.
        forwardPlan = fftwf_plan_dft_r2c_1d (getSize(), realScratch.get(), c, FFTW_ESTIMATE);
        inversePlan = fftwf_plan_dft_c2r_1d (getSize(), c, realScratch.get(), FFTW_ESTIMATE);
    }

    ~FftwRealFft() override
    {
        std::lock_guard<std::mutex> lock (getPlannerMutex());
        fftwf_destroy_plan (forwardPlan);
        fftwf_destroy_plan (inversePlan);
    }

    bool isValid() const noexcept { return forwardPlan != nullptr && inversePlan != nullptr; }

    Implementation getImplementation() const noexcept override { return Implementation::fftw; }

    void forward (const float* input, float* spectrum) noexcept override
    {
        const auto n = static_cast<size_t> (getSize());
        const float* in = input;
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
            std::memcpy (spectrum, complexScratch.get(), (n + 2) * sizeof (float));
        }
    }

    void inverse (float* spectrum, float* output) noexcept override
    {
        const auto n = static_cast<size_t> (getSize());
        float* spec = spectrum;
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

private:
    AlignedFloats realScratch;
    AlignedFloats complexScratch;
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
};

// The framework's complex FFT of half the size, with the real signal packed as even + i odd
// samples and the halves separated afterwards: half the work of its real-only path, and no
// scratch that it would allocate for large sizes.
class PortableRealFft final : public RealFft
{
public:
    using Complex = juce::dsp::Complex<float>;

    explicit PortableRealFft (int fftOrder)
        : RealFft (fftOrder), half (getSize() / 2), fft (fftOrder - 1), twiddles (static_cast<size_t> (half + 1)),
          packed (static_cast<size_t> (half)), transformed (static_cast<size_t> (half))
    {
        for (int k = 0; k <= half; ++k)
        {
            const double phase = -2.0 * juce::MathConstants<double>::pi * k / getSize();
            twiddles[static_cast<size_t> (k)] = { static_cast<float> (std::cos (phase)),
                                                  static_cast<float> (std::sin (phase)) };
        }
    }

    Implementation getImplementation() const noexcept override { return Implementation::portable; }

    void forward (const float* input, float* spectrum) noexcept override
    {
        for (int m = 0; m < half; ++m)
            packed[static_cast<size_t> (m)] = { input[2 * m], input[2 * m + 1] };

        fft.perform (packed.data(), transformed.data(), false);

        for (int k = 0; k <= half; ++k)
        {
            const Complex zk = transformed[static_cast<size_t> (k % half)];
            const Complex zmk = std::conj (transformed[static_cast<size_t> ((half - k) % half)]);
            const Complex even = (zk + zmk) * 0.5f;
            const Complex odd = (zk - zmk) * Complex (0.0f, -0.5f);
            const Complex x = even + twiddles[static_cast<size_t> (k)] * odd;
            spectrum[2 * k] = x.real();
            spectrum[2 * k + 1] = x.imag();
        }
    }

    void inverse (float* spectrum, float* output) noexcept override
    {
        for (int k = 0; k < half; ++k)
        {
            const Complex xk (spectrum[2 * k], spectrum[2 * k + 1]);
            const Complex xmk (spectrum[2 * (half - k)], -spectrum[2 * (half - k) + 1]);
            const Complex even = xk + xmk;
            const Complex odd = (xk - xmk) * std::conj (twiddles[static_cast<size_t> (k)]);
            packed[static_cast<size_t> (k)] = even + Complex (0.0f, 1.0f) * odd;
        }

        // The framework scales its inverse by 1 / half; unscaled means times half here.
        fft.perform (packed.data(), transformed.data(), true);

        const auto scale = static_cast<float> (half);
        for (int m = 0; m < half; ++m)
        {
            output[2 * m] = transformed[static_cast<size_t> (m)].real() * scale;
            output[2 * m + 1] = transformed[static_cast<size_t> (m)].imag() * scale;
        }
    }

private:
    const int half;
    juce::dsp::FFT fft;
    std::vector<Complex> twiddles;
    std::vector<Complex> packed;
    std::vector<Complex> transformed;
};

} // namespace

void AlignedFloatDeleter::operator() (float* p) const noexcept
{
    fftwf_free (p);
}

AlignedFloats allocateAlignedFloats (int numFloats)
{
    const auto count = static_cast<size_t> (numFloats > 0 ? numFloats : 1);
    auto* p = static_cast<float*> (fftwf_malloc (count * sizeof (float)));
    if (p == nullptr)
        throw std::bad_alloc();
    std::memset (p, 0, count * sizeof (float));
    return AlignedFloats (p);
}

std::unique_ptr<RealFft> RealFft::create (int order, Implementation implementation)
{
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
