// The texts that modules give their modulation chains, one table for every module that installs
// one: what a modulation value means for the module's parameter at its current settings, and
// what the text becomes once the module is gone.

#include "modules/effects/GainEffect.h"
#include "modules/effects/PhaseFX.h"
#include "modules/effects/PolyFilterEffect.h"
#include "modules/effects/StereoEffect.h"
#include "modules/modulators/LfoModulator.h"
#include "modules/modulators/TableEnvelope.h"
#include "processors/modulators/ModulatorChain.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "runtime/converters/TempoSyncer.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{
namespace
{

// Each row builds a fresh module, applies its settings, takes the text function out of one chain's
// modulator handler, and calls it twice with the same input: once while the module lives and once
// after it is destroyed. The second call checks that the function copes without its module. Rows
// share only the host, so no setting carries over from one to the next.
TEST (ModulationTextConverters, EachModuleTellsWhatItsChainsValuesMean)
{
    // Declared first so that it outlives the modules: the factories below capture it by reference,
    // and each module is destroyed within its own loop pass.
    RootChainHost mc{ 16 };

    using Make = std::function<std::unique_ptr<Processor>()>;
    const Make lfo = [&] { return std::make_unique<LfoModulator> (mc.host(), "LFO", 0); };
    const Make envelope = [&] { return std::make_unique<TableEnvelope> (mc.host(), "Env", 16, 0); };
    const Make filter = [&] { return std::make_unique<PolyFilterEffect> (mc.host(), "Filter", 16); };
    const Make stereo = [&] { return std::make_unique<StereoEffect> (mc.host(), "Stereo", 16); };
    const Make gain = [&] { return std::make_unique<GainEffect> (mc.host(), "Gain"); };
    const Make phaser = [&] { return std::make_unique<PhaseFX> (mc.host(), "Phaser"); };
    const Make global = [&] { return std::make_unique<GlobalModulatorContainer> (mc.host(), "Global", 16); };

    using Attributes = std::vector<std::pair<int, float>>;
    // With TempoSync on, the Frequency attribute carries an index into the tempo table instead of
    // a rate in Hz, cast because attributes are floats.
    const auto quarter = (float) TempoSyncer::getTempoIndex ("1/4");

    struct Case
    {
        const char* what;
        Make make;
        // Index and value pairs, applied in the order listed.
        Attributes attributes;
        int chain; // -1: the container's gain chain
        // The modulation value handed to the text function, from 0 to 1 in these rows.
        float x;
        const char* text;
        // LFO and envelope texts become empty, effect texts fall back to x as a plain percentage,
        // and the container's text stays the same.
        const char* textOnceGone;
    };

    // The expected texts follow each parameter's own scale. The filter runs from 20 Hz to its
    // setting: 20 + 0.5 * (1020 - 20) = 520 Hz. Width starts at 100%: 100 + 0.5 * (200 - 100) =
    // 150%. The phaser lies between its two frequencies: 400 + 0.5 * (1600 - 400) = 1000 Hz. Gain
    // scales linearly before conversion to decibels, so half of -6 dB is about -12 dB, and zero
    // reads as the -100 dB floor.
    const Case cases[] = {
        { "LFO intensity at 0.5", lfo, {}, LfoModulator::IntensityChain, 1.0f, "50%", "" },
        { "LFO at 2 Hz", lfo, { { LfoModulator::Frequency, 2.0f } }, LfoModulator::FrequencyChain, 1.0f, "500 ms", "" },
        { "LFO synced to quarters",
          lfo,
          { { LfoModulator::TempoSync, 1.0f }, { LfoModulator::Frequency, quarter } },
          LfoModulator::FrequencyChain,
          0.25f,
          "25% of 1/4",
          "" },
        { "LFO synced past the table",
          lfo,
          { { LfoModulator::TempoSync, 1.0f }, { LfoModulator::Frequency, 25.0f } },
          LfoModulator::FrequencyChain,
          1.0f,
          "100% of Invalid",
          "" },
        { "envelope attack",
          envelope,
          { { TableEnvelope::Attack, 500.0f } },
          TableEnvelope::AttackChain,
          0.5f,
          "250 ms",
          "" },
        { "envelope release",
          envelope,
          { { TableEnvelope::Release, 30.0f } },
          TableEnvelope::ReleaseChain,
          0.5f,
          "15 ms",
          "" },
        { "filter at the top",
          filter,
          { { PolyFilterEffect::Frequency, 1020.0f } },
          PolyFilterEffect::FrequencyChain,
          1.0f,
          "1.0 kHz",
          "100%" },
        { "filter at the bottom",
          filter,
          { { PolyFilterEffect::Frequency, 1020.0f } },
          PolyFilterEffect::FrequencyChain,
          0.0f,
          "20.0 Hz",
          "0%" },
        { "filter halfway, bipolar",
          filter,
          { { PolyFilterEffect::Frequency, 1020.0f } },
          PolyFilterEffect::BipolarFrequencyChain,
          0.5f,
          "520 Hz",
          "50%" },
        { "filter gain",
          filter,
          { { PolyFilterEffect::Gain, 12.0f } },
          PolyFilterEffect::GainChain,
          1.0f,
          "12.0 dB",
          "100%" },
        { "stereo pan halfway",
          stereo,
          { { StereoEffect::Pan, -50.0f } },
          StereoEffect::PanChain,
          0.5f,
          "25 L",
          "50%" },
        { "stereo pan at 0", stereo, { { StereoEffect::Pan, -50.0f } }, StereoEffect::PanChain, 0.0f, "C", "0%" },
        { "gain halfway", gain, { { GainEffect::Gain, -6.0f } }, GainEffect::GainChain, 0.5f, "-12.0 dB", "50%" },
        { "gain at 0", gain, { { GainEffect::Gain, -6.0f } }, GainEffect::GainChain, 0.0f, "-100.0 dB", "0%" },
        { "delay", gain, { { GainEffect::Delay, 120.0f } }, GainEffect::DelayChain, 0.5f, "60 ms", "50%" },
        { "width", gain, { { GainEffect::Width, 200.0f } }, GainEffect::WidthChain, 0.5f, "150%", "50%" },
        { "balance", gain, { { GainEffect::Balance, 40.0f } }, GainEffect::BalanceChain, 0.5f, "20 R", "50%" },
        { "phaser",
          phaser,
          { { PhaseFX::Frequency1, 400.0f }, { PhaseFX::Frequency2, 1600.0f } },
          PhaseFX::PhaseModulation,
          0.5f,
          "1.0 kHz",
          "50%" },
        { "global modulators", global, {}, -1, 0.3f, "Not assigned", "Not assigned" },
    };

    for (const auto& c : cases)
    {
        auto module = c.make();

        // Only modules that are also a Modulation have an intensity; the first row's 50% at x = 1
        // comes from this value.
        if (auto* modulation = dynamic_cast<Modulation*> (module.get()))
            modulation->setIntensity (0.5f);

        // The synced rows list TempoSync first, so the tempo index is written with sync already
        // on.
        for (const auto& [index, value] : c.attributes)
            module->setAttribute (index, value, juce::dontSendNotification);

        ModulatorChain* chain = nullptr;

        // Only the container row uses -1, so the cast to the container matches the module made
        // here.
        if (c.chain == -1)
            chain = dynamic_cast<GlobalModulatorContainer*> (module.get())->getGainChain();
        else
            chain = dynamic_cast<ModulatorChain*> (module->getChildProcessor (c.chain));

        // A failed ASSERT leaves the whole test, so later rows don't run, whereas a failed EXPECT
        // lets them continue.
        ASSERT_NE (chain, nullptr) << c.what;
        // Held by value, since the chain it came from goes away with the module below.
        const auto text = chain->getModulatorHandler().getTableValueConverter();
        ASSERT_TRUE (text != nullptr) << c.what;
        EXPECT_EQ (text (c.x), c.text) << c.what;

        // From here on chain dangles; only the copied function may be used.
        module.reset();
        EXPECT_EQ (text (c.x), c.textOnceGone) << c.what << ", once gone";
    }
}

} // namespace
} // namespace vezu::test
