/*
 * Asks the processor about each instruction set once and keeps the answer in a function-local
 * static, whose first initialisation C++ makes thread-safe. The AVX-512 answers also depend on an
 * environment variable. On other processor families the same functions return false, so callers
 * need no conditional code.
 */
#include "runtime/math/ProcessorFeatures.h"

#include <cstdlib>
#include <cstring>

namespace vezu::processor
{

bool hidesAvx512 (const char* value) noexcept
{
    // The null test must come first. Only exactly "0" counts as off: "00" or "off" hides AVX-512
    // too.
    return value != nullptr && value[0] != '\0' && std::strcmp (value, "0") != 0;
}

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
bool hasSse41() noexcept
{
    static const bool has = __builtin_cpu_supports ("sse4.1");
    return has;
}

bool hasAvx() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx");
    return has;
}

bool hasAvx2Fma() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return has;
}

namespace
{
bool avx512Hidden() noexcept
{
    // Kept from the first query that gets here, so changing the variable later has no effect.
    static const bool hidden = hidesAvx512 (std::getenv (hideAvx512Variable));
    return hidden;
}
} // namespace

bool hasAvx512() noexcept
{
    static const bool has = __builtin_cpu_supports ("avx512f") && !avx512Hidden();
    return has;
}

bool hasAvx512Dq() noexcept
{
    static const bool has =
        __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq") && !avx512Hidden();
    return has;
}
#else
bool hasSse41() noexcept
{
    return false;
}
bool hasAvx() noexcept
{
    return false;
}
bool hasAvx2Fma() noexcept
{
    return false;
}
bool hasAvx512() noexcept
{
    return false;
}
bool hasAvx512Dq() noexcept
{
    return false;
}
#endif

} // namespace vezu::processor
