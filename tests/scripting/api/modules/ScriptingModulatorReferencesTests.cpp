// Modulator references (intensity by mode, bipolar flag, assignment by attribute id, the
// module chains every reference reaches), global modulators added through them, display
// buffer sources with their ring buffer objects, and what sound generators hand out.

#include "support/ModuleHostFixtures.h"
#include "modules/effects/CurveEq.h"
#include "modules/effects/EffectModuleTypes.h"
#include "modules/effects/GainEffect.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/effects/EffectProcessorChain.h"
#include "processors/modulators/TestModulators.h"
#include "processors/modulators/types/SimpleEnvelope.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "modules/modulators/MatrixModulator.h"
#include "runtime/containers/SimpleRingBuffer.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/data/ScriptRingBuffer.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/drawing/PathObject.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ModuleHostFixtures.h"
#include "support/ScriptedInterface.h"

#include "ScriptOverEffects.h"

namespace vezu::test
{
namespace
{
// Compiles a script with references to the gain effect and the master chain, then checks what
// these and other references do to the modules behind them. Most tests change something from the
// script and read it on the C++ module, or the other way round, and several remove a module to see
// how a reference behaves without it. A test that adds modules in C++ compiles again afterwards,
// because const references are looked up when onInit runs. Methods called on a missing module
// mostly give a neutral value instead of an error; the exceptions have checks of their own.
struct ModuleReferences : ScriptOverEffects
{
    ModuleReferences() { compile (""); }

    // The fixture's references, then the extra onInit code.
    void compile (const juce::String& extraOnInit)
    {
        // fx and master have to come first, since the extra code of some tests already uses
        // master.
        const juce::String onInit ("const var fx = Synth.getEffect(\"Input\");\n"
                                   "const var master = Synth.getChildSynth(\"Master Chain\");\n");
        compileScript (module, onInit + extraOnInit);
    }

    // Hands back the result, so a test can check for success as well as for a certain error.
    // Variables declared with var here stay known to later eval calls.
    juce::Result run (const juce::String& code) { return module.getScriptEngine()->execute (code); }
};
} // namespace

// Modulator references reached through a sound generator's chains: the gain chain keeps
// intensities from 0 to 1, the pitch chain shows semitones.
TEST_F (ModuleReferences, AModulatorReferenceClampsItsIntensityByTheChainsMode)
{
    // The chain indexes come from the C++ enum and are pasted into the script code as numbers, so
    // the two sides agree on which chain is meant.
    const auto gain = juce::String ((int) ModulatorSynth::GainChainIndex);
    const auto pitch = juce::String ((int) ModulatorSynth::PitchChainIndex);
    run ("var g = master.addModulator(" + gain + ", \"SimpleEnvelope\", \"GainEnv\");");
    run ("var p = master.addModulator(" + pitch + ", \"SimpleEnvelope\", \"PitchEnv\");");

    auto* gainEnv = dynamic_cast<Modulator*> (ProcessorHelpers::findProcessorById (&mc.root(), "GainEnv"));
    auto* pitchEnv = dynamic_cast<Modulator*> (ProcessorHelpers::findProcessorById (&mc.root(), "PitchEnv"));
    ASSERT_NE (gainEnv, nullptr);
    ASSERT_NE (pitchEnv, nullptr);
    EXPECT_EQ (eval ("g.getType()").toString(), "SimpleEnvelope");

    // The start values of each mode.
    EXPECT_EQ ((double) eval ("g.getIntensity()"), 1.0);
    EXPECT_EQ ((double) eval ("p.getIntensity()"), 0.0);

    struct Case
    {
        const char* reference;
        double value, stored, read;
    };

    // The pitch chain stores a share of 12 semitones: -3 becomes -3 / 12 = -0.25 and reads back as
    // -3. 24 would be 2.0, is limited to 1.0 and reads back as 12. The gain chain stores what it
    // is given, limited to 0 to 1.
    for (const auto& c :
         { Case{ "g", -0.5, 0.0, 0.0 }, Case{ "g", 2.0, 1.0, 1.0 }, Case{ "g", 0.25, 0.25, 0.25 },
           Case{ "p", 24.0, 1.0, 12.0 }, Case{ "p", -3.0, -0.25, -3.0 }, Case{ "p", -30.0, -1.0, -12.0 } })
    {
        eval (juce::String (c.reference) + ".setIntensity(" + juce::String (c.value) + ")");
        auto* m = Modulator::asModulation (juce::String (c.reference) == "g" ? gainEnv : pitchEnv);
        EXPECT_FLOAT_EQ (m->getIntensity(), (float) c.stored) << c.reference << " " << c.value;
        EXPECT_NEAR ((double) eval (juce::String (c.reference) + ".getIntensity()"), c.read, 1e-6)
            << c.reference << " " << c.value;
    }

    eval ("g.setIsBipolar(true)");
    EXPECT_TRUE (Modulator::asModulation (gainEnv)->isBipolar());
    EXPECT_TRUE ((bool) eval ("g.isBipolar()"));

    // The level that the script reads is the module's display value, and the debugger shows the
    // same number with two decimals.
    gainEnv->setDisplayValue (0.5f);
    EXPECT_EQ ((double) eval ("g.getCurrentLevel()"), 0.5);
    auto* ref = dynamic_cast<ScriptingObjects::ScriptingModulator*> (eval ("g").getObject());
    ASSERT_NE (ref, nullptr);
    EXPECT_EQ (ref->getDebugValue(), "0.50");

    // The same id gives the same module whatever the type; a chain index without a modulator
    // chain adds nothing.
    run ("var again = master.addModulator(" + gain + ", \"NoSuchType\", \"GainEnv\");");
    // An existing id wins before the type is looked at, so the unknown type name does no harm
    // here.
    EXPECT_EQ (dynamic_cast<ScriptingObjects::ScriptingModulator*> (eval ("again").getObject())->getModule(), gainEnv);
    const auto noChain = eval ("master.addModulator(" + juce::String ((int) ModulatorSynth::EffectChainIndex) +
                               ", \"SimpleEnvelope\", \"X\")");
    EXPECT_TRUE (noChain.isVoid() || noChain.isUndefined()) << noChain.toString();
    // A refused call must not leave a module behind in another chain either.
    EXPECT_EQ (ProcessorHelpers::findProcessorById (&mc.root(), "X"), nullptr);

    // Modulator chains are modulators; the effect chain is none.
    EXPECT_TRUE (referenceExists (eval ("master.getModulatorChain(" + gain + ")")));
    EXPECT_EQ (eval ("master.getModulatorChain(" + gain + ").getId()").toString(), mc.root().getGainChain()->getId());

    // Unlike addModulator, which gives no object for a wrong index, getModulatorChain gives a
    // reference without a module. Scripts can go on calling methods on it.
    for (const auto& index :
         { juce::String ((int) ModulatorSynth::EffectChainIndex), juce::String (99), juce::String (-1) })
    {
        auto chain = eval ("master.getModulatorChain(" + index + ")");
        auto* invalid = dynamic_cast<ScriptingObjects::ScriptingModulator*> (chain.getObject());
        ASSERT_NE (invalid, nullptr) << index;
        EXPECT_EQ (invalid->getInstanceName(), "Invalid Modulator");
    }

    // So are an effect's internal chains.
    EXPECT_TRUE (referenceExists (eval ("fx.getModulatorChain(0)")));
    EXPECT_FALSE (referenceExists (eval ("fx.getModulatorChain(99)")));
}

TEST_F (ModuleReferences, AMissingModulatorGivesEveryNeutralResult)
{
    // An index without a chain is a short way to get a modulator reference that has no module from
    // the start.
    ASSERT_TRUE (run ("var noMod = master.getModulatorChain(99);").wasOk());
    auto* none = dynamic_cast<ScriptingObjects::ScriptingModulator*> (eval ("noMod").getObject());
    ASSERT_NE (none, nullptr);
    EXPECT_EQ (none->getNumConstants(), 0);
    EXPECT_EQ (none->getDebugValue(), "0.0");
    EXPECT_FALSE (none->objectExists());

    struct Case
    {
        const char* call;
        juce::var expected;
    };

    // Each kind of result has its own neutral value: empty text, 0, false, or void where an object
    // or nothing at all is expected. A method added to the reference needs an entry here.
    for (const auto& c :
         { Case{ "noMod.getId()", "" }, Case{ "noMod.getType()", "" }, Case{ "noMod.setIntensity(0.5)", juce::var() },
           Case{ "noMod.getIntensity()", 0.0 }, Case{ "noMod.setIsBipolar(true)", juce::var() },
           Case{ "noMod.isBipolar()", false }, Case{ "noMod.getCurrentLevel()", 0.0 },
           Case{ "noMod.getAttribute(0)", 0.0 }, Case{ "noMod.getNumAttributes()", 0 },
           Case{ "noMod.exportState()", "" }, Case{ "noMod.getModulatorChain(0)", juce::var() },
           Case{ "noMod.addModulator(0, \"SimpleEnvelope\", \"E\")", juce::var() },
           Case{ "noMod.connectToGlobalModulator(\"Global\", \"LFO\")", false },
           Case{ "noMod.getGlobalModulatorId()", "" }, Case{ "noMod.setMatrixProperties(\"Gain0dB\")", juce::var() } })
    {
        const auto result = eval (c.call);
        // Methods that return nothing can come back as undefined instead of void, and both are
        // accepted where void is expected.
        EXPECT_TRUE (result == c.expected || (result.isUndefined() && c.expected.isVoid())) << c.call;
    }

    // An invalid reference still hands out an (empty) table processor.
    auto tables = eval ("noMod.asTableProcessor()");
    ASSERT_NE (dynamic_cast<ScriptingObjects::ScriptingTableProcessor*> (tables.getObject()), nullptr);
    EXPECT_FALSE (dynamic_cast<ScriptingObjects::ScriptingTableProcessor*> (tables.getObject())->objectExists());
}

// ref["AttributeId"] = x sets the attribute; ref[anything] reads 1. A modulator that has gone
// makes the assignment a script error, a MIDI processor that has gone does not.
TEST_F (ModuleReferences, AssigningByAttributeIdSetsTheAttribute)
{
    const auto gain = juce::String ((int) ModulatorSynth::GainChainIndex);
    run ("var env = master.addModulator(" + gain + ", \"SimpleEnvelope\", \"Env\");");
    // No MIDI processor has this name, so midi is a reference without a module, to compare with
    // the removed modulator further down.
    run ("var midi = Synth.getMidiProcessor(\"Nothing\");");
    auto* env = ProcessorHelpers::findProcessorById (&mc.root(), "Env");
    ASSERT_NE (env, nullptr);
    const auto attack = (int) SimpleEnvelope::Attack;
    const auto id = env->getIdentifierForParameterIndex (attack).toString();
    // The id is taken from the module and checked once, so the script code below assigns by the
    // name that the module really uses.
    ASSERT_EQ (id, "Attack");

    EXPECT_TRUE (run ("env[\"" + id + "\"] = 0.25;").wasOk());
    EXPECT_FLOAT_EQ (env->getAttribute (attack), 0.25f);
    // Reading through the index gives a fixed 1 and not the attribute, which is 0.25 at this
    // point.
    EXPECT_EQ ((double) eval ("env[0]"), 1.0);
    EXPECT_EQ ((double) eval ("env[\"" + id + "\"]"), 1.0);

    // A key that names no attribute writes nothing.
    EXPECT_TRUE (run ("env[\"NoSuchAttribute\"] = 0.75; env[\"\"] = 0.75;").wasOk());
    EXPECT_FLOAT_EQ (env->getAttribute (attack), 0.25f);

    // From here on the C++ pointer env must not be used. What follows goes through the script's
    // reference, which notices that its module has gone.
    mc.root().getGainChain()->getHandler()->remove (env, true);
    EXPECT_FALSE (referenceExists (eval ("env")));

    const auto result = run ("env[\"" + id + "\"] = 0.5;");
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Modulator does not exist")) << result.getErrorMessage();

    // The same kind of assignment that failed for the modulator passes here without an error and
    // without effect.
    EXPECT_TRUE (run ("midi[\"Gain\"] = 0.5;").wasOk());
    EXPECT_EQ ((double) eval ("midi[1]"), 1.0);
    EXPECT_TRUE (eval ("midi.asMidiPlayer()").isVoid());
}

// The equaliser's spectrum is a display buffer like any other module's.
TEST_F (ModuleReferences, TheEqualisersSpectrumIsFoundAsADisplayBufferSource)
{
    // Added before compiling, because the script looks the module up by name in its onInit code.
    auto* eq = new CurveEq (mc.host(), "EQ");
    mc.root().getEffectChain()->getHandler()->add (eq, nullptr);

    compile ("const var source = Synth.getDisplayBufferSource(\"EQ\");\n"
             "const var rb = source.getDisplayBuffer(0);\n");

    auto* source = dynamic_cast<ScriptingObjects::ScriptDisplayBufferSource*> (eval ("source").getObject());
    ASSERT_NE (source, nullptr);
    EXPECT_TRUE (source->objectExists());
    auto* rb = dynamic_cast<ScriptingObjects::ScriptRingBuffer*> (eval ("rb").getObject());
    ASSERT_NE (rb, nullptr);
    // The same buffer by address, not a copy, so the script sees what the equaliser writes into
    // it.
    EXPECT_EQ (rb->getRingBuffer(), &eq->getSpectrumBuffer());
}

// A display buffer source hands out ring buffer objects for the module's display buffers;
// indexes it has none for, and a module that went, give void.
TEST_F (ModuleReferences, ADisplayBufferSourceHandsOutTheModulesDisplayBuffers)
{
    // The fixture added Input first and UltraEqs second, so index 1 is the script effect.
    auto* eqs = dynamic_cast<JavascriptMasterEffect*> (mc.root().getEffectChain()->getHandler()->getProcessor (1));
    ASSERT_NE (eqs, nullptr);
    auto* ring = eqs->getDisplayBuffer (0);
    ASSERT_NE (ring, nullptr);

    compile ("const var source = Synth.getDisplayBufferSource(\"UltraEqs\");\n"
             "const var withoutBuffers = Synth.getDisplayBufferSource(\"Input\");\n"
             "const var rb = source.getDisplayBuffer(0);\n");

    auto* source = dynamic_cast<ScriptingObjects::ScriptDisplayBufferSource*> (eval ("source").getObject());
    ASSERT_NE (source, nullptr);
    EXPECT_TRUE (source->objectExists());
    // The gain effect itself exists, but it has no display buffers, and that alone makes the
    // source invalid.
    EXPECT_FALSE (dynamic_cast<ScriptingObjects::ScriptDisplayBufferSource*> (eval ("withoutBuffers").getObject())
                      ->objectExists());

    for (const auto* call :
         { "source.getDisplayBuffer(-1)", "source.getDisplayBuffer(1)", "withoutBuffers.getDisplayBuffer(0)" })
        EXPECT_TRUE (eval (call).isVoid()) << call;

    // Two objects for one buffer.
    auto* first = dynamic_cast<ScriptingObjects::ScriptRingBuffer*> (eval ("rb").getObject());
    // Held in a var, so the second object stays alive while it is compared with the first.
    auto second = eval ("source.getDisplayBuffer(0)");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (dynamic_cast<ScriptingObjects::ScriptRingBuffer*> (second.getObject()), nullptr);
    EXPECT_NE (second.getObject(), first);
    EXPECT_EQ (first->getRingBuffer(), ring);
    EXPECT_EQ (dynamic_cast<ScriptingObjects::ScriptRingBuffer*> (second.getObject())->getRingBuffer(), ring);

    // The flag is changed on the module's own buffer, so it acts on each object that refers to
    // this buffer.
    eval ("rb.setActive(false)");
    EXPECT_FALSE (ring->isActive());
    eval ("rb.setActive(true)");
    EXPECT_TRUE (ring->isActive());

    // BufferLength is more than a stored number: setting it resizes the buffer. The tests below
    // rely on this length of 8192.
    eval ("rb.setRingBufferProperties({\"BufferLength\": 8192})");
    EXPECT_EQ ((int) ring->getProperty ("BufferLength"), 8192);
    EXPECT_EQ (ring->getNumSamples(), 8192);
    EXPECT_EQ (eval ("rb.toBase64()").toString(), "");

    // The read copy's first channel, by reference.
    const auto readBuffer = eval ("rb.getReadBuffer()");
    ASSERT_NE (VariantBuffer::fromVar (readBuffer), nullptr);
    EXPECT_EQ (VariantBuffer::fromVar (readBuffer)->size(), ring->getReadBuffer().getNumSamples());

    // Resized copies: the copy itself at its own length, the middle of each window's extremes
    // below it; copies into buffers of the ring's length only.
    auto* channel = VariantBuffer::fromVar (readBuffer);
    // Writes through the script's buffer into the read copy: 0.5 at even and -0.25 at odd
    // positions. Neighbours that differ show which sample, or which mixture, each of the calls
    // below returns.
    for (int i = 0; i < channel->size(); ++i)
        channel->setSample (i, (i % 2) == 0 ? 0.5f : -0.25f);

    // At equal length no copy is made and the same object comes back, so writing to this result
    // also changes the read copy.
    EXPECT_EQ (eval ("rb.getResizedBuffer(8192, 0)").getObject(), readBuffer.getObject());
    EXPECT_EQ (VariantBuffer::fromVar (eval ("rb.getResizedBuffer(0, 0)"))->size(), 0);
    // 8192 samples onto 4096 makes windows of two, each with one 0.5 and one -0.25. The middle of
    // the extremes is (0.5 - 0.25) / 2 = 0.125 at any position.
    const auto half = eval ("rb.getResizedBuffer(4096, 0)");
    ASSERT_NE (VariantBuffer::fromVar (half), nullptr);
    EXPECT_EQ (VariantBuffer::fromVar (half)->size(), 4096);
    EXPECT_FLOAT_EQ (VariantBuffer::fromVar (half)->getSampleRef (100), 0.125f);
    // Twice the length repeats samples instead of blending them: position 1 takes sample 0, which
    // is 0.5, and position 2 takes sample 1, which is -0.25.
    const auto twice = eval ("rb.getResizedBuffer(16384, 0)");
    EXPECT_FLOAT_EQ (VariantBuffer::fromVar (twice)->getSampleRef (1), 0.5f);
    EXPECT_FLOAT_EQ (VariantBuffer::fromVar (twice)->getSampleRef (2), -0.25f);

    // A buffer of the wrong length is left as it was, without a script error. small[0] therefore
    // stays 0, although the read copy holds 0.5 there.
    ASSERT_TRUE (run ("var target = Buffer.create(8192); rb.copyReadBuffer(target);"
                      "var small = Buffer.create(10); rb.copyReadBuffer(small);")
                     .wasOk());
    EXPECT_FLOAT_EQ ((float) (double) eval ("target[1]"), -0.25f);
    EXPECT_FLOAT_EQ ((float) (double) eval ("small[0]"), 0.0f);

    // A path of the read copy inside the area.
    const auto drawn = eval ("rb.createPath([0, 0, 100, 50], [-1, 1, 0, 0], 0.0)");
    auto* path = dynamic_cast<ScriptingObjects::PathObject*> (drawn.getObject());
    ASSERT_NE (path, nullptr);
    EXPECT_FALSE (path->getPath().isEmpty());
    // Half a pixel is allowed on each side of the area for rounding.
    EXPECT_TRUE (
        juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 50.0f).expanded (0.5f).contains (path->getPath().getBounds()))
        << path->getPath().getBounds().toString();

    // Once the module has gone nothing is handed out or touched.
    mc.root().getEffectChain()->getHandler()->remove (eqs, true);
    EXPECT_FALSE (source->objectExists());
    EXPECT_TRUE (source->objectDeleted());
    EXPECT_TRUE (eval ("source.getDisplayBuffer(0)").isVoid());
    EXPECT_TRUE (eval ("rb.getReadBuffer()").isVoid());
    EXPECT_TRUE (eval ("rb.setActive(false)").isUndefined());
    // createPath still gives a path object, only an empty one, so a script that draws it needs no
    // check for void.
    const auto empty = eval ("rb.createPath([0, 0, 100, 50], [-1, 1, 0, 0], 0.0)");
    ASSERT_NE (dynamic_cast<ScriptingObjects::PathObject*> (empty.getObject()), nullptr);
    EXPECT_TRUE (dynamic_cast<ScriptingObjects::PathObject*> (empty.getObject())->getPath().isEmpty());
}

TEST_F (ModuleReferences, ASoundGeneratorHandsOutItsRoutingMatrixAndNoSampler)
{
    // The master chain is no sampler; a reference to no module gives an empty sampler object.
    EXPECT_TRUE (eval ("master.asSampler()").isVoid());

    // The master chain has no child at index 0 here, so the reference has no module. The result is
    // an object that says it does not exist, where a module of another kind gave void.
    auto invalidSampler = eval ("master.getChildSynthByIndex(0).asSampler()");
    auto* sampler = dynamic_cast<ScriptingApi::Sampler*> (invalidSampler.getObject());
    ASSERT_NE (sampler, nullptr);
    EXPECT_FALSE (sampler->objectExists());

    auto matrix = eval ("master.getRoutingMatrix()");
    auto* routing = dynamic_cast<ScriptingObjects::ScriptRoutingMatrix*> (matrix.getObject());
    ASSERT_NE (routing, nullptr);
    EXPECT_EQ (routing->getModule(), &mc.root());

    auto noMatrix = eval ("master.getChildSynthByIndex(0).getRoutingMatrix()");
    ASSERT_NE (dynamic_cast<ScriptingObjects::ScriptRoutingMatrix*> (noMatrix.getObject()), nullptr);
    EXPECT_FALSE (dynamic_cast<ScriptingObjects::ScriptRoutingMatrix*> (noMatrix.getObject())->objectExists());
}

// Global modulators added through a reference connect to a modulator of a global modulator
// container; each way the source can be wrong is its own script error.
TEST_F (ModuleReferences, AGlobalModulatorIsAddedOfTheSourcesKindAndConnected)
{
    auto* container = new GlobalModulatorContainer (mc.host(), "gmc", 8);
    mc.root().getHandler()->add (container, nullptr);
    // The pointer is kept because this modulator is removed again at the end of the test, to see
    // what its target does without it.
    auto* velocity = new TestVoiceStartModulator (mc.host(), "vel", 8, Modulation::GainMode, 0.75f);
    container->getGainChain()->getHandler()->add (velocity, nullptr);
    container->getGainChain()->getHandler()->add (
        new TestTimeVariantModulator (mc.host(), "lfo", Modulation::GainMode, 0.5f), nullptr);
    // genv lies inside the container but is an envelope, and local lies outside of it. Together
    // they cover two different reasons for refusing a source.
    container->getGainChain()->getHandler()->add (new SimpleEnvelope (mc.host(), "genv", 8, Modulation::GainMode),
                                                  nullptr);
    mc.root().getGainChain()->getHandler()->add (new SimpleEnvelope (mc.host(), "local", 8, Modulation::GainMode),
                                                 nullptr);

    compile ("const var vel = Synth.getModulator(\"vel\");\n"
             "const var lfo = Synth.getModulator(\"lfo\");\n"
             "const var genv = Synth.getModulator(\"genv\");\n"
             "const var plain = Synth.getModulator(\"local\");\n"
             "const var missing = Synth.getModulator(\"missing\");\n");

    struct Added
    {
        const char* call;
        const char* type;
        const char* connection;
    };

    const auto gain = juce::String ((int) ModulatorSynth::GainChainIndex);

    // A source that acts at voice start and one that varies over time give different types, and
    // the static call gives a third type for the same lfo. The connection text is the container's
    // id and the modulator's id with a colon between them.
    for (const auto& a :
         { Added{ "addGlobalModulator(1, vel, \"gv\")", "GlobalVoiceStartModulator", "gmc:vel" },
           Added{ "addGlobalModulator(1, lfo, \"gt\")", "GlobalTimeVariantModulator", "gmc:lfo" },
           Added{ "addStaticGlobalModulator(1, lfo, \"gs\")", "GlobalStaticTimeVariantModulator", "gmc:lfo" } })
    {
        ASSERT_TRUE (run (juce::String ("var added = master.") + a.call + ";").wasOk()) << a.call;
        EXPECT_EQ (eval ("added.getType()").toString(), a.type) << a.call;
        EXPECT_EQ (eval ("added.getGlobalModulatorId()").toString(), a.connection) << a.call;
        // Checks where the module ended up: chain index 1 has to mean the master's own gain chain,
        // not that of the container in which the source lives.
        EXPECT_EQ (ProcessorHelpers::findParentProcessor (
                       &mc.root(), ProcessorHelpers::findProcessorById (&mc.root(), eval ("added.getId()").toString())),
                   mc.root().getGainChain());
    }

    // connectToGlobalModulator builds the same text; modules that are no global modulator refuse.
    EXPECT_TRUE ((bool) eval ("added.connectToGlobalModulator(\"gmc\", \"lfo\")"));
    EXPECT_FALSE ((bool) eval ("added.connectToGlobalModulator(\"nothere\", \"lfo\")"));
    EXPECT_FALSE ((bool) eval ("plain.connectToGlobalModulator(\"gmc\", \"lfo\")"));
    EXPECT_EQ (eval ("plain.getGlobalModulatorId()").toString(), "");

    struct Refused
    {
        const char* call;
        const char* error;
    };

    // In the last case the source is fine, but the id local belongs to the plain envelope added
    // above. The same id gives the existing module, and that one is no global modulator.
    for (const auto& r : { Refused{ "addGlobalModulator(1, missing, \"x\")", "Global Modulator does not exist" },
                           Refused{ "addGlobalModulator(1, plain, \"x\")",
                                    "The modulator you passed in is not a global modulator. You must specify a "
                                    "modulator in a Global Modulator Container" },
                           Refused{ "addGlobalModulator(1, genv, \"x\")", "Not a global modulator" },
                           Refused{ "addGlobalModulator(1, vel, \"local\")", "Global modulator can't be created" } })
    {
        const auto result = run (juce::String ("master.") + r.call + ";");
        EXPECT_TRUE (result.getErrorMessage().contains (r.error)) << r.call << ": " << result.getErrorMessage();
    }

    // No modulator reference, or a chain index that names no modulator chain: void, nothing added.
    for (const auto* call : { "master.addGlobalModulator(1, fx, \"y\")", "master.addGlobalModulator(3, vel, \"y\")",
                              "master.addStaticGlobalModulator(99, lfo, \"y\")" })
        EXPECT_TRUE (eval (call).isVoid()) << call;

    // All three calls above used the id y, so a module added by mistake in any of them would be
    // found here.
    EXPECT_EQ (ProcessorHelpers::findProcessorById (&mc.root(), "y"), nullptr);

    // The same id gives the module added before; a source that went leaves it unconnected.
    ASSERT_TRUE (run ("var gv = master.addGlobalModulator(" + gain + ", vel, \"gv\");").wasOk());
    EXPECT_EQ (eval ("gv.getGlobalModulatorId()").toString(), "gmc:vel");
    // The connection text is read from the live connection, so once the source has been removed it
    // becomes empty, although gv itself still exists.
    container->getGainChain()->getHandler()->remove (velocity, true);
    EXPECT_EQ (eval ("gv.getGlobalModulatorId()").toString(), "");
}

// Stands in for a matrix modulator: matrix lookups know one by its type id.
struct ReferencesMatrixStandIn : public TestEnvelope
{
    ReferencesMatrixStandIn (ModuleHost* mc, const juce::String& id)
        : TestEnvelope (mc, id, 8, Modulation::GainMode, 1.0f)
    {
    }
    // The type id is all that differs from a plain test envelope. It has no target id of its own,
    // so its properties are stored under the module id mm.
    juce::Identifier getType() const override { return "MatrixModulator"; }
};

TEST_F (ModuleReferences, MatrixPropertiesReachTheFirstGlobalContainerUnderTheModuleId)
{
    mc.root().getGainChain()->getHandler()->add (new ReferencesMatrixStandIn (mc.host(), "mm"), nullptr);
    mc.root().getGainChain()->getHandler()->add (new SimpleEnvelope (mc.host(), "local", 8, Modulation::GainMode),
                                                 nullptr);
    auto* matrix = new MatrixModulator (mc.host(), "matrix", 8, Modulation::GainMode);
    // With this id set, the properties of this module are stored under Cutoff instead of under its
    // module id.
    matrix->setCustomId ("Cutoff");
    mc.root().getGainChain()->getHandler()->add (matrix, nullptr);
    compile ("const var mm = Synth.getModulator(\"mm\");\n"
             "const var plain = Synth.getModulator(\"local\");\n"
             "const var missing = Synth.getModulator(\"missing\");\n"
             "const var matrix = Synth.getModulator(\"matrix\");\n");

    // No container yet: nothing happens, and no error.
    EXPECT_TRUE (run ("mm.setMatrixProperties(\"Gain6dB\");").wasOk());

    auto* container = new GlobalModulatorContainer (mc.host(), "gmc", 8);
    mc.root().getHandler()->add (container, nullptr);
    // A reference to the container's own table, so each script call below shows up in it at once.
    auto& properties = container->getMatrixModulationProperties();

    struct Case
    {
        const char* argument;
        const char* id;
        const char* mode;
        bool midZero;
        double inStart, inEnd;
        bool inInverted;
    };

    // Preset names depend on upper and lower case, so gain6dB is no preset and gives the defaults.
    // Cases with default results follow ones that set other values, which shows that each call
    // replaces the whole entry and keeps nothing of the one before.
    const Case cases[] = {
        { "\"Gain6dB\"", "Gain6dB", "Decibel", false, -100.0, 6.0, false },
        // No preset: the default ranges, and only the mode the record names (none when missing).
        { "\"gain6dB\"", "", "", false, 0.0, 1.0, false },
        { "{ \"mode\": \"Frequency\", \"UseMidPositionAsZero\": true, "
          "\"InputRange\": { \"min\": 20, \"max\": 200, \"Inverted\": true } }",
          "", "Frequency", true, 20.0, 200.0, true },
        { "{}", "", "", false, 0.0, 1.0, false },
        { "{ \"mode\": \"\" }", "", "", false, 0.0, 1.0, false },
        { "12", "", "", false, 0.0, 1.0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.argument);
        ASSERT_TRUE (run (juce::String ("mm.setMatrixProperties(") + c.argument + ");").wasOk());

        // Looked up again for each case instead of being kept across calls that write to the
        // table.
        const auto* d = properties.getRangeData ("mm");
        ASSERT_NE (d, nullptr);
        EXPECT_EQ (d->id, c.id);
        EXPECT_EQ (d->mode, c.mode);
        EXPECT_EQ (d->useMidPositionAsZero, c.midZero);
        EXPECT_EQ (d->inputRange.range.start, c.inStart);
        EXPECT_EQ (d->inputRange.range.end, c.inEnd);
        EXPECT_EQ (d->inputRange.inverted, c.inInverted);
        // The identity flag follows from the range: it is set for 0 to 1 that is not inverted, and
        // for none of the other ranges in the cases.
        EXPECT_EQ (d->inputRange.identity, !c.inInverted && c.inEnd == 1.0 && c.inStart == 0.0);
    }

    // Nine calls or one, the entry is the same: each case wrote to mm.
    EXPECT_EQ (properties.getNumRangeEntries(), 1);

    // Other modules and gone ones store nothing.
    EXPECT_TRUE (run ("plain.setMatrixProperties(\"Gain6dB\"); missing.setMatrixProperties(\"Stereo\");").wasOk());
    EXPECT_EQ (properties.getNumRangeEntries(), 1);

    // A matrix modulator with a target id of its own stores under it, and hears the change at once.
    ASSERT_TRUE (run ("matrix.setMatrixProperties(\"FilterFreq\");").wasOk());
    // Nothing may be stored under the module id as well, or the table would hold two entries for
    // one modulator.
    EXPECT_EQ (properties.getRangeData ("matrix"), nullptr);
    ASSERT_NE (properties.getRangeData ("Cutoff"), nullptr);
    EXPECT_EQ (properties.getRangeData ("Cutoff")->id, "FilterFreq");
    EXPECT_EQ (matrix->getRangeData().id, "FilterFreq");
}

// The debugger names each reference by its module, and "Invalid" once that has gone; the
// data type stays the kind's type name.
TEST_F (ModuleReferences, EachKindIsNamedByItsModuleUntilItHasGone)
{
    mc.root().getGainChain()->getHandler()->add (new SimpleEnvelope (mc.host(), "env", 8, Modulation::GainMode),
                                                 nullptr);
    compile ("const var env = Synth.getModulator(\"env\");\n"
             "const var noMidi = Synth.getMidiProcessor(\"missing\");\n"
             "const var eqs = Synth.getEffect(\"UltraEqs\");\n"
             "const var child = master.getChildSynthByIndex(99);\n"
             "const var matrix = master.getRoutingMatrix();\n"
             "const var noMatrix = child.getRoutingMatrix();\n");
    // Gives the script a reference to the module that it runs in, under the name self. The module
    // is passed twice, as the owner of the reference and as the module referred to.
    module.getScriptEngine()->registerNativeObject (
        "self", juce::var (new ScriptingObjects::ScriptingMidiProcessor (&module, &module)));

    struct Case
    {
        const char* reference;
        const char* name;
        const char* type;
        const char* value;
    };

    // All kinds are checked through their common base, so one table serves modulators, effects,
    // MIDI processors, sound generators and routing matrices.
    const auto check = [this] (std::initializer_list<Case> cases)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.reference);
            auto* o = dynamic_cast<ScriptingObjects::ModuleReference*> (eval (c.reference).getObject());
            ASSERT_NE (o, nullptr);
            EXPECT_EQ (o->getDebugName(), c.name);
            EXPECT_EQ (o->getDebugDataType(), c.type);
            EXPECT_EQ (o->getDebugValue(), c.value);
        }
    };

    // Some names are pointers into temporary strings. These live until the whole call has ended,
    // which is long enough for check; a list stored in a variable first would be left with
    // dangling pointers.
    check ({ { "fx", "Input", "Effect", "" },
             { "env", "env", "Modulator", "0.00" },
             { "self", "Script", "MidiProcessor", "" },
             { "noMidi", "Invalid", "MidiProcessor", "" },
             { "master", mc.root().getId().toRawUTF8(), "ChildSynth",
               (juce::String (mc.root().getNumActiveVoices()) + " voices").toRawUTF8() },
             { "child", "Invalid", "ChildSynth", "0 voices" },
             { "matrix", mc.root().getId().toRawUTF8(), "RoutingMatrix", "" },
             { "noMatrix", "Invalid", "RoutingMatrix", "" } });

    // The modules are looked up by id and removed while the script's consts still refer to them.
    auto* effects = mc.root().getEffectChain()->getHandler();
    effects->remove (ProcessorHelpers::findProcessorById (&mc.root(), "UltraEqs"), true);
    mc.root().getGainChain()->getHandler()->remove (ProcessorHelpers::findProcessorById (&mc.root(), "env"), true);

    // The level of a missing modulator shows as 0.0 with one decimal, while the existing one
    // showed 0.00, so the two states differ in the debugger even at level zero.
    check ({ { "eqs", "Invalid", "Effect", "" }, { "env", "Invalid", "Modulator", "0.0" } });
}

} // namespace vezu::test
