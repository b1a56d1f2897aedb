// Saved states, presets and MIDI learn entries that hold values no control offers: every value
// is limited to its control's range (a non-finite one becomes the control's default), the output
// stays finite, and the state restored next gives every control its value back.

#include "support/TestPaths.h"
#include "FrontendTestSupport.h"
#include "hosting/PluginLoader.h"
#include "hosting/StateChunk.h"

#include "processors/core/AttributeRangeSource.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "runtime/events/VezuEvent.h"
#include "scripting/content/ScriptingContent.h"

#include <cmath>
#include <limits>

namespace
{

using namespace vezu;
using Component = ScriptingApi::Content::ScriptComponent;

// Goes through the same bytes a host would store, so the tests see what is really saved and not
// the processor's live objects. The result is an invalid tree if the bytes can't be read.
juce::ValueTree hostileStateStateOf (FrontendProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

// Counterpart of the function above: writeToStream produces the binary form that readFromData
// reads, so a tree can be read, edited and handed back.
void hostileStateRestore (FrontendProcessor& p, const juce::ValueTree& state)
{
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    p.setStateInformation (out.getData(), (int) out.getDataSize());
}

// The returned tree shares its data with the state passed in, so writing to it changes that state.
// A missing child gives an invalid tree instead of a crash.
juce::ValueTree interfaceValues (const juce::ValueTree& state)
{
    return state.getChildWithName ("InterfaceData").getChildWithName ("Content");
}

// Copying a ValueTree only adds a reference to the same data. The deep copy keeps the caller's
// state unchanged, which matters because the tests restore that state afterwards.
juce::ValueTree withValue (const juce::ValueTree& state, const juce::String& id, const juce::var& value)
{
    auto copy = state.createCopy();
    interfaceValues (copy).getChildWithProperty ("id", id).setProperty ("value", value, nullptr);
    return copy;
}

// The peak covers finite samples only, so a block full of NaN leaves it at 0. Read it together
// with the finite flag.
struct Rendered
{
    bool finite = true;
    float peak = 0.0f;
};

// A 110 Hz sine at -20 dBFS through the whole chain.
Rendered hostileStateRender (FrontendProcessor& p, int numBlocks)
{
    // The processor has to be prepared for at least this block size and at 48 kHz. Eight blocks
    // are 4096 samples, about 85 ms.
    constexpr int blockSize = 512;
    Rendered r;

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> block (2, blockSize);

        for (int i = 0; i < blockSize; ++i)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, i,
                                 0.1f * std::sin (juce::MathConstants<float>::twoPi * 110.0f *
                                                  (float) (b * blockSize + i) / 48000.0f));

        juce::MidiBuffer midi;
        p.processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = block.getSample (c, i);
                // Once one sample is NaN or infinite the flag stays false for the rest of the
                // render.
                r.finite = r.finite && std::isfinite (s);
                // Non-finite samples are kept out of the maximum, since comparisons with NaN are
                // false and would make the peak depend on the order of the samples.
                r.peak = std::isfinite (s) ? juce::jmax (r.peak, std::abs (s)) : r.peak;
            }
    }

    return r;
}

// What a restored value must become: a non-finite one the control's default; a slider's in its
// range. Switches keep their number (their callbacks and the host read them as on or off), and
// the product's lists move theirs into the list themselves.
double expectedValue (const Component& c, double stored)
{
    // May be empty, which means that the control sets no limits and a finite number is kept as it
    // is.
    const auto limits = c.getValueLimits();
    // The default replaces a non-finite value before the limits apply, so infinity ends at the
    // default and not at the top of the range.
    const auto d = std::isfinite (stored) ? stored : (double) c.getPropertyValue ("defaultValue");

    // List entries count from 1: with three items, 1000 becomes 3 and -1.0e9 becomes 1.
    if (c.getObjectName() == juce::Identifier ("ScriptComboBox"))
        return juce::jlimit (1.0,
                             (double) juce::StringArray::fromLines (c.getPropertyValue ("items").toString()).size(),
                             std::round (d));

    return limits ? limits->clipValue (d) : d;
}

} // namespace

// Restores one hostile value in one control at a time, 26 controls by 7 values, and checks the
// control and the rendered sound after each restore.
TEST (HostileStates, EveryControlRestoredOutOfRangeOrNonFiniteEndsInItsRangeAndTheOutputStaysFinite)
{
    // Declared before the processor so that it is destroyed after it; the processor never outlives
    // the settings folder it was created with.
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->prepareToPlay (48000.0, 512);
    // Fetched once and used after every restore below, as are the component pointers. The test
    // therefore relies on a restore updating the existing components and not rebuilding the
    // interface.
    auto* content = test::findInterfaceScript (*p)->getContent();
    ASSERT_NE (content, nullptr);

    const auto original = hostileStateStateOf (*p);
    const auto controls = interfaceValues (original);
    ASSERT_EQ (controls.getNumChildren(), 26);

    const auto nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The large values of both signs reach the two ends of a range. The last three are non-finite
    // and should give the default.
    const double hostile[] = { 1000.0, 200.0, 1.0e9, -1.0e9, nan, inf, -inf };

    for (const auto& control : controls)
    {
        const auto id = control["id"].toString();
        auto* c = content->getComponent (id);
        ASSERT_NE (c, nullptr) << id;

        for (const auto stored : hostile)
        {
            SCOPED_TRACE (id + " = " + juce::String (stored));
            // Starts from the original state each time, so only this one control holds a hostile
            // value.
            hostileStateRestore (*p, withValue (original, id, stored));

            const auto value = (double) c->getValue();
            ASSERT_TRUE (std::isfinite (value));
            EXPECT_NEAR (value, expectedValue (*c, stored), 1.0e-9);

            const auto out = hostileStateRender (*p, 8);
            EXPECT_TRUE (out.finite);
            // A coarse bound against runaway levels: the input peaks at 0.1, so this allows 80
            // times that.
            EXPECT_LT (out.peak, 8.0f);
        }

        // The state restored next gives every control its value back.
        hostileStateRestore (*p, original);

        // Checks all the controls, not just the one under test, so a value that spilled over into
        // a neighbour is caught too. Both sides are compared as floats, which ignores rounding
        // beyond that precision.
        for (const auto& other : controls)
            EXPECT_FLOAT_EQ ((float) (double) content->getComponent (other["id"].toString())->getValue(),
                             (float) (double) other["value"])
                << other["id"].toString() << " after " << id;
    }

    EXPECT_TRUE (hostileStateRender (*p, 8).finite);
}

// A control value of "JSON" and 100,000 brackets once overflowed the host's stack in
// setStateInformation; now the reader refuses it, the control gets the void value a refused JSON
// text gives (0, within its range) and the rest of the state is restored.
TEST (HostileStates, AControlValueOfJsonNestedTooDeeplyIsRefusedAndTheRestIsRestored)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->prepareToPlay (48000.0, 512);
    auto* content = test::findInterfaceScript (*p)->getContent();
    ASSERT_NE (content, nullptr);

    const auto original = hostileStateStateOf (*p);
    const auto controls = interfaceValues (original);
    // One control takes the refused text and another shows that the rest of the state still
    // arrives.
    ASSERT_GE (controls.getNumChildren(), 2);

    const auto refusedId = controls.getChild (0)["id"].toString();
    const auto otherId = controls.getChild (1)["id"].toString();
    auto* refused = content->getComponent (refusedId);
    auto* other = content->getComponent (otherId);
    ASSERT_NE (refused, nullptr);
    ASSERT_NE (other, nullptr);
    // Void converts to 0, which is then limited: a range of -12 to 12 gives 0, one of 1 to 10
    // gives 1.
    const auto fromVoid =
        juce::jlimit ((double) refused->getPropertyValue ("min"), (double) refused->getPropertyValue ("max"), 0.0);

    // The nesting is tried as bare arrays and inside an object's member, so both ways into the
    // reader are covered.
    for (const auto& stored : { "JSON" + juce::String::repeatedString ("[", 100000),
                                "JSON{\"a\":" + juce::String::repeatedString ("[", 60000) })
    {
        auto hostile = withValue (original, refusedId, stored);
        const auto otherStored = interfaceValues (hostile).getChildWithProperty ("id", otherId)["value"];
        // Moves the second control off its stored value first. Without this it would already hold
        // the expected number, and the check below would pass even if the restore had stopped at
        // the refused text.
        other->setValue ((double) otherStored + 1.0);

        hostileStateRestore (*p, hostile);

        EXPECT_EQ ((double) refused->getValue(), fromVoid);
        EXPECT_EQ ((double) other->getValue(), (double) otherStored);
        EXPECT_TRUE (hostileStateRender (*p, 8).finite);
    }
}

TEST (HostileStates, MidiLearnRangesBeyondTheControlsAreLimitedOnRestoreAndOnEdit)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->prepareToPlay (48000.0, 512);
    auto& handler = *p->getMidiAutomationHandler();
    auto* output = test::findInterfaceScript (*p)->getContent()->getComponent ("Output");

    // "Output" reads -12 ... 12 dB; the entry claims 1000 for both ends and its full range.
    juce::ValueTree entry ("Controller");
    entry.setProperty ("Controller", 74, nullptr);
    // The entry with channel -1 has to respond to the message on channel 1 sent below.
    entry.setProperty ("Channel", -1, nullptr);
    entry.setProperty ("Processor", "Interface", nullptr);
    entry.setProperty ("MacroIndex", -1, nullptr); // without it the entry drives the first macro
    entry.setProperty ("Attribute", "Output", nullptr);
    entry.setProperty ("Start", 1000.0, nullptr);
    entry.setProperty ("End", 1000.0, nullptr);
    entry.setProperty ("FullStart", -1000.0, nullptr);
    entry.setProperty ("FullEnd", 1000.0, nullptr);

    auto state = hostileStateStateOf (*p);
    // Does nothing if the state has no such child; the next line then creates it. Clearing it
    // first leaves the new entry as the only connection, which is why index 0 can be used below.
    state.getChildWithName ("MidiAutomation").removeAllChildren (nullptr);
    state.getOrCreateChildWithName ("MidiAutomation", nullptr).appendChild (entry, nullptr);
    hostileStateRestore (*p, state);

    ASSERT_EQ (handler.getNumActiveConnections(), 1);
    auto data = handler.getDataFromIndex (0);
    // The claimed full range of -1000 to 1000 shrinks to the control's own, and then both learned
    // ends move from 1000 to its top, 12.
    EXPECT_EQ (data.fullRange.start, -12.0);
    EXPECT_EQ (data.fullRange.end, 12.0);
    EXPECT_EQ (data.parameterRange.start, 12.0);
    EXPECT_EQ (data.parameterRange.end, 12.0);

    // With both ends of the learned range at 12, controller value 100 has nowhere else to land, so
    // the control must read exactly 12.
    EXPECT_TRUE (handler.handleControllerMessage (VezuEvent (juce::MidiMessage::controllerEvent (1, 74, 100))));
    EXPECT_EQ ((double) output->getValue(), 12.0);
    EXPECT_TRUE (hostileStateRender (*p, 8).finite);

    // An edit of the learned range stays inside the full one.
    ASSERT_TRUE (handler.setParameterRangeAtIndex (0, { -1.0e9, 1.0e9 }));
    // The data is a copy taken from the handler, so it has to be fetched again to see the edit.
    data = handler.getDataFromIndex (0);
    EXPECT_EQ (data.parameterRange.start, -12.0);
    EXPECT_EQ (data.parameterRange.end, 12.0);

    // Changes only the local copy; the handler sees it through setDataFromIndex. The start of 500
    // must come back as 12 and the full range's -500 as -12.
    data.parameterRange.start = 500.0;
    data.fullRange = { -500.0, 500.0 };
    ASSERT_TRUE (handler.setDataFromIndex (0, data));
    EXPECT_EQ (handler.getDataFromIndex (0).parameterRange.start, 12.0);
    EXPECT_EQ (handler.getDataFromIndex (0).fullRange.start, -12.0);
}

// Repeats the restore for attributes of modules, where the limits come from the module itself and
// not from an interface control. Each case runs the whole way: stored entry, restored range,
// controller message, sound, saved state.
TEST (HostileStates, MidiLearnRangesOfModuleAttributesAreLimitedToTheAttributesRange)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->prepareToPlay (48000.0, 512);
    auto& handler = *p->getMidiAutomationHandler();

    // The stored number serves as both ends of the learned range. The attribute is text, either a
    // name or a parameter number such as "0".
    struct Case
    {
        const char* module;
        const char* attribute;
        double stored;
    };

    // A gain module, a script effect whose attributes are its network's parameters, and the
    // other kinds of module the product's tree holds.
    const Case cases[] = { { "Output", "Gain", 300.0 },
                           { "Output", "Width", 1.0e6 },
                           { "Output", "Delay", -50.0 },
                           { "Preamp", "0", 300.0 },
                           { "Preamp", "0", -300.0 },
                           { "CabIr", "WetGain", 300.0 },
                           { "Dynamics1", "LimiterThreshold", 300.0 },
                           { "Dynamics1", "CompressorRatio", -5.0 },
                           { "Parametriq EQ1", "0", 300.0 },
                           { "DefaultEnvelope1", "Release", 1.0e9 },
                           { "QuillardeVospAl", "Gain", 300.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.module) + "." + c.attribute + " = " + juce::String (c.stored));
        auto* module = ProcessorHelpers::findProcessorById (&p->getRootChain(), c.module);
        ASSERT_NE (module, nullptr);
        // Every module in the table has to offer its attribute ranges through this interface; one
        // that does not ends the test here.
        auto* source = dynamic_cast<const AttributeRangeSource*> (module);
        ASSERT_NE (source, nullptr);

        juce::ValueTree entry ("Controller");
        entry.setProperty ("Controller", 74, nullptr);
        entry.setProperty ("Channel", -1, nullptr);
        entry.setProperty ("Processor", c.module, nullptr);
        entry.setProperty ("MacroIndex", -1, nullptr);
        entry.setProperty ("Attribute", c.attribute, nullptr);
        entry.setProperty ("Start", c.stored, nullptr);
        entry.setProperty ("End", c.stored, nullptr);

        auto state = hostileStateStateOf (*p);
        // Creates the child if it is absent, and the second call finds the same one. The cleared
        // list then holds just this case's entry, so the connections of earlier cases do not add
        // up.
        state.getOrCreateChildWithName ("MidiAutomation", nullptr).removeAllChildren (nullptr);
        state.getOrCreateChildWithName ("MidiAutomation", nullptr).appendChild (entry, nullptr);
        hostileStateRestore (*p, state);

        ASSERT_EQ (handler.getNumActiveConnections(), 1);
        const auto data = handler.getDataFromIndex (0);
        // The restored data holds the attribute's index, resolved from the text in the entry. The
        // same index is used below to read the module back.
        const auto limits = source->getAttributeRange (data.attribute);
        ASSERT_TRUE (limits.has_value());
        // In a range of -100 to 36, for example, a stored 300 becomes 36, while a value already
        // inside would stay as it is.
        const auto nearest = limits->clipValue (c.stored);
        EXPECT_EQ (data.parameterRange.start, nearest);
        EXPECT_EQ (data.parameterRange.end, nearest);

        // Both ends are equal after limiting, so even the highest controller value must set the
        // attribute to that one number.
        EXPECT_TRUE (handler.handleControllerMessage (VezuEvent (juce::MidiMessage::controllerEvent (1, 74, 127))));
        EXPECT_NEAR (module->getAttribute (data.attribute), nearest, 1.0e-3);

        const auto out = hostileStateRender (*p, 8);
        EXPECT_TRUE (out.finite);
        EXPECT_LT (out.peak, 100.0f);

        // The state gives back the limited range, not the stored one.
        const auto back = hostileStateStateOf (*p).getChildWithName ("MidiAutomation").getChild (0);
        // Saving must write what the handler now holds. If the raw number were kept, it would
        // return with the next saved state.
        EXPECT_EQ ((double) back["Start"], nearest);
        EXPECT_EQ ((double) back["End"], nearest);
    }

    // The gain module's own figures, so the table above does not only agree with itself.
    const auto* gain =
        dynamic_cast<const AttributeRangeSource*> (ProcessorHelpers::findProcessorById (&p->getRootChain(), "Output"));
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getAttributeRange (0), juce::Range<double> (-100.0, 36.0));
}

TEST (HostileStates, NonFiniteOutputIsSilencedAndReportedOncePerRun)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    p->prepareToPlay (48000.0, 512);
    // Discards lines logged during start-up, so that the counts below include only what this test
    // causes.
    test::drainConsole (*p);

    // A module driven past anything its control offers: infinite gain.
    auto* gain = ProcessorHelpers::findProcessorById (&p->getRootChain(), "Output");
    ASSERT_NE (gain, nullptr);
    const auto index = gain->getParameterIndexForIdentifier ("Gain");
    const auto before = gain->getAttribute (index);
    // The counter belongs to the class and not to this processor, so blocks silenced elsewhere in
    // the same process may already be in it. Only the difference counts.
    const auto silencedBefore = ModulatorSynthChain::getNumSilencedNonFiniteBlocks();

    gain->setAttribute (index, 1.0e30f, juce::dontSendNotification);
    const auto out = hostileStateRender (*p, 8);
    EXPECT_TRUE (out.finite);
    // The peak skips non-finite samples, so 0 proves silence only together with the finite check
    // above.
    EXPECT_EQ (out.peak, 0.0f);
    EXPECT_GE (ModulatorSynthChain::getNumSilencedNonFiniteBlocks() - silencedBefore, 1u);

    // Updates twice before counting, so a report repeated on the second update would give 2.
    // Draining the console also empties it, and the next call counts only new lines.
    auto reports = [&p]
    {
        p->updateHostReports();
        p->updateHostReports();
        int n = 0;

        for (const auto& line : test::drainConsole (*p))
            n += line.contains ("not finite numbers (NaN or infinity)") ? 1 : 0;

        return n;
    };

    EXPECT_EQ (reports(), 1);
    // The gain is still at its extreme here, so this render continues the same run and must add no
    // report.
    hostileStateRender (*p, 8);
    EXPECT_EQ (reports(), 0) << "the same run is not reported again";

    // Sound again, then a new run: reported again.
    gain->setAttribute (index, before, juce::dontSendNotification);
    p->prepareToPlay (48000.0, 512);
    hostileStateRender (*p, 8);
    gain->setAttribute (index, 1.0e30f, juce::dontSendNotification);
    hostileStateRender (*p, 8);
    EXPECT_EQ (reports(), 1);
}

TEST (HostileStates, AHostRestoringTheStateBeforeAHostileOneSeesEveryParameterBack)
{
    vezu::hosting::LoadedPlugin loaded;
    // Must stop the test on failure, because the next line dereferences the instance.
    ASSERT_TRUE (vezu::hosting::loadVst3 (juce::File (ORVALLIS_VST3_PATH), 48000.0, 512, loaded).wasOk());
    auto& plugin = *loaded.instance;

    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    // Normalised values in parameter order, taken before anything hostile is restored.
    std::vector<float> before;

    for (auto* parameter : plugin.getParameters())
        before.push_back (parameter->getValue());

    const auto component = vezu::hosting::componentStateOf (saved);
    // The component state is the plug-in's tree followed by the wrapper's trailer. Reading stops
    // at the end of the tree, so the trailer does no harm.
    auto chunk = juce::ValueTree::readFromData (component.getData(), component.getSize());

    for (const auto stored : { 1.0e9, -1.0e9, std::numeric_limits<double>::quiet_NaN() })
    {
        SCOPED_TRACE (stored);
        auto hostile = chunk.createCopy();

        // The loop variable is a copy that refers to the same node, so setting the property
        // changes the hostile tree. Here every control gets the bad value at once.
        for (auto control : interfaceValues (hostile))
            control.setProperty ("value", stored, nullptr);

        juce::MemoryOutputStream out;
        hostile.writeToStream (out);
        // The rewritten chunk holds only the tree, without the wrapper's trailer, so this also
        // covers a state that lacks one.
        const auto state = vezu::hosting::withComponentState (saved, out.getMemoryBlock());
        plugin.setStateInformation (state.getData(), (int) state.getSize());

        // A host expects normalised values from 0 to 1. Written as two comparisons, the check also
        // fails for NaN, since both are false for it.
        for (auto* parameter : plugin.getParameters())
            EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f) << parameter->getName (64);

        plugin.setStateInformation (saved.getData(), (int) saved.getSize());

        // Matches by index, so it relies on the restores leaving the number and order of the
        // parameters unchanged.
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_FLOAT_EQ (plugin.getParameters()[(int) i]->getValue(), before[i])
                << plugin.getParameters()[(int) i]->getName (64);
    }
}
