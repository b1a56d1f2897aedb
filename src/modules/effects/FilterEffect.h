// The base of effect modules whose filter a display draws through one filter data object.
#pragma once

#include "processors/data/ProcessorWithExternalData.h"

#include <atomic>

namespace vezu
{

/** Owns the filter data objects (one for the modules of this area) in which the module lists
    its filter, and the stored "Quality" value.

    Threads: getFilterCoefficients on the message thread; the quality from any thread. */
class FilterEffect : public ProcessorWithSingleStaticExternalData
{
public:
    explicit FilterEffect (ModuleHost* mc, int numFilterDataObjects = 1);
    ~FilterEffect() override;

    /** The record of filter 0 of the first data object, read under that object's lock; an
        empty record when there is no data object. */
    FilterDataObject::CoefficientRecord getFilterCoefficients();

    /** Only a power of two (a positive value with a single bit set) is stored; false, with
        the stored value kept, for any other. */
    bool setQuality (int newQuality) noexcept;
    int getQuality() const noexcept { return quality.load (std::memory_order_relaxed); }

private:
    std::atomic<int> quality{ 256 };
};

} // namespace vezu
