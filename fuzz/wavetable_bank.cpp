// libFuzzer target: arbitrary bytes read as a wavetable monolith and as a ".hwt" bank must give
// a bank tree or none, and every "wavetable" tree of it must build a sound whose tables lie
// inside its buffer, never crash or allocate what a header claims.

#include "modules/synths/WavetableBanks.h"
#include "modules/synths/WavetableSound.h"

namespace
{
void buildSounds (const juce::ValueTree& bank)
{
    for (const auto& child : bank)
    {
        const vezu::WavetableSound s (child);

        if (s.isPlayable() && (juce::int64) s.amount * s.tableSize > s.wavetables.getNumSamples())
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    for (int index = 1; index <= 2; ++index)
    {
        juce::MemoryInputStream in (data, size, false);
        buildSounds (vezu::WavetableBanks::readMonolithBank (in, "Orvallis", index));
    }

    buildSounds (vezu::WavetableBanks::readBankTree (data, size));
    return 0;
}
