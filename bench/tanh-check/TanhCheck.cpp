// Reads every float of both signs through the audio path's tanh (each variant this processor has,
// and the single-value form) and compares the bits with the exact tanh rounded once to float.
// The reference uses no C library: tanh in 64-bit extended precision (its own series, about
// 2^-60 off), and where that lies too near the midpoint between two floats to decide, MPFR's
// correctly rounded tanh. MPFR also checks the reference on a sample. It prints the hard cases
// (the inputs whose exact tanh lies nearest a midpoint), the largest error of the double
// evaluation in both arithmetics against that nearness, and, as a check of the reference, on how
// many inputs the C library's tanhf differs from it.
//
//   vezu_tanh_check [threads]    (default 6)

#include "runtime/math/FloatKernels.h"
#include "runtime/math/RoundedTanh.h"

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <tuple>
#include <thread>
#include <vector>

namespace
{

using vezu::FloatKernels;
using Variant = FloatKernels::Variant;

// Compares tanh kernels bit for bit with a correctly rounded reference over the whole float range.
// Threads claim runs of magnitudes from an atomic counter, and checkChunk works out the reference
// for each magnitude, mirrors it to the negative sign, then runs the array kernels and the
// single-value form on the batch. Each thread writes to its own Counts, and main merges them after
// joining. Misses in the kernels, or a reference that MPFR contradicts, turn the exit code to 1.
float fromBits (uint32_t b)
{
    float f;
    std::memcpy (&f, &b, sizeof f);
    return f;
}

uint32_t bitsOf (float f)
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

/** tanh(a) for finite a >= 0 in extended precision. */
long double extendedTanh (long double a)
{
    // The next term of the series is about a^6/18 of the result, below 2^-80 here, so three terms
    // are enough for 64 bits.
    if (a < 0x1p-13L)
        return a - a * a * a / 3.0L + 2.0L * a * a * a * a * a / 15.0L;

    // From 16 on the result lies within 2^-45 below 1: as far from a midpoint as tanh(16).
    a = std::min (a, 16.0L);

    constexpr long double ln2 = 0.693147180559945309417232121458176568L;
    // k is at most 46, since 32 / ln 2 = 46.2, so it adds only 6 bits to these 32 and the product
    // fits the 64-bit significand.
    constexpr long double ln2Hi = 2977044471.0L / 4294967296.0L; // 32 bits: k * ln2Hi is exact
    constexpr long double ln2Lo = ln2 - ln2Hi;

    const long double t = a + a;
    // Adding a half and truncating rounds to nearest because t is not negative. For a = 1, t = 2
    // and t / ln2 = 2.89, so k = 3 and r = 2 - 3 ln 2 = -0.0794. That keeps r within about 0.35 of
    // zero.
    const int k = (int) (t / ln2 + 0.5L);
    const long double r = (t - (long double) k * ln2Hi) - (long double) k * ln2Lo;

    // Element 0 stays zero and is not read. The table replaces a division in each step of the
    // series.
    static const auto inverses = []
    {
        std::array<long double, 25> v{};
        for (size_t n = 1; n < v.size(); ++n)
            v[n] = 1.0L / (long double) n;
        return v;
    }();

    // Evaluated from the innermost bracket outwards. With r this small, the terms after the 24th
    // are far below the last bit.
    long double em = 1.0L; // expm1(r) = r (1 + r/2 (1 + r/3 (1 + ...)))
    for (size_t n = 24; n >= 2; --n)
        em = 1.0L + em * r * inverses[n];
    em *= r;

    const long double s = (long double) (1ull << k);
    // expm1(t) = 2^k expm1(r) + (2^k - 1), and tanh(a) = expm1(2a) / (expm1(2a) + 2). For a = 1: 8
    // x -0.07637 + 7 = 6.389, and 6.389 / 8.389 = 0.7616. Working with expm1 avoids the digits
    // that e^t - 1 would lose for small t.
    const long double e = k == 0 ? em : s * em + (s - 1.0L);
    return e / (e + 2.0L);
}

float mpfrTanh (float x)
{
    mpfr_t v, y;
    // 24 bits is the precision of a float, so the input is taken over exactly and the tanh call
    // does the one rounding.
    mpfr_init2 (v, 24);
    mpfr_init2 (y, 24);
    mpfr_set_flt (v, x, MPFR_RNDN);
    mpfr_tanh (y, v, MPFR_RNDN);
    const float result = mpfr_get_flt (y, MPFR_RNDN);
    mpfr_clear (v);
    mpfr_clear (y);
    return result;
}

// One per thread, so counting needs no lock. The per-variant arrays are indexed by the Variant's
// integer value.
struct Counts
{
    uint64_t checked = 0, undecided = 0, spotChecks = 0, spotMisses = 0;
    uint64_t variantMisses[6] = {}, variantChecked[6] = {}, singleMisses = 0;
    uint64_t rawMisses[2] = {}, libraryMisses = 0;
    long double worstError[2] = {}; // relative, of the double evaluation in the middle range
    // Ordered by nearness first, so the hardest case is at the front and the one to drop is at the
    // back.
    std::set<std::tuple<long double, uint32_t, uint32_t>> hardest; // (nearness, |x| bits, right result bits)
    // Starts at the largest value so that the first minimum taken replaces it.
    uint32_t firstOne = 0xFFFFFFFFu;
    std::vector<uint32_t> firstMisses;
};

/** The right result for a >= 0 (not NaN), and whether MPFR had to decide. */
float rightMagnitude (float a, long double& y, bool& undecided)
{
    static const long double at16 = extendedTanh (16.0L);
    // Infinity also takes the first branch and so gets a reference that rounds to 1.
    y = a >= 16.0f ? at16 : extendedTanh ((long double) a);
    // The margin of 2^-56 is about 16 times the series' error. If both ends round to the same
    // float, so does the exact value between them; if they differ, a midpoint lies inside the
    // margin and MPFR decides.
    const float up = (float) (y * (1.0L + 0x1p-56L)), down = (float) (y * (1.0L - 0x1p-56L));
    undecided = up != down;
    return undecided ? mpfrTanh (a) : up;
}

bool sameResult (float got, float want)
{
    // A NaN matches a NaN whatever its payload. Everything else is compared by bits, so -0 and +0
    // count as different.
    return std::isnan (want) ? std::isnan (got) : bitsOf (got) == bitsOf (want);
}

void checkChunk (uint32_t firstMagnitude, uint32_t count, const std::vector<Variant>& variants, Counts& c)
{
    // Each magnitude with both signs, so the reference is worked out once.
    std::vector<float> in (2 * (size_t) count), want (in.size()), work (in.size());

    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t bits = firstMagnitude + i;
        const float a = fromBits (bits);
        float right = a;

        if (!std::isnan (a))
        {
            bool undecided = false;
            long double y = 0;
            right = rightMagnitude (a, y, undecided);
            c.undecided += undecided ? 1 : 0;

            // Takes one magnitude in 4096 and puts the reference itself to the test, independently
            // of the kernels.
            if ((bits & 0xFFFu) == 0 && a >= vezu::roundedtanh::tinyBelow && a < 10.0f)
            {
                ++c.spotChecks;
                c.spotMisses += bitsOf (mpfrTanh (a)) != bitsOf (right) ? 1 : 0;
            }

            if (a >= vezu::roundedtanh::tinyBelow && right < 1.0f)
            {
                // How near a midpoint the exact value lies, relative to it.
                const float other =
                    (float) y == right ? std::nextafter (right, (long double) y < right ? 0.0f : 2.0f) : right;
                const long double midpoint = ((long double) right + (long double) other) / 2.0L;
                const long double nearness = std::fabs (y - midpoint) / y;
                // Keeps the 16 smallest: a new case enters if there is room or if it beats the
                // worst one held, and then the worst goes.
                if (c.hardest.size() < 16 || nearness < std::get<0> (*c.hardest.rbegin()))
                {
                    c.hardest.insert ({ nearness, bits, bitsOf (right) });
                    if (c.hardest.size() > 16)
                        c.hardest.erase (std::prev (c.hardest.end()));
                }

                for (int fused = 0; fused < 2; ++fused)
                {
                    // The same evaluation with and without fused multiply-add. This measures the
                    // double before it is rounded to float, where an error could push a value
                    // across a midpoint.
                    const double d =
                        fused ? vezu::roundedtanh::evaluate<true> ((double) std::min (a, vezu::roundedtanh::clampAt),
                                                                   [] (double s)
                                                                   { return vezu::roundedtanh::powerOfTwoFrom (s); })
                              : vezu::roundedtanh::evaluate<false> ((double) std::min (a, vezu::roundedtanh::clampAt),
                                                                    [] (double s)
                                                                    { return vezu::roundedtanh::powerOfTwoFrom (s); });
                    c.worstError[fused] = std::max (c.worstError[fused], std::fabs ((long double) d - y) / y);
                }

                // A float argument selects the library's single-precision function. The count is
                // reported but has no say in the verdict.
                if (a <= 9.2f)
                    c.libraryMisses += bitsOf (std::tanh (a)) != bitsOf (right) ? 1 : 0;

                for (int fused = 0; fused < 2; ++fused)
                {
                    const float raw = fused ? vezu::roundedtanh::tanh<true> (a) : vezu::roundedtanh::tanh<false> (a);
                    c.rawMisses[fused] += bitsOf (raw) != bitsOf (right) ? 1 : 0;
                }
            }

            // The distance of tanh from 1 is about 2e^-2a, which falls to 2^-25, half the float
            // spacing below 1, near a = 9.01. From about there on the results are 1.
            if (right == 1.0f)
                c.firstOne = std::min (c.firstOne, bits);
        }

        // tanh is odd, so one reference serves both signs, stored side by side. A NaN is expected
        // to come out as a NaN.
        in[2 * i] = a;
        in[2 * i + 1] = -a;
        want[2 * i] = right;
        want[2 * i + 1] = std::isnan (a) ? -a : -right;
    }

    c.checked += in.size();

    // Records the input that went wrong, not the output, and stops at eight per thread.
    const auto note = [&c] (float x)
    {
        if (c.firstMisses.size() < 8)
            c.firstMisses.push_back (bitsOf (x));
    };

    for (const auto v : variants)
    {
        // The kernel overwrites its array, so each variant needs a fresh copy of the inputs.
        work = in;
        FloatKernels::tanh (v, work.data(), (int) work.size());
        c.variantChecked[(int) v] += in.size();

        for (size_t i = 0; i < in.size(); ++i)
            if (!sameResult (work[i], want[i]))
            {
                ++c.variantMisses[(int) v];
                note (in[i]);
            }
    }

    for (size_t i = 0; i < in.size(); ++i)
        if (!sameResult (FloatKernels::tanh (in[i]), want[i]))
        {
            ++c.singleMisses;
            note (in[i]);
        }
}

} // namespace

int main (int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to one thread.
    const int threads = argc > 1 ? std::max (1, std::atoi (argv[1])) : 6;
    // Indexed by the Variant's integer value, so the order has to follow that enumeration.
    const char* names[] = { "scalar", "sse2", "sse41", "avx", "avx2fma", "avx512" };

    std::vector<Variant> variants;
    for (const auto v :
         { Variant::Scalar, Variant::Sse2, Variant::Sse41, Variant::Avx, Variant::Avx2Fma, Variant::Avx512 })
        if (FloatKernels::isSupported (v))
            variants.push_back (v);

    const auto start = std::chrono::steady_clock::now();
    constexpr uint32_t chunk = 1u << 16;
    // 2^31 magnitudes are the bit patterns with a clear sign bit, infinity and NaNs included; with
    // both signs that makes all 2^32 floats. They divide evenly into 32768 chunks, so the last
    // chunk ends exactly at the limit.
    constexpr uint64_t magnitudes = 1ull << 31;
    std::atomic<uint64_t> next{ 0 };
    // Sized before the threads start, because each keeps a reference to its own element.
    std::vector<Counts> counts ((size_t) threads);
    std::vector<std::thread> pool;

    for (int t = 0; t < threads; ++t)
        pool.emplace_back (
            [&, t]
            {
                // fetch_add returns the old value, so no two threads get the same chunk. Each
                // thread overshoots the limit once before it stops, which the 64-bit counter takes
                // without wrapping.
                for (uint64_t first; (first = next.fetch_add (chunk)) < magnitudes;)
                    checkChunk ((uint32_t) first, chunk, variants, counts[(size_t) t]);
                // MPFR can keep its cached constants per thread, so each worker frees its own
                // before it ends.
                mpfr_free_cache();
            });

    for (auto& th : pool)
        th.join();

    Counts total;
    for (const auto& c : counts)
    {
        total.checked += c.checked;
        total.undecided += c.undecided;
        total.spotChecks += c.spotChecks;
        total.spotMisses += c.spotMisses;
        total.singleMisses += c.singleMisses;
        for (int i = 0; i < 6; ++i)
        {
            total.variantMisses[i] += c.variantMisses[i];
            total.variantChecked[i] += c.variantChecked[i];
        }
        for (int i = 0; i < 2; ++i)
        {
            total.rawMisses[i] += c.rawMisses[i];
            total.worstError[i] = std::max (total.worstError[i], c.worstError[i]);
        }
        total.libraryMisses += c.libraryMisses;
        total.firstOne = std::min (total.firstOne, c.firstOne);
        // Each thread's 16 nearest go in, so the nearest 16 overall are among them. The set may
        // grow past 16 here; the printing below stops there.
        total.hardest.insert (c.hardest.begin(), c.hardest.end());
        // Taken in thread order, so these are examples of misses and not the smallest inputs that
        // fail.
        for (auto m : c.firstMisses)
            if (total.firstMisses.size() < 8)
                total.firstMisses.push_back (m);
    }

    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    std::printf ("floats checked: %" PRIu64 " (every bit pattern), %d threads, %.1f s\n", total.checked, threads,
                 seconds);
    std::printf ("reference: %" PRIu64 " magnitudes settled by MPFR; MPFR spot checks %" PRIu64 ", disagreeing %" PRIu64
                 "\n",
                 total.undecided, total.spotChecks, total.spotMisses);
    std::printf ("one value in each arithmetic, [2^-13, 1) results: unfused %" PRIu64 " wrong, fused %" PRIu64
                 " wrong\n",
                 total.rawMisses[0], total.rawMisses[1]);
    std::printf ("its largest relative error in [2^-13, 9.5): unfused 2^%.2f, fused 2^%.2f\n",
                 (double) std::log2 (total.worstError[0]), (double) std::log2 (total.worstError[1]));
    std::printf ("the nearest any exact value comes to a midpoint: 2^%.2f relative\n",
                 (double) std::log2 (std::get<0> (*total.hardest.begin())));
    std::printf ("first magnitude rounding to 1: 0x%08" PRIx32 " (%a)\n", total.firstOne,
                 (double) fromBits (total.firstOne));
    std::printf ("C library's tanhf in [2^-13, 9.2]: %" PRIu64 " results not correctly rounded\n", total.libraryMisses);

    // The reference has to agree with MPFR as well: a match against a wrong reference would prove
    // nothing.
    bool ok = total.spotMisses == 0 && total.singleMisses == 0 && total.rawMisses[0] == 0 && total.rawMisses[1] == 0;
    for (const auto v : variants)
    {
        std::printf ("%-8s %" PRIu64 " of %" PRIu64 " wrong\n", names[(int) v], total.variantMisses[(int) v],
                     total.variantChecked[(int) v]);
        ok = ok && total.variantMisses[(int) v] == 0;
    }
    std::printf ("single value: %" PRIu64 " wrong\n", total.singleMisses);

    for (auto m : total.firstMisses)
        std::printf ("  wrong at 0x%08" PRIx32 " (%a)\n", m, (double) fromBits (m));

    std::printf ("hard cases, nearest a midpoint first:\n");
    int shown = 0;
    // Each line has the form of an initialiser row, input bits and then result bits, with the
    // readable values in a trailing comment.
    for (const auto& [nearness, input, result] : total.hardest)
        if (shown++ < 16)
            std::printf ("    { 0x%08" PRIx32 "u, 0x%08" PRIx32 "u }, // 2^%.2f: tanh(%a) = %a\n", input, result,
                         (double) std::log2 (nearness), (double) fromBits (input), (double) fromBits (result));

    std::printf ("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
