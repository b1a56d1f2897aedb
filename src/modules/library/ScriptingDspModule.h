// What the built-in script DSP modules share: parameter names published as constants, the "on"
// test of switch parameters and a safe float-to-int conversion of script values.
#pragma once

#include "modules/library/DspBaseObject.h"

#include <cmath>
#include <limits>

namespace vezu::ScriptingDsp
{

/** A module whose constants are its parameter names, in parameter order: one name a parameter. */
class NamedParameterModule : public DspBaseObject
{
public:
    int getNumParameters() const override { return numNames; }
    int getNumConstants() const override { return numNames; }

    void getConstantId (int index, char* name, int& size) const noexcept override
    {
        if (index >= 0 && index < numNames)
            copyConstantName (names[index], name, size);
    }

protected:
    template <int N>
    explicit NamedParameterModule (const char* const (&parameterNames)[N]) noexcept
        : names (parameterNames), numNames (N)
    {
    }

private:
    const char* const* names;
    int numNames;
};

/** Switch parameters are on above one half. */
inline bool isOn (float value) noexcept
{
    return value > 0.5f;
}

/** Truncated toward zero; NaN gives 0 and values beyond the int range the nearest end. */
inline int toInt (float value) noexcept
{
    if (!(value == value))
        return 0;

    constexpr auto limit = 2147483520.0f; // the largest float below 2^31
    return static_cast<int> (std::fmax (-limit, std::fmin (limit, value)));
}

} // namespace vezu::ScriptingDsp
