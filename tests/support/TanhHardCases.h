// The inputs whose exact tanh lies nearest the midpoint between two floats (the exhaustive
// check's list, bench/tanh-check), with that tanh rounded once, and the float bit casts their
// tests compare with.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

namespace vezu::test
{

inline uint32_t bitsOf (float f)
{
    uint32_t b;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

inline float fromBits (uint32_t b)
{
    float f;
    std::memcpy (&f, &b, sizeof f);
    return f;
}

// (|x|, tanh |x|), nearest a midpoint first (within 2^-50.3 to 2^-47.4 of it, relative); the last
// two are the nearest from 2^-13 to 2^-11, where the 8-lane form's numerator 2^k N - M (k = 0)
// loses the most to cancellation.
inline constexpr std::pair<uint32_t, uint32_t> tanhHardCases[] = {
    { 0x3ac37de2u, 0x3ac37dd9u }, { 0x3eee0566u, 0x3ede3cbeu }, { 0x40acb4d0u, 0x3f7ffd50u },
    { 0x3cd41b91u, 0x3cd40f70u }, { 0x40c5e8cau, 0x3f7fff71u }, { 0x3d7c3055u, 0x3d7bdee1u },
    { 0x40a6ef82u, 0x3f7ffc25u }, { 0x3ff8bc7eu, 0x3f75b4dfu }, { 0x4013cd84u, 0x3f7affb3u },
    { 0x3c96ae2eu, 0x3c96a9d5u }, { 0x3f97fbc7u, 0x3f546b44u }, { 0x3bc8b605u, 0x3bc8b561u },
    { 0x3ef6afeeu, 0x3ee537feu }, { 0x3adbc904u, 0x3adbc8f6u }, { 0x40c7b05fu, 0x3f7fff80u },
    { 0x3f20b67fu, 0x3f0e786bu }, { 0x39b89ba2u, 0x39b89ba2u }, { 0x39b89ba3u, 0x39b89ba2u },
};

} // namespace vezu::test
