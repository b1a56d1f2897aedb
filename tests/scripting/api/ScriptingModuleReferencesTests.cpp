// Effect references: the shared methods on a live effect, every neutral result of a reference
// to a missing one, attribute indexes the effect does not have, and the filter-mode constants.

#include "engine/EngineTestSupport.h"
#include "modules/effects/GainEffect.h"
#include "processors/effects/EffectProcessorChain.h"
#include "scripting/api/ScriptingModuleReferences.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ControllerFixtures.h"

namespace vezu::test
{
namespace
{
// Tests the references that Synth.getEffect hands to a script, by calling them from script and
// comparing with the C++ effects behind them. The constructor builds a chain with a gain effect
// and a script effect, then compiles an onInit that fetches both and a third name that does not
// exist. The tests use these three constants, fx, eqs and none, through eval. A missing effect
// still yields an object, and its calls give neutral results instead of failing.
struct EffectReferences : ::testing::Test
{
    EffectReferences()
    {
        // The order of the two adds is relied on below: tests fetch the gain with getProcessor (0)
        // and the script effect with getProcessor (1). Both must be in the chain before
        // compileScript, since onInit looks them up by name there.
        mc.root().getEffectChain()->getHandler()->add (new GainEffect (&mc, "Input"), nullptr);
        mc.root().getEffectChain()->getHandler()->add (new JavascriptMasterEffect (&mc, "UltraEqs"), nullptr);
        module.setOwnerSynth (&mc.root());
        module.prepareToPlay (48000.0, 512);

        const juce::String onInit ("const var fx = Synth.getEffect(\"Input\");\n"
                                   "const var none = Synth.getEffect(\"Nothing\");\n"
                                   "const var eqs = Synth.getEffect(\"UltraEqs\");\n");
        // EXPECT and not ASSERT, because googletest's fatal assertions return from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE (module.splitScriptIntoCallbacks (onInit +
                                                      "function onNoteOn()\n{\n}\nfunction onNoteOff()\n{\n}\n"
                                                      "function onController()\n{\n}\nfunction onTimer()\n{\n}\n"
                                                      "function onControl(number, value)\n{\n}\n"));
        module.compileScript();
        EXPECT_TRUE (module.wasLastCompileOk()) << module.getLastResult().getErrorMessage();
    }

    juce::var eval (const juce::String& code) { return module.getScriptEngine()->evaluate (code); }

    // mc must come before module, which takes its address when it is constructed.
    RootChainController mc;
    JavascriptMidiProcessor module{ &mc, "Script" };
};
} // namespace

TEST_F (EffectReferences, ALiveEffectReadsAndWritesItsAttributes)
{
    auto* gain = mc.root().getEffectChain()->getHandler()->getProcessor (0);
    ASSERT_NE (gain, nullptr);
    const auto index = (int) eval ("fx.getAttributeIndex(\"Gain\")");
    // Fatal, because the index is spliced into each script call that follows and -1 would make
    // them all miss.
    ASSERT_GE (index, 0);

    eval ("fx.setAttribute(" + juce::String (index) + ", 0.1)");
    // The gain keeps its decibels through a linear factor, so the value comes back within a float step or so.
    EXPECT_NEAR ((double) eval ("fx.getAttribute(" + juce::String (index) + ")"), 0.1, 1e-5);
    EXPECT_NEAR (gain->getAttribute (index), 0.1f, 1e-5f);
    EXPECT_EQ (eval ("fx.getAttributeId(" + juce::String (index) + ")").toString(), "Gain");
    EXPECT_EQ ((int) eval ("fx.getNumAttributes()"), gain->getNumAttributes());

    // Indexes the effect has no attribute for write and read nothing.
    const auto before = gain->getAttribute (index);

    // The third entry is evaluated by the script itself and is the first index past the end, the
    // case an off-by-one check would let through.
    for (const auto* bad : { "-1", "9999", "fx.getNumAttributes()" })
    {
        eval (juce::String ("fx.setAttribute(") + bad + ", 0.5)");
        EXPECT_EQ ((double) eval (juce::String ("fx.getAttribute(") + bad + ")"), 0.0) << bad;
        EXPECT_EQ (eval (juce::String ("fx.getAttributeId(") + bad + ")").toString(), "") << bad;
    }

    // Exact on purpose: a refused write must not touch the stored value, so there is no rounding
    // to allow for.
    EXPECT_EQ (gain->getAttribute (index), before);

    eval ("fx.setBypassed(true)");
    EXPECT_TRUE (gain->isBypassed());
    EXPECT_TRUE ((bool) eval ("fx.isBypassed()"));
    EXPECT_EQ ((double) eval ("fx.getCurrentLevel(true)"), 0.0);
}

TEST_F (EffectReferences, AMissingEffectGivesEveryNeutralResult)
{
    // The reference is an object even though nothing was found, so a script can call its methods
    // and ask exists() rather than test for undefined.
    auto* none = dynamic_cast<ScriptingObjects::ScriptingEffect*> (eval ("none").getObject());
    ASSERT_NE (none, nullptr);
    EXPECT_EQ (none->getInstanceName(), "Invalid Effect");
    // The filter-mode constants belong to live references only; the one to the gain effect has 18.
    EXPECT_EQ (none->getNumConstants(), 0);

    struct Case
    {
        const char* call;
        juce::var expected;
    };

    for (const auto& c : { Case{ "none.exists()", false }, Case{ "none.getId()", "" },
                           Case{ "none.setAttribute(0, 1.0)", juce::var() }, Case{ "none.getAttribute(0)", 0.0 },
                           Case{ "none.getAttributeId(0)", "" }, Case{ "none.getAttributeIndex(\"Gain\")", -1 },
                           Case{ "none.getNumAttributes()", 0 }, Case{ "none.setBypassed(true)", juce::var() },
                           Case{ "none.isBypassed()", false }, Case{ "none.getCurrentLevel(false)", 0.0 } })
    {
        const auto result = eval (c.call);
        // Calls that return nothing may come back as void or as undefined, and both count as a
        // match for an expected void.
        EXPECT_TRUE (result == c.expected || (result.isUndefined() && c.expected.isVoid())) << c.call;
    }

    auto* fx = dynamic_cast<ScriptingObjects::ScriptingEffect*> (eval ("fx").getObject());
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->getNumConstants(), 18);
    // Checks the first, an inner and the last value. With 18 constants counted from 0 the last is
    // 17, so an entry inserted or moved before one of these shows up here.
    EXPECT_EQ ((int) eval ("fx.LowPass"), 0);
    EXPECT_EQ ((int) eval ("fx.StateVariableNotch"), 12);
    EXPECT_EQ ((int) eval ("fx.RingMod"), 17);
}

// A script effect's band layout is its description: a new one reaches the statistics its
// display already holds. Other effects have none.
TEST_F (EffectReferences, DraggableFilterDataReachesTheStatisticsMadeLast)
{
    auto* eqs = dynamic_cast<JavascriptMasterEffect*> (mc.root().getEffectChain()->getHandler()->getProcessor (1));
    ASSERT_NE (eqs, nullptr);
    // Taken before the layout changes and kept, because the test is about this same object
    // following along, not about a newly created one.
    const auto stats = eqs->createFilterStatistics();
    EXPECT_EQ (stats->getNumFilterBands(), 1);

    eval ("eqs.setDraggableFilterData({\"NumFilterBands\": 3, \"FirstBandOffset\": 10})");
    // The count goes from 1 to 3 in the object created above, so the new description must have
    // been passed on to it.
    EXPECT_EQ (stats->getNumFilterBands(), 3);
    EXPECT_EQ ((int) eval ("eqs.getDraggableFilterData().NumFilterBands"), 3);

    // What the script gets is a copy: changing it changes nothing in the effect.
    eval ("eqs.getDraggableFilterData().NumFilterBands = 7");
    // Read from the C++ side. Objects in a juce::var are shared by reference, so handing out the
    // stored description itself would have let the script turn this 3 into 7.
    EXPECT_EQ ((int) eqs->getFilterDescription()["NumFilterBands"], 3);

    // Covers both ways of having no band layout: fx is a live effect of another kind, none is no
    // effect at all.
    for (const auto* call : { "fx.setDraggableFilterData({\"NumFilterBands\": 2})", "fx.getDraggableFilterData()",
                              "none.getDraggableFilterData()" })
    {
        const auto result = eval (call);
        EXPECT_TRUE (result.isVoid() || result.isUndefined()) << call;
    }
}

} // namespace vezu::test
