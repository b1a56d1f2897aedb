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

const ShaperModeEntry shaperModeEntries[] = {
    { 1, "Linear", &makeFunctionShaper<ShapeFunctions::Linear> },
    { 2, "Atan", &makeFunctionShaper<ShapeFunctions::Atan> },
    { 3, "Tanh", &makeFunctionShaper<ShapeFunctions::Tanh> },
    { 4, "Sin", &makeFunctionShaper<ShapeFunctions::Sin> },
    { 5, "Asinh", &makeFunctionShaper<ShapeFunctions::Asinh> },
    { 6, "Saturate", nullptr },
    { 7, "Square", &makeFunctionShaper<ShapeFunctions::Square> },
    { 8, "SquareRoot", &makeFunctionShaper<ShapeFunctions::SquareRoot> },
    { 9, "TanCos", &makeFunctionShaper<ShapeFunctions::TanCos> },
    { 10, "Chebichev1", &makeFunctionShaper<ShapeFunctions::Chebichev1> },
    { 11, "Chebichev2", &makeFunctionShaper<ShapeFunctions::Chebichev2> },
    { 12, "Chebichev3", &makeFunctionShaper<ShapeFunctions::Chebichev3> },
    { 32, "Curve", nullptr },
    { 33, "Asymetrical Curve", nullptr },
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
        shapers.add (e != nullptr && e->create != nullptr ? e->create() : new FuncShaper<ShapeFunctions::Linear>());
    }
}

} // namespace vezu::shaping
