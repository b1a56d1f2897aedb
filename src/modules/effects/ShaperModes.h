// The shaper modes of the shaping effects: one numbering, one name and one function per mode, of
// which each effect offers its own subset. The numbers are stored in presets.
#pragma once

#include "dsp/shapers/WaveShapers.h"

#include <functional>
#include <initializer_list>

namespace vezu::shaping
{

/** numModes names, "unused" for the numbers the effect does not offer. */
juce::StringArray getModeNames (int numModes, std::initializer_list<int> offeredModes);

/** A shaper for each of the numModes numbers: createSpecial's where it gives one (the table and
    saturator modes), else the function of an offered mode, else Linear. */
void createShapers (juce::OwnedArray<ShaperBase>& shapers, int numModes, std::initializer_list<int> offeredModes,
                    const std::function<ShaperBase*(int mode)>& createSpecial);

} // namespace vezu::shaping
