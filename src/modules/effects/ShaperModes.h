// The shaper modes of the shaping effects: one numbering, one name and one function per mode, of
// which each effect offers its own subset. The numbers are stored in presets.
#pragma once

#include "dsp/shapers/WaveShapers.h"

#include <functional>
#include <initializer_list>

namespace vezu::shaping
{

/** The mode numbers, of which each effect offers its own list. */
enum ShaperMode
{
    LinearMode = 1,
    AtanMode = 2,
    TanhMode = 3,
    SinMode = 4,
    AsinhMode = 5,
    SaturateMode = 6,
    SquareMode = 7,
    SquareRootMode = 8,
    TanCosMode = 9,
    Chebichev1Mode = 10,
    Chebichev2Mode = 11,
    Chebichev3Mode = 12,
    CurveMode = 32,
    AsymetricalCurveMode = 33,
    numModes = 34
};

/** numModes names, "unused" for the numbers the effect does not offer. */
juce::StringArray getModeNames (int numModes, std::initializer_list<int> offeredModes);

/** A shaper for each of the numModes numbers: createSpecial's where it gives one (the table and
    saturator modes), else the function of an offered mode, else Linear. */
void createShapers (juce::OwnedArray<ShaperBase>& shapers, int numModes, std::initializer_list<int> offeredModes,
                    const std::function<ShaperBase*(int mode)>& createSpecial);

} // namespace vezu::shaping
