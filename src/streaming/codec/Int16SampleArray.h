// One channel of 16-bit samples as the lossless format stores them, with the shifts that
// quiet passages were scaled up by.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace zevu
{

// One shift per 1024 samples: the stored value is the sample x 32767 x 2^shift. An inactive map
// means every shift is 0.
class NormalisationMap
{
public:
    static constexpr int samplesPerEntry = 1024;
    static constexpr int numInPlaceEntries = 16;
    static constexpr int maxShift = 15;

    NormalisationMap() = default;
    NormalisationMap (NormalisationMap&&) noexcept;
    NormalisationMap& operator= (NormalisationMap&&) noexcept;

    // Conversion settings of normaliseFrom (mode 0 none, 2 per 1024 samples).
    void setMode (uint8_t newMode, uint8_t newThreshold) noexcept;

    // The first sample's place inside the 4096-sample block it came from.
    void setMapOffset (int startSample) noexcept;
    int getOffset() const noexcept { return offset; }

    // May allocate: call before audio reaches the map.
    void resizeMap (int numSamples);

    // The four bytes of a block's normalisation word (lowest first) for the entries from
    // position / 1024 on; nothing when they do not all fit.
    void storeBlockBytes (int position, uint32_t word) noexcept;

    void copyMapBytes (const NormalisationMap& other, int sourcePosition, int destinationPosition, int count) noexcept;

    void normaliseFrom (const float* source, int16_t* destination, int count) noexcept;
    void toFloat (float* destination, const int16_t* source, int bufferPosition, int count) const noexcept;

    bool isActive() const noexcept { return active; }
    void setActive (bool shouldBeActive) noexcept { active = shouldBeActive; }

    int getNumEntries() const noexcept;

    // The shift of an entry; 0 when inactive or outside the map.
    uint8_t getShift (int entryIndex) const noexcept;

    // The shift that covers a buffer position.
    uint8_t getShiftForPosition (int bufferPosition) const noexcept
    {
        return getShift ((bufferPosition + offset) / samplesPerEntry);
    }

    void setShift (int entryIndex, uint8_t shift) noexcept;

private:
    uint8_t* getEntries() noexcept { return allocated != nullptr ? allocated.get() : inPlace; }
    const uint8_t* getEntries() const noexcept { return allocated != nullptr ? allocated.get() : inPlace; }

    uint8_t threshold = 4;
    uint8_t mode = 0;
    int offset = 0;
    uint8_t inPlace[numInPlaceEntries]{};
    juce::HeapBlock<uint8_t> allocated;
    int numAllocated = 0;
    bool active = false;
};

class Int16SampleArray
{
public:
    Int16SampleArray() = default;

    // Owned and zeroed; a failed allocation leaves size 0.
    explicit Int16SampleArray (int numSamples);

    // Views on memory owned elsewhere, which must outlive them.
    Int16SampleArray (int16_t* externalData, int numSamples) noexcept;
    static Int16SampleArray viewOf (const Int16SampleArray& other) noexcept;

    // No data when startIndex is not below the other's size.
    static Int16SampleArray viewOf (const Int16SampleArray& other, int startIndex) noexcept;

    Int16SampleArray (Int16SampleArray&&) noexcept;
    Int16SampleArray& operator= (Int16SampleArray&&) noexcept;

    int size() const noexcept { return numSamples; }
    bool isView() const noexcept { return viewFlag; }

    // Null when index is not inside the array.
    const int16_t* getSamplePointer (int index) const noexcept;
    int16_t* getWritePointer (int index) noexcept;

    void applyGainRamp (int count, float startGain, float endGain) noexcept;
    void reverse (int start, int count) noexcept;
    void copyFrom (const Int16SampleArray& other, int sourceIndex, int destinationIndex, int count) noexcept;

    int getBitsNeeded() const noexcept;

    // Bits of the difference between the first n samples and the n after them.
    int getBitsNeededForDifference (int n) const noexcept;

    NormalisationMap& getMap() noexcept { return map; }
    const NormalisationMap& getMap() const noexcept { return map; }

private:
    int16_t* data() const noexcept { return external != nullptr ? external : owned.get(); }

    int numSamples = 0;
    bool viewFlag = false;
    juce::HeapBlock<int16_t> owned;
    int16_t* external = nullptr;
    NormalisationMap map;
};

} // namespace zevu
