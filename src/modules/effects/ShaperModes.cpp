/*
 * Ties each known mode number to a display name and a factory in one constant table, from which
 * both the name list and the shaper array are built. Both builders walk the numbers from 0 upwards
 * through the same lookup and add one item per number, gaps included, so a name and its shaper
 * share an index.
 */
#include "modules/effects/ShaperModes.h"

#include <algorithm>

namespace vezu::shaping
{

namespace
{
struct ShaperModeEntry
{
    int mode;
    const char* name;
    ShaperBase* (*create)();
};

template <typename Function> ShaperBase* makeFunctionShaper()
{
    return new FuncShaper<Function>();
}

// Rows are found by their number, not their position, so their order is free. A null factory marks
// a mode whose shaper has to come from createSpecial.
const ShaperModeEntry shaperModeEntries[] = {
    { LinearMode, "Linear", &makeFunctionShaper<ShapeFunctions::Linear> },
    { AtanMode, "Atan", &makeFunctionShaper<ShapeFunctions::Atan> },
    { TanhMode, "Tanh", &makeFunctionShaper<ShapeFunctions::Tanh> },
    { SinMode, "Sin", &makeFunctionShaper<ShapeFunctions::Sin> },
    { AsinhMode, "Asinh", &makeFunctionShaper<ShapeFunctions::Asinh> },
    { SaturateMode, "Saturate", nullptr },
    { SquareMode, "Square", &makeFunctionShaper<ShapeFunctions::Square> },
    { SquareRootMode, "SquareRoot", &makeFunctionShaper<ShapeFunctions::SquareRoot> },
    { TanCosMode, "TanCos", &makeFunctionShaper<ShapeFunctions::TanCos> },
    { Chebichev1Mode, "Chebichev1", &makeFunctionShaper<ShapeFunctions::Chebichev1> },
    { Chebichev2Mode, "Chebichev2", &makeFunctionShaper<ShapeFunctions::Chebichev2> },
    { Chebichev3Mode, "Chebichev3", &makeFunctionShaper<ShapeFunctions::Chebichev3> },
    { CurveMode, "Curve", nullptr },
    { AsymetricalCurveMode, "Asymetrical Curve", nullptr },
};

const ShaperModeEntry* findOfferedMode (int mode, std::initializer_list<int> offeredModes)
{
    if (std::find (offeredModes.begin(), offeredModes.end(), mode) == offeredModes.end())
        return nullptr;

    for (const auto& e : shaperModeEntries)
        if (e.mode == mode)
            return &e;

    return nullptr;
}
} // namespace

juce::StringArray getModeNames (int numModes, std::initializer_list<int> offeredModes)
{
    juce::StringArray names;

    for (int i = 0; i < numModes; ++i)
    {
        const auto* e = findOfferedMode (i, offeredModes);
        names.add (e != nullptr ? e->name : "unused");
    }

    return names;
}

// Appends without clearing, so the array must come in empty for index and mode number to agree; it
// then owns the shapers.
void createShapers (juce::OwnedArray<ShaperBase>& shapers, int numModes, std::initializer_list<int> offeredModes,
                    const std::function<ShaperBase*(int mode)>& createSpecial)
{
    for (int i = 0; i < numModes; ++i)
    {
        if (auto* s = createSpecial (i))
        {
            shapers.add (s);
            continue;
        }

        const auto* e = findOfferedMode (i, offeredModes);
        // With mode 6 offered and createSpecial returning null, the row is found but has no
        // factory, so Linear fills the slot while the name stays "Saturate".
        shapers.add (e != nullptr && e->create != nullptr ? e->create() : new FuncShaper<ShapeFunctions::Linear>());
    }
}

} // namespace vezu::shaping
