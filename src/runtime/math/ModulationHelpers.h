// Small numeric helpers of the modulation code.
#pragma once

namespace vezu
{

/** The numbers a modulated slider shows. */
struct MatrixModulationParameters
{
    double valueNormalized = 0.0;
    double scaledValue = 1.0;
    double addValue = 0.0;
    double modMinValue = 0.0;
    double modMaxValue = 0.0;
    bool modulationActive = false;
    double lastModValue = 0.0;

    /** Keeps every number inside 0 ... 1; scaledValue itself is left alone. */
    void sanitize() noexcept;
};

struct ModulationHelpers
{
    /** Audio thread. False (and the constant updated to values[start]) when the range varies by
        less than 0.001 and the stored constant lies within it; true when it must stay per-sample. */
    static bool snapToConstantBlock (const float* values, int start, int count, float& constant) noexcept;
};

} // namespace vezu
