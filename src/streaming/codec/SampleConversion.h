// Float to 16-bit conversion of the lossless format, with the optional scaling of quiet passages.
#pragma once

#include <cstdint>

namespace zevu
{

class NormalisationMap;

enum NormalisationMode : uint8_t
{
    NoNormalisation = 0,
    WholeBufferNormalisation = 1,
    PerQuarterBlockNormalisation = 2
};

// The shift whole-buffer normalisation scales by: the peak's level in 6 dB steps, at most 8, and
// never so large that the peak would no longer fit 16 bits.
int getWholeBufferShift (const float* samples, int count) noexcept;
int getWholeBufferShift (float peakMagnitude) noexcept;

// Writes the shift of every 1024 samples into the map (entry i for samples 1024i...). Shifts below
// the threshold are not applied.
void normaliseToInt16 (const float* source, int16_t* destination, int count, NormalisationMap& map, int mode,
                       int threshold, int wholeBufferShift) noexcept;

} // namespace zevu
