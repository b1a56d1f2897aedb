#include "runtime/math/ModulationHelpers.h"

#include <algorithm>

namespace vezu
{

namespace
{
double limit01 (double v) noexcept
{
    return std::clamp (v, 0.0, 1.0);
}
} // namespace

void MatrixModulationParameters::sanitize() noexcept
{
    valueNormalized = limit01 (valueNormalized);
    addValue = limit01 (scaledValue + addValue) - scaledValue;
    modMinValue = limit01 (modMinValue);
    modMaxValue = limit01 (std::max (modMaxValue, modMinValue));
}

bool ModulationHelpers::snapToConstantBlock (const float* values, int start, int count, float& constant) noexcept
{
    if (values == nullptr || count <= 0)
        return true;

    const auto [minIt, maxIt] = std::minmax_element (values + start, values + start + count);
    const float lo = *minIt, hi = *maxIt;

    if ((constant >= lo && constant <= hi) && (hi - lo) < 0.001f)
    {
        constant = values[start];
        return false;
    }

    return true;
}

} // namespace vezu
