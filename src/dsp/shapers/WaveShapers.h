// The shaper family of the waveshaping effects: fixed functions, the saturation curve and the
// three table curves. The shape effect and the polyphonic shape effect keep a table of these by
// mode and run the selected one over their audio.
#pragma once

#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/math/FloatKernels.h"

#include <atomic>
#include <cmath>

namespace vezu::shaping
{

/** Both operations compute the same function of a sample. The shapers hold no audio state, so
    one object serves the audio thread and the display (message thread) at once.

    A sample that is not a number gives 0 from the table shapers (their index would be
    undefined); the function shapers give what their function gives. */
class ShaperBase
{
public:
    virtual ~ShaperBase() = default;

    /** Shapes both channels in place; right may be null for a one-channel block. Audio thread
        or display; allocation-free. */
    virtual void processBlock (float* left, float* right, int numSamples) noexcept = 0;

    virtual float getSingleValue (float x) const noexcept = 0;
};

/** The fixed functions, single precision. */
struct ShapeFunctions
{
    static float sign (float x) noexcept { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

    struct Linear
    {
        static float op (float x) noexcept { return x; }
    };

    struct Atan
    {
        static float op (float x) noexcept { return std::atan (x); }
    };

    // Correctly rounded, in vector lanes for blocks (the float kernels' tanh).
    struct Tanh
    {
        static float op (float x) noexcept { return FloatKernels::tanh (x); }
        static void block (float* d, int n) noexcept { FloatKernels::tanh (d, n); }
    };

    struct Sin
    {
        static float op (float x) noexcept { return std::sin (x); }
    };

    struct Asinh
    {
        static float op (float x) noexcept { return std::asinh (x); }
    };

    /** sign (x) x^2, held within -1 ... 1. */
    struct Square
    {
        static float op (float x) noexcept
        {
            const float y = sign (x) * x * x;
            return y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : y);
        }
    };

    struct SquareRoot
    {
        static float op (float x) noexcept { return sign (x) * std::sqrt (std::abs (x)); }
    };

    struct TanCos
    {
        static float op (float x) noexcept { return std::atan (2.0f * x) * std::cos (x * 0.5f); }
    };

    /** 4 a^3 - 3 a with a = x / 4. */
    struct Chebichev1
    {
        static float op (float x) noexcept
        {
            const float a = x * 0.25f;
            return 4.0f * a * a * a - 3.0f * a;
        }
    };

    struct Chebichev2
    {
        static float op (float x) noexcept
        {
            const float x2 = x * x;
            return x * (16.0f * x2 * x2 - 20.0f * x2 + 5.0f);
        }
    };

    struct Chebichev3
    {
        static float op (float x) noexcept
        {
            const float x2 = x * x;
            return x * (64.0f * x2 * x2 * x2 - 112.0f * x2 * x2 + 56.0f * x2 - 7.0f);
        }
    };
};

template <typename Function> class FuncShaper final : public ShaperBase
{
public:
    void processBlock (float* left, float* right, int numSamples) noexcept override
    {
        if constexpr (hasBlock<Function> (0))
        {
            Function::block (left, numSamples);

            if (right != nullptr)
                Function::block (right, numSamples);
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
                left[i] = Function::op (left[i]);

            if (right != nullptr)
                for (int i = 0; i < numSamples; ++i)
                    right[i] = Function::op (right[i]);
        }
    }

    float getSingleValue (float x) const noexcept override { return Function::op (x); }

private:
    // A function with a block form of the same bits runs it on whole channels.
    template <typename F> static constexpr auto hasBlock (int) -> decltype (F::block (nullptr, 0), true)
    {
        return true;
    }
    template <typename F> static constexpr bool hasBlock (...) { return false; }
};

/** y = (k + 1) x / (1 + k |x|). The amount a is held within 0 ... 0.999 and k = 2a / (1 - a):
    a negative amount would bring the denominator to 0 at |x| = -1 / k. */
class InternalSaturator final : public ShaperBase
{
public:
    static constexpr float maxAmount = 0.999f;

    /** Any thread; the audio thread takes the new factor at its next block. */
    void setSaturationAmount (float amount) noexcept;

    float getSaturationAmount() const noexcept { return saturationAmount.load (std::memory_order_relaxed); }
    float getSaturationFactor() const noexcept { return saturationFactor.load (std::memory_order_relaxed); }

    /** The working amount of a requested one, and its factor. NaN counts as 0. */
    static float limitAmount (float amount) noexcept
    {
        return amount > 0.0f ? (amount < maxAmount ? amount : maxAmount) : 0.0f;
    }
    static float factorForAmount (float limitedAmount) noexcept
    {
        return 2.0f * limitedAmount / (1.0f - limitedAmount);
    }

    static float saturate (float x, float k) noexcept { return (k + 1.0f) * x / (1.0f + k * std::abs (x)); }

    void processBlock (float* left, float* right, int numSamples) noexcept override;
    float getSingleValue (float x) const noexcept override { return saturate (x, getSaturationFactor()); }

private:
    std::atomic<float> saturationAmount{ 0.0f };
    std::atomic<float> saturationFactor{ 0.0f };
};

/** The shapers read a table's 512 sampled values; they keep the table alive but never own its
    content. The values are atomic floats, read without a lock. */
class TableShaperBase : public ShaperBase
{
public:
    explicit TableShaperBase (Table* t) : table (t) {}

    void processBlock (float* left, float* right, int numSamples) noexcept override;

    /** The shape of x; x itself while there is no table. */
    float getSingleValue (float x) const noexcept final;

protected:
    static constexpr int size = SampleLookupTable::lookupSize;

    const float* values() const noexcept { return table != nullptr ? table->getLookupReadPointer() : nullptr; }

    /** (1 - f) t[i] + f t[j], p within 0 ... size - 1. */
    static float interpolate (const float* t, float p, bool wrap) noexcept
    {
        const int i = static_cast<int> (p);
        const int j = wrap ? (i + 1) % size : (i + 1 < size ? i + 1 : size - 1);
        const float f = p - static_cast<float> (i);
        return (1.0f - f) * t[i] + f * t[j];
    }

    virtual float shape (const float* t, float x) const noexcept = 0;

private:
    Table::Ptr table;
};

/** Odd-symmetric over 0 ... 1 in 511 steps: y = sign (x) T (min (|x|, 1)); beyond +-1, +-T[511]. */
class TableShaper final : public TableShaperBase
{
public:
    using TableShaperBase::TableShaperBase;

private:
    float shape (const float* t, float x) const noexcept override;
};

/** Odd-symmetric in 512 steps of the unclamped input: the table's end is reached at
    |x| = 511 / 512. */
class PolytableShaper final : public TableShaperBase
{
public:
    using TableShaperBase::TableShaperBase;

private:
    float shape (const float* t, float x) const noexcept override;
};

/** The table spans inputs and outputs of -1 ... 1: y = 2 T ((x + 1) / 2) - 1. */
class PolytableAsymetricalShaper final : public TableShaperBase
{
public:
    using TableShaperBase::TableShaperBase;

private:
    float shape (const float* t, float x) const noexcept override;
};

} // namespace vezu::shaping
