// Which internal chain a module hands a knob for each attribute, so that the knob's display
// shows the modulation of the chain that drives it.

#include "EffectTestRoot.h"

#include "modules/effects/GainEffect.h"
#include "modules/effects/PolyFilterEffect.h"
#include "modules/effects/PolyshapeFX.h"
#include "modules/effects/StereoEffect.h"
#include "modules/modulators/LfoModulator.h"
#include "processors/modulators/ModulationQueries.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace vezu::test
{
namespace
{

/** The child index the query reads, -1 for none, -2 for a query of another kind. */
int queriedChild (Processor& p, int attribute)
{
    auto q = p.getChainOutputQuery (attribute);

    if (q == nullptr)
        return -1;

    auto* f = q.get();

    if (dynamic_cast<ModulatorChain::GetModulationOutput<0>*> (f) != nullptr)
        return 0;
    if (dynamic_cast<ModulatorChain::GetModulationOutput<1>*> (f) != nullptr)
        return 1;
    if (dynamic_cast<ModulatorChain::GetModulationOutput<2>*> (f) != nullptr)
        return 2;
    if (dynamic_cast<ModulatorChain::GetModulationOutput<3>*> (f) != nullptr)
        return 3;

    return -2;
}

TEST (ChainOutputQueries, EachModulatedAttributeReadsItsOwnChain)
{
    RootChainHost mc{ 16 };

    std::vector<std::unique_ptr<Processor>> modules;
    modules.emplace_back (new GainEffect (mc.host(), "Gain"));
    modules.emplace_back (new StereoEffect (mc.host(), "Stereo", 4));
    modules.emplace_back (new PolyFilterEffect (mc.host(), "Filter", 4));
    modules.emplace_back (new PolyshapeFX (mc.host(), "Shape", 4));
    modules.emplace_back (new SimpleEnvelope (mc.host(), "Env", 4, Modulation::GainMode));
    modules.emplace_back (new LfoModulator (mc.host(), "Lfo", Modulation::GainMode));

    // Per module: the child index the query of attributes 0 ... 5 reads (-1: none).
    const std::vector<int> expected[] = {
        { 0, 1, 2, 3, -1, -1 },    // gain, delay, width, balance; not the polarity
        { 0, -1, -1, -1, -1, -1 }, // pan only
        { 1, 0, 3, -1, -1, -1 },   // gain, frequency, Q; not mode, quality or bipolar intensity
        { 0, -1, -1, -1, -1, -1 }, // drive only
        { -1, -1, 0, -1, -1, -1 }, // the attack, after the envelope's own attributes
        { 1, -1, -1, -1, -1, -1 }, // the frequency through the frequency chain
    };

    for (size_t m = 0; m < modules.size(); ++m)
    {
        for (int a = 0; a < 6; ++a)
            EXPECT_EQ (queriedChild (*modules[m], a), expected[m][(size_t) a]) << modules[m]->getId() << " " << a;

        EXPECT_EQ (queriedChild (*modules[m], -1), -1);
        EXPECT_EQ (queriedChild (*modules[m], 1000), -1);
    }

    // A query reads the chain of the module it is asked with.
    auto& filter = *modules[2];
    auto q = filter.getChainOutputQuery (PolyFilterEffect::Frequency);
    const auto d = q->getDisplayValue (&filter, 0.5, { 0.0, 1.0 });
    EXPECT_FLOAT_EQ ((float) d.normalisedValue, 0.5f);
}

} // namespace
} // namespace vezu::test
