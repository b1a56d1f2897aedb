// Keeping samples free of subnormal, infinite and NaN values; the silence test; and a
// scope that flushes subnormals for a block of processing. All safe on the audio thread.
#pragma once

#include <cstdint>

namespace vezu
{

struct DenormalCleaner
{
    /** A normal finite value stays; zero, subnormals, infinities and NaN become +0. */
    static float cleanFloat (float& x) noexcept;
    static double cleanDouble (double& x) noexcept;

    /** cleanFloat on every element, in place. */
    static void cleanArray (float* data, int numValues) noexcept;
};

struct SilenceDetection
{
    /** Strictly inside (-0.001, 0.001). */
    static bool isSilent (float x) noexcept;
    static bool isNotSilent (float x) noexcept { return !isSilent (x); }
};

/** Sets the flush-to-zero and denormals-are-zero bits for its lifetime and restores the
    previous control word afterwards. Does nothing on processors without those bits. */
class ScopedDenormalFlush
{
public:
    static constexpr uint32_t flushBits = 0x8040;

    ScopedDenormalFlush() noexcept;
    ~ScopedDenormalFlush() noexcept;

    ScopedDenormalFlush (const ScopedDenormalFlush&) = delete;
    ScopedDenormalFlush& operator= (const ScopedDenormalFlush&) = delete;

    /** The processor's current control word (0 where there is none). */
    static uint32_t getControlWord() noexcept;

private:
    uint32_t previous = 0;
};

} // namespace vezu
