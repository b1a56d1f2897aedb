/*
 * Gives a display the coefficients of the first filter data object and keeps a checked quality
 * value that is read and written atomically.
 */
#include "modules/effects/FilterEffect.h"

#include "runtime/containers/FilterDataObject.h"

namespace vezu
{

FilterEffect::FilterEffect (ModuleHost* mc, int numFilterDataObjects)
    : ProcessorWithSingleStaticExternalData (mc, DataType::FilterCoefficients, numFilterDataObjects)
{
}

FilterEffect::~FilterEffect() = default;

FilterDataObject::CoefficientRecord FilterEffect::getFilterCoefficients()
{
    if (dataType != DataType::FilterCoefficients || objects.isEmpty())
        return {};

    // The data object reads its records under its own lock.
    if (auto* data = dynamic_cast<FilterDataObject*> (objects.getFirst().get()))
        return data->getCoefficients (0);

    return {};
}

bool FilterEffect::setQuality (int newQuality) noexcept
{
    // Zero needs its own test, since the usual bit test, value & (value - 1), lets it pass as a
    // power of two. So 512 is stored, while 0, -4 and 300 are refused.
    if (newQuality <= 0 || !juce::isPowerOfTwo (newQuality))
        return false;

    quality.store (newQuality, std::memory_order_relaxed);
    return true;
}

} // namespace vezu
