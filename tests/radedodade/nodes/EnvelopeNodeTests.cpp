// The envelope family as a network builds it: ahdsr and simple_ar over a signal of ones (so the
// output is the envelope), with their stages and the sends of their two outputs; their display
// objects; the voice manager, the silent killer and the faust placeholder.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NetworkError.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/envelope/EnvelopeNodes.h"
#include "radedodade/nodes/envelope/FlexAhdsr.h"
#include "runtime/events/VezuEvent.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace radedodade::envelope
{
namespace
{

using Parameters = std::vector<std::pair<const char*, double>>;
using State = vezu::AhdsrEnvelopeVoice;

// Runs the envelope nodes on signals of ones and compares the output, the voice's stage and the
// values sent to other parameters with tables of expected results. A Case lists parameters, steps
// and expectations; runCase builds the node in the mono or the poly network, sets and prepares it,
// hooks a Recorder to each output, renders the steps and compares. The fixture owns both networks,
// and voice-dependent calls are wrapped in a ScopedVoiceSetter, which decides the voice a poly
// node works on. Further tests look at display objects, voice resets and the text form of the
// flexible envelope.
template <class T> T& objectOf (NodeBase& n)
{
    // The reference cast throws if the node is no WrapperNode, but the static_cast checks nothing:
    // T has to match the network the node was built in, such as ahdsr<1> for mono and ahdsr<256>
    // for poly.
    return static_cast<wrap::data<T, data::dynamic::displaybuffer>*> (dynamic_cast<WrapperNode&> (n).getWrappedObject())
        ->node;
}

// Stands in for a connected parameter and keeps the received values in order. The callback gets
// the recorder as a bare pointer, so a recorder must live for as long as the node may still send
// to it.
struct Recorder
{
    static void record (void* o, double v) { static_cast<Recorder*> (o)->values.push_back (v); }
    std::vector<double> values;
};

vezu::VezuEvent noteOn (int number = 60)
{
    return vezu::VezuEvent (vezu::VezuEvent::Type::NoteOn, (uint8_t) number, 100, 1);
}

vezu::VezuEvent noteOff (int number = 60)
{
    return vezu::VezuEvent (vezu::VezuEvent::Type::NoteOff, (uint8_t) number, 0, 1);
}

// Controller 64 is the sustain pedal in MIDI; 127 is fully down and 0 is up.
vezu::VezuEvent pedal (bool down)
{
    return vezu::VezuEvent (vezu::VezuEvent::Type::Controller, 64, down ? 127 : 0, 1);
}

/** An event, or (event empty) that many samples of ones in blocks of the case's size. */
struct Step
{
    std::vector<vezu::VezuEvent> events;
    // 0 makes the step deliver its events and render nothing, so those events take effect at the
    // first sample of the next step.
    int numSamples = 0;
};

Step events (std::vector<vezu::VezuEvent> e)
{
    return { std::move (e), 0 };
}

Step samples (int n)
{
    return { {}, n };
}

/** The value at a sample of the rendered signal, within a tolerance. */
struct At
{
    // Counted from the first rendered sample across all steps, not from the start of a step. After
    // steps of 44100 and 4410 samples the last index is 44100 + 4409.
    int sample;
    float value;
    // 0 asks for the exact value, which suits plateaus such as hold, sustain and idle.
    float tolerance;
};

// The tables fill this by position, so a new field belongs at the end with a default, as
// numChannels has; elsewhere it would shift the entries of the existing rows.
struct Case
{
    const char* what;
    const char* path;
    // Picks the network and also the template argument for runCase; the two must agree or objectOf
    // casts to the wrong type.
    bool poly;
    Parameters parameters;
    std::vector<Step> steps;
    int blockSize; // 1: frame by frame
    std::vector<At> values;
    int stage;                 // ahdsr: the rendered voice's stage at the end; -1 not checked
    // Compared as a whole list, so a gate sent twice fails as much as a missing one.
    std::vector<double> gates; // what output 1 received, in order
    double lastValue;          // what output 0 received last
    int numChannels = 2;
};

class EnvelopeNodeTest : public ::testing::Test
{
protected:
    NodeBase::Ptr build (bool poly, const juce::String& path)
    {
        auto& n = networkOf (poly);
        // The counter gives each node its own id, since one test can build many nodes in the same
        // network.
        auto tree = testing::makeNodeTree ("n" + juce::String (++counter), path);
        // The tree joins the network before the node is built from it.
        n.getValueTree().appendChild (tree, nullptr);
        return n.buildNodeFromTree (true, tree, true);
    }

    DspNetwork& networkOf (bool poly) { return poly ? polyNetwork : monoNetwork; }

    // Applies the list in order, so the last of several entries with one name wins; with() relies
    // on that. An unknown name fails the test but the remaining parameters are still set.
    static void setParameters (NodeBase& node, const Parameters& parameters)
    {
        for (auto& [name, value] : parameters)
        {
            if (auto* p = node.getParameterFromName (name))
                p->setValueProperty (value);
            else
                ADD_FAILURE() << "no parameter " << name;
        }
    }

    // Swaps the targets of output 0 (value) and output 1 (gate) for the recorders. It returns void
    // because the ASSERT macros need that. A failed assert leaves only this function, not its
    // caller.
    template <class T> static void attach (NodeBase& node, Recorder& value, Recorder& gate)
    {
        auto& outputs = objectOf<T> (node).getOutputs();
        ASSERT_EQ (outputs.getNumOutputs(), 2);
        outputs.getOutput (0)->setParameter (nullptr, new parameter::dynamic_base (&value, Recorder::record));
        outputs.getOutput (1)->setParameter (nullptr, new parameter::dynamic_base (&gate, Recorder::record));
        value.values.clear(); // a new target hears the stored value at once
        gate.values.clear();
    }

    /** Renders the case on voice 3 (the mono network ignores it); the signal of channel 0, and
        channel 2 (which must stay untouched) in extra. */
    std::vector<float> render (NodeBase& node, const Case& c, std::vector<float>* extra = nullptr)
    {
        auto& n = networkOf (c.poly);
        std::vector<float> out;

        for (const auto& s : c.steps)
        {
            // Covers the events as well as the audio of the step: in the poly network a note
            // reaches the voice set here, and the blocks must then render that same voice.
            const PolyHandler::ScopedVoiceSetter voice (*n.getPolyHandler(), 3);

            // Each event is copied, so the table's own steps stay unchanged.
            for (auto e : s.events)
                node.handleVezuEvent (e);

            for (int done = 0; done < s.numSamples;)
            {
                // The last block may be shorter: 44100 samples in blocks of 64 are 689 full blocks
                // and one of 4.
                const int num = juce::jmin (c.blockSize, s.numSamples - done);
                // Filled with ones anew for each block, because the node multiplies in place;
                // leftovers of the block before would multiply the envelope twice.
                std::vector<std::vector<float>> audio ((size_t) c.numChannels, std::vector<float> ((size_t) num, 1.0f));

                if (c.blockSize == 1)
                {
                    float frame[2] = { 1.0f, 1.0f };
                    // Frame mode handles at most two channels, and a mono case shows the node just
                    // the first entry of the array.
                    FrameView f{ frame, juce::jmin (2, c.numChannels) };
                    node.processFrame (f);
                    audio[0][0] = frame[0];
                }
                else
                {
                    std::vector<float*> pointers;

                    for (auto& ch : audio)
                        pointers.push_back (ch.data());

                    ProcessDataDyn d{ pointers.data(), nullptr, num, 0, c.numChannels };
                    node.process (d);

                    if (c.numChannels > 1)
                    {
                        EXPECT_EQ (audio[0], audio[1]) << "both channels get the same envelope";
                    }
                }

                // Channel 0 is enough here, as block mode has just compared it with channel 1.
                out.insert (out.end(), audio[0].begin(), audio[0].end());

                if (extra != nullptr && c.numChannels > 2)
                    extra->insert (extra->end(), audio[2].begin(), audio[2].end());

                done += num;
            }
        }

        return out;
    }

    // The order matters: parameters come before prepare, and the recorders are attached last, so
    // whatever setting up sends is not counted among the case's values.
    template <class T> void runCase (const Case& c)
    {
        SCOPED_TRACE (c.what);
        auto node = build (c.poly, c.path);
        ASSERT_NE (node, nullptr);
        auto& n = networkOf (c.poly);
        setParameters (*node, c.parameters);
        node->prepare ({ 44100.0, 64, c.numChannels, n.getPolyHandler() });
        EXPECT_EQ (n.getErrorHandler().getErrorForNode (node.get()).code, 0);

        Recorder value, gate;
        attach<T> (*node, value, gate);

        std::vector<float> third;
        const auto out = render (*node, c, &third);

        for (const auto& a : c.values)
        {
            // Guards the index below: a row asking for a sample beyond its rendered length ends
            // the case instead of reading past the vector.
            ASSERT_LT (a.sample, (int) out.size());
            EXPECT_NEAR (out[(size_t) a.sample], a.value, a.tolerance) << "sample " << a.sample;
        }

        for (auto x : third)
            ASSERT_EQ (x, 1.0f) << "a third channel is left alone";

        // Decided at compile time, so getCurrentVoice and its state are looked up for the ahdsr
        // types alone. The simple_ar rows carry -1 in this field.
        if constexpr (std::is_same_v<T, ahdsr<1>> || std::is_same_v<T, ahdsr<256>>)
        {
            if (c.stage >= 0)
            {
                // The setters used in render are gone by now, so voice 3 has to be chosen again
                // for getCurrentVoice to return the voice that was rendered.
                const PolyHandler::ScopedVoiceSetter voice (*n.getPolyHandler(), 3);
                EXPECT_EQ (objectOf<T> (*node).getCurrentVoice().state, c.stage);
            }
        }

        EXPECT_EQ (gate.values, c.gates);
        // An assert rather than an expect, because back() on an empty vector is undefined.
        ASSERT_FALSE (value.values.empty());
        EXPECT_NEAR (value.values.back(), c.lastValue, 1.0e-3);
    }

    // Members are built in this order and destroyed in reverse, so the registry is there before
    // the networks and outlives them.
    NodePropertyRegistry::Holder registry;
    DspNetwork monoNetwork{ juce::ValueTree (PropertyIds::Network) };
    // The last argument switches polyphony on; the mono network leaves it off, and its handler
    // reports itself as not enabled.
    DspNetwork polyNetwork{ juce::ValueTree (PropertyIds::Network), nullptr, true };
    int counter = 0;
};

// At 44.1 kHz: 10 ms are 441 samples, 20 ms 882.
const Parameters classic{ { "Attack", 10.0 }, { "Hold", 20.0 },    { "Decay", 300.0 },
                          { "Sustain", 0.5 }, { "Release", 20.0 }, { "AttackCurve", 0.5 } };

// Appends instead of replacing. With classic and a Sustain of 0.0 the list holds Sustain twice;
// setParameters applies 0.5 first and 0.0 after it, and the later one stays.
Parameters with (Parameters p, std::vector<std::pair<const char*, double>> more)
{
    p.insert (p.end(), more.begin(), more.end());
    return p;
}

TEST_F (EnvelopeNodeTest, TheAhdsrRunsItsStagesAndSendsValueAndGate)
{
    // With the classic times the attack covers samples 0 to 440 and the hold of 882 samples ends
    // at 441 + 882 = 1323, after which the decay starts. That is why 441 + 100 and 441 + 880 must
    // be exactly 1. With an attack of 0 the hold starts at sample 0: 881 is its last full sample
    // and 882 the first that has dropped. The final value is what output 0 received for the last
    // block, so it lies near the last rendered sample.
    const std::vector<Case> cases{
        { "attack, hold, decay to sustain, release to idle",
          "envelope.ahdsr",
          false,
          classic,
          { events ({ noteOn() }), samples (44100), events ({ noteOff() }), samples (4410) },
          64,
          { { 200, 0.4f, 0.15f },
            { 436, 1.0f, 0.02f },
            { 441 + 100, 1.0f, 0.0f },
            { 441 + 880, 1.0f, 0.0f },
            { 441 + 882 + 2000, 0.6f, 0.1f },
            { 44099, 0.5f, 0.001f },
            { 44100 + 4409, 0.0f, 0.0f } },
          State::IDLE,
          { 1.0, 0.0 },
          0.0 },
        { "sustain 0 ends the voice at the end of the decay, without a note-off",
          "envelope.ahdsr",
          false,
          with (classic, { { "Sustain", 0.0 } }),
          { events ({ noteOn() }), samples (44100) },
          64,
          { { 441 + 100, 1.0f, 0.0f }, { 44099, 0.0f, 0.0f } },
          State::IDLE,
          { 1.0, 0.0 },
          0.0 },
        { "a sustain above the attack level ends the attack there and skips hold and decay",
          "envelope.ahdsr",
          false,
          with (classic, { { "AttackLevel", 0.5 }, { "Sustain", 0.8 } }),
          { events ({ noteOn() }), samples (2000) },
          64,
          { { 1999, 0.8f, 0.0f } },
          State::SUSTAIN,
          { 1.0 },
          0.8 },
        { "an attack of 0 is the attack level at the first sample; the 882 hold samples follow it",
          "envelope.ahdsr",
          false,
          with (classic, { { "Attack", 0.0 }, { "AttackLevel", 0.75 } }),
          { events ({ noteOn() }), samples (896) },
          64,
          { { 0, 0.75f, 0.0f }, { 881, 0.75f, 0.0f }, { 882, 0.7497f, 0.0001f } },
          State::DECAY,
          { 1.0 },
          0.7458 },
        { "an attack of 0 under the sustain goes to the sustain at once, without hold or decay",
          "envelope.ahdsr",
          false,
          with (classic, { { "Attack", 0.0 }, { "AttackLevel", 0.5 }, { "Sustain", 0.8 } }),
          { events ({ noteOn() }), samples (128) },
          64,
          { { 0, 0.8f, 0.0f }, { 127, 0.8f, 0.0f } },
          State::SUSTAIN,
          { 1.0 },
          0.8 },
        { "levels above 1 are used as given",
          "envelope.ahdsr",
          false,
          with (classic, { { "Sustain", 1.5 } }),
          { events ({ noteOn() }), samples (44100) },
          64,
          { { 44099, 1.5f, 0.0f } },
          State::SUSTAIN,
          { 1.0 },
          1.5 },
        { "an attack under 1 ms reaches a sustain above 1 in its first sample",
          "envelope.ahdsr",
          false,
          with (classic, { { "Attack", 0.5 }, { "Sustain", 1.5 } }),
          { events ({ noteOn() }), samples (128) },
          64,
          { { 0, 1.5f, 0.0f }, { 127, 1.5f, 0.0f } },
          State::SUSTAIN,
          { 1.0 },
          1.5 },
        { "a hold of 40 s counts the limited 30 s",
          "envelope.ahdsr",
          false,
          with (classic, { { "Attack", 0.0 }, { "Hold", 40000.0 } }),
          { events ({ noteOn() }), samples (30 * 44100 + 4410) },
          4096,
          { { 30 * 44100 - 10, 1.0f, 0.0f }, { 30 * 44100 + 4409, 0.502f, 0.002f } },
          State::DECAY,
          { 1.0 },
          0.502 },
        { "attack curves around a base of 1 still complete the attack",
          "envelope.ahdsr",
          false,
          with (classic, { { "AttackCurve", 0.505 } }),
          { events ({ noteOn() }), samples (1000) },
          64,
          { { 220, 0.5f, 0.05f }, { 441 + 100, 1.0f, 0.0f } },
          State::HOLD,
          { 1.0 },
          1.0 },
        { "the mirrored curve below the middle too",
          "envelope.ahdsr",
          false,
          with (classic, { { "AttackCurve", 0.495 } }),
          { events ({ noteOn() }), samples (1000) },
          64,
          { { 441 + 100, 1.0f, 0.0f } },
          State::HOLD,
          { 1.0 },
          1.0 },
        { "mono without retrigger: one of two notes released keeps the gate open",
          "envelope.ahdsr",
          false,
          classic,
          { events ({ noteOn (60) }), samples (2000), events ({ noteOn (62), noteOff (60) }), samples (2000) },
          64,
          { { 3999, 0.519f, 0.002f } },
          State::DECAY,
          { 1.0 },
          0.519 },
        { "mono with retrigger: the second note restarts the attack from the current value",
          "envelope.ahdsr",
          false,
          with (classic, { { "Retrigger", 1.0 } }),
          { events ({ noteOn (60) }), samples (2000), events ({ noteOn (62) }), samples (2) },
          64,
          { { 1999, 0.719f, 0.002f }, { 2001, 0.724f, 0.002f } },
          State::ATTACK,
          { 1.0 },
          0.724 },
        { "mono with the pedal down: the note-off waits for the pedal",
          "envelope.ahdsr",
          false,
          classic,
          { events ({ noteOn(), pedal (true), noteOff() }), samples (2000), events ({ pedal (false) }),
            samples (4410) },
          64,
          { { 1999, 0.719f, 0.002f }, { 6409, 0.0f, 0.0f } },
          State::IDLE,
          { 1.0, 0.0 },
          0.0 },
        { "a note-on while releasing restarts the attack from the current value",
          "envelope.ahdsr",
          false,
          classic,
          { events ({ noteOn() }), samples (2000), events ({ noteOff() }), samples (20), events ({ noteOn() }),
            samples (2) },
          64,
          { { 2019, 0.5f, 0.05f }, { 2021, 0.5f, 0.05f } },
          State::ATTACK,
          { 1.0 },
          0.503 },
        { "frames: one tick a frame, the same stages",
          "envelope.ahdsr",
          false,
          classic,
          { events ({ noteOn() }), samples (1400) },
          1,
          { { 441 + 100, 1.0f, 0.0f }, { 1399, 0.955f, 0.002f } },
          State::DECAY,
          { 1.0 },
          0.955 },
        { "poly: the voice being rendered, one channel",
          "envelope.ahdsr",
          true,
          classic,
          { events ({ noteOn() }), samples (44100), events ({ noteOff() }), samples (4410) },
          128,
          { { 441 + 100, 1.0f, 0.0f }, { 44099, 0.5f, 0.001f }, { 48509, 0.0f, 0.0f } },
          State::IDLE,
          { 1.0, 0.0 },
          0.0,
          1 },
        { "more than two channels: the third is left alone",
          "envelope.ahdsr",
          true,
          classic,
          { events ({ noteOn() }), samples (600) },
          64,
          { { 441 + 100, 1.0f, 0.0f } },
          State::HOLD,
          { 1.0 },
          1.0,
          3 },
    };

    // poly chooses the template argument at run time, so both forms are compiled and each row uses
    // the one that fits its network.
    for (const auto& c : cases)
    {
        if (c.poly)
            runCase<ahdsr<256>> (c);
        else
            runCase<ahdsr<1>> (c);
    }
}

TEST_F (EnvelopeNodeTest, TheSimpleArFollowsItsGateByItsCurve)
{
    // A curve of 0.5 makes both ramps straight, so the expected values can be worked out by hand.
    const Parameters linear{ { "Attack", 10.0 }, { "Release", 10.0 }, { "AttackCurve", 0.5 } };

    // 10 ms are 441 samples, so sample 219, the 220th, is at 220 / 441 or about 0.499 and sample
    // 440 is at 1. The release falls by 0.9 within the same 441 samples: 0.1 is left at 1000 +
    // 440, and 0 comes after 441 / 0.9 = 490 samples, just before 1000 + 491.
    const std::vector<Case> cases{
        { "curve 0.5: a linear attack of exactly the attack time, release to 0 after 1/0.9 of it",
          "envelope.simple_ar",
          false,
          linear,
          { events ({ noteOn() }), samples (1000), events ({ noteOff() }), samples (1000) },
          64,
          { { 219, 220.0f / 441.0f, 1.0e-3f },
            { 440, 1.0f, 0.0f },
            { 1000 + 440, 0.1f, 2.0e-3f },
            { 1000 + 491, 0.0f, 0.0f } },
          -1,
          { 1.0, 0.0 },
          0.0 },
        { "curve 0: a one-pole follower at 99 % after the attack time",
          "envelope.simple_ar",
          false,
          { { "Attack", 10.0 }, { "Release", 10.0 }, { "AttackCurve", 0.0 } },
          { events ({ noteOn() }), samples (441) },
          64,
          { { 440, 0.99f, 1.0e-3f } },
          -1,
          { 1.0 },
          0.99 },
        { "mono: two overlapping notes open the gate once, the second release closes it",
          "envelope.simple_ar",
          false,
          linear,
          { events ({ noteOn (60) }), samples (500), events ({ noteOn (62), noteOff (60) }), samples (500),
            events ({ noteOff (62) }), samples (600) },
          64,
          { { 999, 1.0f, 0.0f }, { 1599, 0.0f, 0.0f } },
          -1,
          { 1.0, 0.0 },
          0.0 },
        { "poly frames on one channel",
          "envelope.simple_ar",
          true,
          linear,
          { events ({ noteOn() }), samples (500) },
          1,
          { { 440, 1.0f, 0.0f } },
          -1,
          { 1.0 },
          1.0,
          1 },
    };

    for (const auto& c : cases)
    {
        if (c.poly)
            runCase<simple_ar<256>> (c);
        else
            runCase<simple_ar<1>> (c);
    }
}

TEST_F (EnvelopeNodeTest, TheSimpleArShowsTheGateValueItIsGivenForBothVoiceCounts)
{
    // The pointer argument is null and never read; it carries the node type, from which T is
    // taken. T has to match poly, as the wrapped object is cast without a check.
    const auto positions = [this] (bool poly, auto* type)
    {
        using T = std::remove_pointer_t<decltype (type)>;
        auto node = build (poly, "envelope.simple_ar");
        auto* wrapped = dynamic_cast<WrapperNode&> (*node).getWrappedObject();
        auto* display = static_cast<wrap::data<T, data::dynamic::displaybuffer>*> (wrapped)->slot.getOwnObject();
        std::vector<float> shown;

        // A plain test with ADD_FAILURE, because the ASSERT macros cannot be used in a lambda that
        // returns a value.
        if (display == nullptr)
        {
            ADD_FAILURE() << "no display buffer";
            return shown;
        }

        // Stays in force for the rest of the lambda, so in the poly network the Gate parameter and
        // both notes act on the same voice.
        const PolyHandler::ScopedVoiceSetter voice (*networkOf (poly).getPolyHandler(), 3);
        const auto last = [display] { return display->getUpdater().getLastDisplayPosition(); };

        // A gate of 0.7 tells the given value apart from a plain open or closed flag, which would
        // show as 1 or 0. The two notes after it then give exactly 0 and 1.
        node->getParameterFromName ("Gate")->setValueProperty (0.7);
        shown.push_back (last());
        auto off = noteOff();
        node->handleVezuEvent (off);
        shown.push_back (last());
        auto on = noteOn();
        node->handleVezuEvent (on);
        shown.push_back (last());
        return shown;
    };

    EXPECT_EQ (positions (false, (simple_ar<1>*) nullptr), (std::vector<float>{ 0.7f, 0.0f, 1.0f }));
    EXPECT_EQ (positions (true, (simple_ar<256>*) nullptr), (std::vector<float>{ 0.7f, 0.0f, 1.0f }));
}

TEST_F (EnvelopeNodeTest, TheAhdsrShowsHowLongItsStageRanBeforeEachBlock)
{
    auto node = build (false, "envelope.ahdsr");
    // A long attack of 4410 samples: the five blocks add up to 121 samples, so the envelope stays
    // in its first stage throughout.
    setParameters (*node, { { "Attack", 100.0 } });
    // Blocks of a thirtieth of a second: the display moves after every call.
    node->prepare ({ 44100.0, 1470, 1, monoNetwork.getPolyHandler() });
    auto* wrapped = dynamic_cast<WrapperNode&> (*node).getWrappedObject();
    auto* display = static_cast<wrap::data<ahdsr<1>, data::dynamic::displaybuffer>*> (wrapped)->slot.getOwnObject();
    ASSERT_NE (display, nullptr);

    auto on = noteOn();
    node->handleVezuEvent (on);

    struct Block
    {
        int numSamples;
        // The sum of the block lengths before this one: 64, then 64 + 16 = 80, then 81 after the
        // single sample, then 113.
        int samplesShown; // of the attack, before the block
    };

    // Blocks of changing length tell the samples before a block from those up to its end.
    const Block blocks[] = { { 64, 0 }, { 16, 64 }, { 1, 80 }, { 32, 81 }, { 8, 113 } };

    for (const auto& b : blocks)
    {
        SCOPED_TRACE (b.samplesShown);
        std::vector<float> x ((size_t) b.numSamples, 1.0f);
        float* p[1] = { x.data() };
        ProcessDataDyn d{ p, nullptr, b.numSamples, 0, 1 };
        node->process (d);

        // The position is the elapsed share of the 100 ms attack. Before the second block 64
        // samples have run, which is 1.451 ms and so a position of 0.01451.
        const float ms = (float) ((double) b.samplesShown * 1000.0 / 44100.0);
        EXPECT_FLOAT_EQ (display->getUpdater().getLastDisplayPosition(), ms / 100.0f);
    }
}

TEST_F (EnvelopeNodeTest, OutputsAndVoicesFollowTheirRules)
{
    // A starting voice sends its value, then the gate, then 0 on output 0.
    auto node = build (false, "envelope.ahdsr");
    setParameters (*node, classic);
    node->prepare ({ 44100.0, 64, 1, monoNetwork.getPolyHandler() });
    Recorder value, gate;
    attach<ahdsr<1>> (*node, value, gate);

    auto e = noteOn();
    node->handleVezuEvent (e);
    std::vector<float> x (64, 1.0f);
    float* p[1] = { x.data() };
    ProcessDataDyn d{ p, nullptr, 64, 0, 1 };
    node->process (d);
    // One block gave two values on output 0: the envelope at the block's last sample, then the
    // closing 0. Later blocks of a running voice send no such 0, as the last values of the stage
    // table show.
    ASSERT_EQ (value.values.size(), 2u);
    EXPECT_NEAR (value.values[0], x[63], 1.0e-6);
    EXPECT_EQ (value.values[1], 0.0);
    EXPECT_EQ (gate.values, std::vector<double>{ 1.0 });

    // A block without channels (or samples) changes nothing and sends nothing.
    auto& voice = objectOf<ahdsr<1>> (*node).getCurrentVoice();
    const auto before = voice.value;
    // Claims 64 samples but has no channels, so the envelope must not advance by those samples.
    // The next block is the opposite case, a channel with no samples.
    ProcessDataDyn empty{ nullptr, nullptr, 64, 0, 0 };
    node->process (empty);
    ProcessDataDyn noSamples{ p, nullptr, 0, 0, 1 };
    node->process (noSamples);
    EXPECT_EQ (voice.value, before);
    EXPECT_EQ (value.values.size(), 2u);

    // The gate closes with the call after the one whose last sample ended the release: the
    // flag is the one of that sample's start. Frame by frame that is the next frame.
    auto off = noteOff();
    node->handleVezuEvent (off);
    int frames = 0;
    // The limit of one second keeps a voice that never ends from hanging the test; the assert
    // after the loop then reports it.
    for (; frames < 44100 && voice.state != vezu::AhdsrEnvelopeVoice::IDLE; ++frames)
    {
        float sample[1] = { 1.0f };
        FrameView f{ sample, 1 };
        node->processFrame (f);
    }
    ASSERT_EQ (voice.state, vezu::AhdsrEnvelopeVoice::IDLE);
    EXPECT_EQ (gate.values, std::vector<double>{ 1.0 }) << "the frame that ended the release, after " << frames;
    {
        float sample[1] = { 1.0f };
        FrameView f{ sample, 1 };
        node->processFrame (f);
    }
    EXPECT_EQ (gate.values, (std::vector<double>{ 1.0, 0.0 })) << "the next one";

    // The reset of the mono form sends the gate and then the value as 0.
    gate.values.clear();
    e = noteOn();
    node->handleVezuEvent (e);
    // d still points at x, which holds the first block's output and not ones. That does no harm,
    // since this part looks only at what is sent and at the stage.
    node->process (d);
    node->reset();
    // The 1 comes from the block, the 0 from the reset, with no further block needed. The
    // polyphonic form behaves differently and waits for the voice's next block.
    EXPECT_EQ (gate.values, (std::vector<double>{ 1.0, 0.0 }));
    EXPECT_EQ (value.values.back(), 0.0);
    EXPECT_EQ (voice.state, State::IDLE);

    // In a poly network a note reaches the voice being rendered only.
    auto poly = build (true, "envelope.ahdsr");
    poly->prepare ({ 44100.0, 64, 1, polyNetwork.getPolyHandler() });
    {
        // The note arrives while voice 7 is set, so voice 7 enters its attack and its neighbour 6
        // must stay idle.
        const PolyHandler::ScopedVoiceSetter v (*polyNetwork.getPolyHandler(), 7);
        auto on = noteOn();
        poly->handleVezuEvent (on);
    }
    auto& env = objectOf<ahdsr<256>> (*poly);
    EXPECT_EQ (env.getVoice (7).state, State::ATTACK);
    EXPECT_EQ (env.getVoice (6).state, State::IDLE);

    // Both forms list their two outputs and the traits of an event-driven poly node.
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("ahdsr", PropertyIds::IsProcessingVezuEvent));
    EXPECT_TRUE (NodePropertyRegistry::nodeHasProperty ("ahdsr", PropertyIds::IsPolyphonic));
    EXPECT_EQ (node->getNodeDescription(), "The AHDSR envelope from VEZU");
    EXPECT_TRUE (poly->isPolyphonic());
}

TEST_F (EnvelopeNodeTest, AnAhdsrSendsTheEndOfAVoiceInTheCallAfterItsLastActiveSample)
{
    // Frame by frame: the frame whose release reaches silence still counts as active (its
    // value goes out), the gate of 0 follows with the next frame.
    auto node = build (false, "envelope.ahdsr");
    // With attack, hold and decay at 0 the voice is at its sustain of 1 from the start, and the
    // release of 1 ms is short enough to step through frame by frame.
    setParameters (*node,
                   { { "Attack", 0.0 }, { "Hold", 0.0 }, { "Decay", 0.0 }, { "Sustain", 1.0 }, { "Release", 1.0 } });
    node->prepare ({ 44100.0, 1, 1, monoNetwork.getPolyHandler() });
    Recorder value, gate;
    attach<ahdsr<1>> (*node, value, gate);
    auto& voice = objectOf<ahdsr<1>> (*node).getCurrentVoice();

    auto frame = [&]
    {
        float f[1] = { 1.0f };
        FrameView d{ f, 1 };
        node->processFrame (d);
    };

    auto on = noteOn();
    node->handleVezuEvent (on);
    frame();
    ASSERT_EQ (gate.values, std::vector<double>{ 1.0 });

    auto off = noteOff();
    node->handleVezuEvent (off);

    int frames = 0;
    // A release of 1 ms is about 44 samples, so 1000 frames leave ample room; a voice stuck in its
    // release fails the assert below.
    while (voice.state != State::IDLE && frames < 1000)
    {
        frame();
        ++frames;
    }

    ASSERT_EQ (voice.state, State::IDLE);
    EXPECT_EQ (gate.values, std::vector<double>{ 1.0 }) << "the last release frame was still active";
    frame();
    EXPECT_EQ (gate.values, (std::vector<double>{ 1.0, 0.0 }));
    EXPECT_EQ (value.values.back(), 0.0);

    // A reset of a sounding polyphonic voice: the next block of that voice sends its end.
    auto poly = build (true, "envelope.ahdsr");
    setParameters (*poly, classic);
    poly->prepare ({ 44100.0, 64, 1, polyNetwork.getPolyHandler() });
    Recorder polyValue, polyGate;
    attach<ahdsr<256>> (*poly, polyValue, polyGate);

    std::vector<float> x (64, 1.0f);
    float* p[1] = { x.data() };
    // Sets the voice and refills the ones on each call, so what remains in x afterwards is the
    // envelope of voice 3 for that block alone.
    auto block = [&]
    {
        const PolyHandler::ScopedVoiceSetter v (*polyNetwork.getPolyHandler(), 3);
        std::fill (x.begin(), x.end(), 1.0f);
        ProcessDataDyn d{ p, nullptr, 64, 0, 1 };
        poly->process (d);
    };

    {
        // The braces end this voice setter before block() installs its own.
        const PolyHandler::ScopedVoiceSetter v (*polyNetwork.getPolyHandler(), 3);
        auto polyOn = noteOn();
        poly->handleVezuEvent (polyOn);
    }

    block();
    ASSERT_EQ (polyGate.values, std::vector<double>{ 1.0 });
    // Called with no voice set. Voice 3 ends silently here, and the recorders learn of it when
    // block() renders that voice again.
    poly->reset();
    EXPECT_EQ (polyGate.values, std::vector<double>{ 1.0 }) << "the polyphonic reset sends nothing itself";
    block();
    EXPECT_EQ (polyGate.values, (std::vector<double>{ 1.0, 0.0 }));
    EXPECT_EQ (polyValue.values.back(), 0.0);
    EXPECT_EQ (x[0], 0.0f) << "the reset voice passes no signal";
}

TEST_F (EnvelopeNodeTest, TheStateMachinesKeepTheirLimits)
{
    // The settings and the voice are used directly here, without a node or a network, so their own
    // limits can be seen.
    vezu::AhdsrEnvelopeSettings s;

    struct CurveCase
    {
        float curve;
        float base;
    };

    // The base rises steeply with the curve: 0.01 at 0, 1.2 in the middle and 100 at 1. It crosses
    // 1 just beside the middle, the region that the attack curves 0.495 and 0.505 probe in the
    // stage table.
    for (auto c : { CurveCase{ 0.0f, 0.01f }, CurveCase{ 0.5f, 1.2f }, CurveCase{ 1.0f, 100.0f } })
    {
        s.setAttackCurve (c.curve);
        EXPECT_NEAR (s.attackBase, c.base, 1.0e-5f) << c.curve;
    }

    s.setDecayCurve (1.0f);
    EXPECT_FLOAT_EQ (s.targetRatio, 1.0e-4f);
    s.setDecayCurve (0.0f);
    EXPECT_FLOAT_EQ (s.targetRatio, 1.0e-7f);

    s.setHold (40000.0f);
    EXPECT_EQ (s.hold, 30000.0f);
    // The sample count follows the limited time, not the 40 s asked for: 30 * 44100 = 1323000.
    EXPECT_FLOAT_EQ (s.holdSamples, 30.0f * 44100.0f);

    s.setDecay (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (s.decay, 1.0f) << "a NaN is taken as 0, limited to 1 ms";

    // Every curve value reaches the attack level within about the attack time.
    for (float curve = 0.0f; curve <= 1.0f; curve += 0.0025f)
    {
        s.setAttackCurve (curve);
        // A fresh voice for each curve, so no value or stage is carried over from the curve
        // before.
        vezu::AhdsrEnvelopeVoice v;
        v.owner = &s;
        v.attackTime = 10.0f;
        // Comes after owner and attackTime are set, because the attack is worked out from them.
        v.recalculateAttack();
        v.state = vezu::AhdsrEnvelopeVoice::ATTACK;
        int n = 0;

        while (v.state == vezu::AhdsrEnvelopeVoice::ATTACK && n < 2000)
        {
            v.tick();
            ++n;
        }

        // 10 ms at 44.1 kHz are 441 ticks. Three ticks of play are allowed, and an attack that
        // never completes stops at 2000 and fails here.
        EXPECT_NEAR (n, 441, 3) << "curve " << curve;
    }
}

TEST_F (EnvelopeNodeTest, DisplayObjectsDrawTheEnvelopes)
{
    using SimpleObject = pimpl::simple_ar_base::PropertyObject;
    using AhdsrObject = pimpl::ahdsr_base::AhdsrRingBufferProperties;

    // Simple AR, 10 ms and 10 ms at 512 / 0.12 Hz: a linear attack of 42.7 samples, one sample at
    // the top, the release.
    std::vector<float> curve (1024);
    // The drawing rate is 512 / 0.12 = 4266.7 Hz, so each sample climbs by 0.12 / 5.12 = 0.0234.
    // Index 41 holds 42 steps, about 0.984; index 42 would be at 1.008 and is limited to 1; index
    // 43 is the one sample at the top, and the release shows from 44.
    SimpleObject::render (10.0, 10.0, 0.5, curve.data(), 1024);
    EXPECT_NEAR (curve[0], 0.12f / 5.12f, 1.0e-4f);
    EXPECT_LT (curve[41], 1.0f);
    EXPECT_EQ (curve[42], 1.0f);
    EXPECT_EQ (curve[43], 1.0f);
    EXPECT_LT (curve[44], 1.0f);
    EXPECT_EQ (curve[1023], 0.0f);

    // Without an attack the first sample is already at 1, followed by the one sample at the top,
    // so the release begins at index 2.
    SimpleObject::render (0.0, 10.0, 0.0, curve.data(), 1024);
    EXPECT_EQ (curve[0], 1.0f);
    EXPECT_EQ (curve[1], 1.0f);
    EXPECT_LT (curve[2], 1.0f);

    // Both objects accept a null envelope; their class index and the static drawing functions need
    // none.
    SimpleObject simple (nullptr);
    AhdsrObject outline (nullptr);

    EXPECT_EQ (simple.getClassIndex(), 2001);
    EXPECT_EQ (outline.getClassIndex(), 2002);

    // The AHDSR outline in 206 x 106 (W 200, H 100): points of the path in order.
    auto points = [] (const juce::Path& p)
    {
        std::vector<juce::Point<float>> v;
        juce::Path::Iterator it (p);

        // A curve ends at its second point, as the first is the control point that shapes it.
        while (it.next())
            v.push_back ({ it.x2 != 0.0f || it.elementType == juce::Path::Iterator::quadraticTo ? it.x2 : it.x1,
                           it.elementType == juce::Path::Iterator::quadraticTo ? it.y2 : it.y1 });

        return v;
    };

    // attack 0, hold 0: the attack ends at x 3 and the hold has no length.
    const float flat[9] = { 0.0f, 0.0f, 0.0f, 300.0f, -6.0f, 20.0f, 0.5f, 0.0f, 0.0f };
    auto a = points (AhdsrObject::createOutline (flat, 206.0f, 106.0f));
    ASSERT_EQ (a.size(), 7u);
    EXPECT_EQ (a[1], juce::Point<float> (3.0f, 103.0f)) << "from the bottom left";
    EXPECT_EQ (a[2], juce::Point<float> (3.0f, 3.0f)) << "the peak at 0 dB on the top";
    EXPECT_EQ (a[3], a[2]);

    // A decay so long that it would pass 80 % ends there; an attack level below the sustain
    // draws the peak at the sustain.
    const float slow[9] = { 10.0f, -40.0f, 20.0f, 20000.0f, -6.0f, 20.0f, 0.5f, 0.0f, 0.0f };
    auto b = points (AhdsrObject::createOutline (slow, 206.0f, 106.0f));
    ASSERT_EQ (b.size(), 7u);
    // The height of the -6 dB sustain: 0.06 to the power of 0.4 is about 0.325, which gives 32.5
    // and, with the margin, y = 35.5. The peak must lie there too, as its own -40 dB would be
    // lower.
    const float ys = std::pow (6.0f / 100.0f, 0.4f) * 100.0f + 3.0f;
    EXPECT_NEAR (b[2].y, ys, 1.0e-3f);
    // 80 % of the width of 200 is 160.
    EXPECT_NEAR (b[4].x, 160.0f, 1.0e-3f);
    EXPECT_EQ (b[4], b[5]) << "no sustain line left";

    // The node's display copy: levels in dB, read by the object into its nine samples.
    auto node = build (false, "envelope.ahdsr");
    setParameters (*node, { { "Sustain", 0.5 }, { "AttackLevel", 0.0 }, { "Hold", 42.0 } });
    auto& env = objectOf<ahdsr<1>> (*node);
    AhdsrObject bound (&env);
    juce::AudioSampleBuffer read (1, 9);
    read.clear();
    bound.transformReadBuffer (read);
    // A sustain of 0.5 is 20 * log10 (0.5) = -6.0206 dB. An attack level of 0 has no finite value
    // in decibels and is held at -100, while the hold passes through in milliseconds.
    EXPECT_NEAR (read.getSample (0, 4), -6.0206f, 1.0e-3f);
    EXPECT_EQ (read.getSample (0, 1), -100.0f);
    EXPECT_EQ (read.getSample (0, 2), 42.0f);

    // As a network builds them: each envelope's own display buffer takes its type and shape,
    // and its property object reads the node.
    struct Display
    {
        const char* path;
        int type;
        int length;
        Parameters parameters;
        int sample;
        float value;
    };

    for (const auto& c : { Display{ "envelope.ahdsr", 2002, 9, { { "Release", 250.0 } }, 5, 250.0f },
                           Display{ "envelope.simple_ar", 2001, 1024, { { "Attack", 0.0 } }, 0, 1.0f } })
    {
        SCOPED_TRACE (c.path);
        auto built = build (false, c.path);
        setParameters (*built, c.parameters);
        auto* wrapped = dynamic_cast<WrapperNode&> (*built).getWrappedObject();
        // The cast depends on the node's type, while both branches give the same kind of display
        // object, so the checks after it are shared.
        auto* display =
            c.type == 2002
                ? static_cast<wrap::data<ahdsr<1>, data::dynamic::displaybuffer>*> (wrapped)->slot.getOwnObject()
                : static_cast<wrap::data<simple_ar<1>, data::dynamic::displaybuffer>*> (wrapped)->slot.getOwnObject();
        ASSERT_NE (display, nullptr);
        EXPECT_EQ (display->getPropertyTypeId(), c.type);
        ASSERT_EQ (display->getPropertyObject()->getClassIndex(), c.type);
        EXPECT_EQ (display->getNumChannels(), 1);
        EXPECT_EQ (display->getNumSamples(), c.length);

        juce::AudioSampleBuffer b (1, c.length);
        // Cleared first, so the value found below must come from the property object's reading of
        // the node.
        b.clear();
        display->getPropertyObject()->transformReadBuffer (b);
        EXPECT_EQ (b.getSample (0, c.sample), c.value);
    }
}

TEST_F (EnvelopeNodeTest, EveryAhdsrSetterTellsTheDisplayItsIndexAndTheCurveIsLimited)
{
    auto node = build (false, "envelope.ahdsr");
    auto& env = objectOf<ahdsr<1>> (*node);
    auto* wrapped = dynamic_cast<WrapperNode&> (*node).getWrappedObject();
    auto* display = static_cast<wrap::data<ahdsr<1>, data::dynamic::displaybuffer>*> (wrapped)->slot.getOwnObject();
    ASSERT_NE (display, nullptr);

    // Gate stands at both ends so that opening and closing are both tried, and the AttackCurve of
    // 1.5 lies beyond its range on purpose.
    const std::pair<const char*, double> settings[] = {
        { "Gate", 1.0 },    { "Attack", 5.0 },   { "AttackLevel", 0.9 }, { "Hold", 10.0 },     { "Decay", 200.0 },
        { "Sustain", 0.4 }, { "Release", 50.0 }, { "AttackCurve", 1.5 }, { "Retrigger", 1.0 }, { "Gate", 0.0 },
    };

    for (const auto& [name, value] : settings)
    {
        auto* p = node->getParameterFromName (name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueProperty (value);
        EXPECT_EQ (display->getUpdater().getPendingType(), vezu::ComplexDataUIUpdaterBase::EventType::ValueChange)
            << name;
        // The last value sent to the display is the parameter's position among the node's
        // parameters, which tells a listener what has changed. Reordering the parameters without
        // the setters breaks this match.
        EXPECT_EQ ((int) display->getUpdater().getLastValue(), node->getParameterTree().indexOf (p->getTreeData()))
            << name;
    }

    // 1.5 counts as 1: the base of the steepest curve, 100.
    EXPECT_FLOAT_EQ (env.attackBase, 100.0f);
    EXPECT_FLOAT_EQ (env.getDisplayValue (ahdsr<1>::AttackCurve), 1.0f);
}

TEST_F (EnvelopeNodeTest, TheDisplayShowsTheTwoLevelsInDecibelsWhenGivenAsGains)
{
    auto node = build (false, "envelope.ahdsr");
    auto& env = objectOf<ahdsr<1>> (*node);

    // Indices 1 and 4 are the attack level and the sustain, the two that isGain affects. The range
    // is -100 to 0 dB: 1.0e-6 would be -120 and a negative gain has no logarithm, so both show
    // -100; 2.0 would be about +6 and shows 0. With isGain false -12 is kept as it is, and index
    // 2, the hold, ignores the flag.
    struct Case
    {
        int index;
        float value;
        bool isGain;
        float shown;
    };

    for (const auto& c :
         { Case{ 1, 0.5f, true, -6.0206f }, Case{ 4, 0.0f, true, -100.0f }, Case{ 4, 1.0e-6f, true, -100.0f },
           Case{ 4, 2.0f, true, 0.0f }, Case{ 1, -0.5f, true, -100.0f }, Case{ 4, -12.0f, false, -12.0f },
           Case{ 2, 0.5f, true, 0.5f } })
    {
        env.setDisplayValue (c.index, c.value, c.isGain);
        EXPECT_NEAR (env.getDisplayValue (c.index), c.shown, 1.0e-3f) << c.index << " " << c.value;
    }
}

TEST (ProcessDataSilence, EverySampleOfEveryChannelMustBeWithinTenToTheMinusFourPointFive)
{
    struct Case
    {
        int channel;
        float peak;
        bool silent;
    };

    // 10 to the power of -4.5 is about 3.162e-5, so 3.1e-5 still counts as silent and 3.2e-5 does
    // not. The negative rows show that the magnitude is compared.
    const Case cases[] = {
        { 0, 0.0f, true },      { 0, 3.1e-5f, true },  { 1, -3.1e-5f, true }, { 0, 3.2e-5f, false },
        { 1, -3.2e-5f, false }, { 1, 5.0e-5f, false }, { 0, 1.0e-4f, false },
    };

    for (const auto& c : cases)
    {
        // The peak sits in the last of 16 samples, so a scan that stops early, or looks at one
        // channel alone, would miss it.
        std::vector<float> l (16, 0.0f), r (16, 0.0f);
        (c.channel == 0 ? l : r)[15] = c.peak;
        float* p[2] = { l.data(), r.data() };
        const ProcessDataDyn d{ p, nullptr, 16, 0, 2 };
        EXPECT_EQ (d.isSilent(), c.silent) << c.peak << " on channel " << c.channel;
    }

    EXPECT_TRUE ((ProcessDataDyn{ nullptr, nullptr, 16, 0, 0 }.isSilent())) << "no channels";
}

TEST_F (EnvelopeNodeTest, VoiceResetsComeFromReleasedSilentVoicesAndKillVoice)
{
    struct Resetter : public diza::Types::VoiceResetter
    {
        // Keeps each call as a pair: whether all voices are meant, and the index of the voice.
        void onVoiceReset (bool all, int index) override { calls.push_back ({ all, index }); }
        int getNumActiveVoices() const override { return 0; }
        std::vector<std::pair<bool, int>> calls;
    };

    Resetter resetter;
    auto& handler = *polyNetwork.getPolyHandler();
    // The handler belongs to the fixture's network and outlives this local object, so the pointer
    // must be taken back before the test ends.
    handler.voiceResetter = &resetter;

    auto killer = build (true, "envelope.silent_killer");
    ASSERT_NE (killer, nullptr);
    killer->prepare ({ 44100.0, 64, 2, &handler });

    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    float* p[2] = { l.data(), r.data() };

    // Returns the number of resets since the start, not those of this block; an unchanged count
    // means that no reset happened. Events go in before the audio, under the same voice 5.
    auto block = [&] (float peak, std::vector<vezu::VezuEvent> e = {})
    {
        const PolyHandler::ScopedVoiceSetter voice (handler, 5);

        for (auto& x : e)
            killer->handleVezuEvent (x);

        // The left channel stays at zero throughout, so the result hangs on a single sample of the
        // right one.
        std::fill (r.begin(), r.end(), 0.0f);
        r[10] = peak;
        ProcessDataDyn d{ p, nullptr, 64, 0, 2 };
        killer->process (d);
        return resetter.calls.size();
    };

    EXPECT_EQ (block (0.0f, { noteOn() }), 0u) << "a held voice is never reset";
    EXPECT_EQ (block (0.0f), 0u);
    EXPECT_EQ (block (1.0e-4f, { noteOff() }), 0u) << "1e-4 is above 10^-4.5";
    EXPECT_EQ (block (5.0e-5f), 0u) << "5e-5 (about -86 dB) is above 10^-4.5 as well";
    EXPECT_EQ (block (-3.2e-5f), 0u) << "the magnitude counts";
    EXPECT_EQ (block (3.1e-5f), 1u) << "the first silent block after the release";
    EXPECT_EQ (resetter.calls.back(), std::make_pair (false, 5));

    // At -60 dB, a level of 0.001, a peak of 5.0e-5 would be well below the threshold. The count
    // still stays at 1.
    killer->getParameterFromName ("Threshold")->setValueProperty (-60.0);
    EXPECT_EQ (block (5.0e-5f), 1u) << "the threshold is not read";
    // The released voice is reported again for a further silent block; a reset does not stop later
    // ones.
    EXPECT_EQ (block (3.1e-5f), 2u);
    EXPECT_EQ (block (0.0f, { noteOn() }), 2u) << "a new note prevents the reset";

    killer->getParameterFromName ("Active")->setValueProperty (0.0);
    EXPECT_EQ (block (0.0f, { noteOff() }), 2u) << "inactive";

    // Kill Voice: inside a voice only, below 0.5 only.
    auto manager = build (false, "envelope.voice_manager");
    ASSERT_NE (manager, nullptr);
    // Built in the mono network but prepared with the poly network's handler, so the voice it
    // looks at is the one set on that handler.
    manager->prepare ({ 44100.0, 64, 2, &handler });
    auto* kill = manager->getParameterFromName ("Kill Voice");
    ASSERT_NE (kill, nullptr);
    {
        // A bare object, outside any node, shows the parameter description as the node itself
        // writes it.
        voice_manager m;
        ParameterDataList list;
        m.createParameters (list);
        ASSERT_EQ (list.size(), 1);
        EXPECT_EQ (list[0].info.index, -1) << "the description keeps its initial index";
        EXPECT_EQ (manager->getParameterFromIndex (0), kill) << "as the only parameter it is the node's first";
    }

    // Neither shows as a node that takes events (the killer still hears the notes it is given).
    EXPECT_FALSE (killer->isProcessingVezuEvent());
    EXPECT_FALSE (manager->isProcessingVezuEvent());
    resetter.calls.clear();
    // Calls the parameter directly, with no voice set. The value 0 would kill a voice, so the
    // empty list is owed to the missing voice alone.
    kill->getDynamicParameter()->call (0.0);
    EXPECT_TRUE (resetter.calls.empty()) << "outside a voice";
    {
        const PolyHandler::ScopedVoiceSetter voice (handler, 2);
        // 1 is above the limit of 0.5 and does nothing; the 0 after it resets voice 2 exactly
        // once.
        kill->getDynamicParameter()->call (1.0);
        EXPECT_TRUE (resetter.calls.empty());
        kill->getDynamicParameter()->call (0.0);
    }
    EXPECT_EQ (resetter.calls, (std::vector<std::pair<bool, int>>{ { false, 2 } }));

    handler.voiceResetter = nullptr;
}

TEST_F (EnvelopeNodeTest, WithPolyphonyOffTheVoiceNodesResetVoiceZero)
{
    struct Resetter : public diza::Types::VoiceResetter
    {
        void onVoiceReset (bool all, int index) override { calls.push_back ({ all, index }); }
        int getNumActiveVoices() const override { return 0; }
        std::vector<std::pair<bool, int>> calls;
    };

    Resetter resetter;
    auto& handler = *monoNetwork.getPolyHandler();
    // Everything below rests on polyphony being off: there is no voice to choose, and index 0
    // stands for the whole node.
    ASSERT_FALSE (handler.isEnabled());
    handler.voiceResetter = &resetter;

    auto killer = build (false, "envelope.silent_killer");
    auto manager = build (false, "envelope.voice_manager");
    ASSERT_NE (killer, nullptr);
    ASSERT_NE (manager, nullptr);
    killer->prepare ({ 44100.0, 64, 1, &handler });
    manager->prepare ({ 44100.0, 64, 1, &handler });

    std::vector<float> silence (64, 0.0f);
    float* p[1] = { silence.data() };
    ProcessDataDyn d{ p, nullptr, 64, 0, 1 };
    // No note has been sent, and that counts as released, so the first silent block already asks
    // for a reset.
    killer->process (d);
    EXPECT_EQ (resetter.calls, (std::vector<std::pair<bool, int>>{ { false, 0 } })) << "a silent released block";

    // Here the call works without a voice setter, unlike in the poly network, where it is ignored
    // outside a voice.
    manager->getParameterFromName ("Kill Voice")->getDynamicParameter()->call (0.0);
    EXPECT_EQ (resetter.calls.size(), 2u);
    EXPECT_EQ (resetter.calls.back(), std::make_pair (false, 0));

    // The resetter starting voice 0 is not told to end it.
    resetter.voiceIndexToStart = 0;
    killer->process (d);
    // Still 2: the same silent block that gave a reset before gives none while voiceIndexToStart
    // is 0.
    EXPECT_EQ (resetter.calls.size(), 2u);

    handler.voiceResetter = nullptr;
}

TEST_F (EnvelopeNodeTest, FaustRecordsThatItIsDisabled)
{
    DspNetwork::Ptr network = new DspNetwork (testing::makeNetwork ("net", { testing::makeNode ("f", "core.faust") }));
    network->setNumChannels (2);
    network->prepareToPlay (44100.0, 64);

    auto* node = network->getNodeWithId ("f");
    // The node is still created; the failure shows as an error recorded for it, whose message
    // begins with the node's id.
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (network->getErrorHandler().getErrorForNode (node).code, (int) Error::FaustDisabled);
    EXPECT_EQ (network->getErrorHandler().getErrorMessageForNode (node),
               "f - Faust is disabled. Enable faust and recompile VEZU.");
}

TEST_F (EnvelopeNodeTest, TheFlexibleEnvelopeAnswersPerSegmentAndBothFormsResetTheirOutputs)
{
    for (const bool poly : { false, true })
    {
        SCOPED_TRACE (poly ? "poly" : "mono");
        auto node = build (poly, "envelope.flex_ahdsr");
        ASSERT_NE (node, nullptr);
        setParameters (*node, { { "Attack", 10.0 }, { "AttackCurve", 1.0 }, { "Sustain", 0.25 } });
        node->prepare ({ 44100.0, 64, 1, networkOf (poly).getPolyHandler() });

        Recorder value, gate;
        // The base class is free of the voice count, so the queries below are written once for
        // both forms.
        vezu::flex_ahdsr_base* base = nullptr;

        if (poly)
        {
            attach<flex_ahdsr<256>> (*node, value, gate);
            base = &objectOf<flex_ahdsr<256>> (*node);
        }
        else
        {
            attach<flex_ahdsr<1>> (*node, value, gate);
            base = &objectOf<flex_ahdsr<1>> (*node);
        }

        using B = vezu::flex_ahdsr_base;
        // A query pairs a segment with a kind. The attack of 10 ms answers with its length in
        // samples, 441; the decay curve was never set and answers 0.5; the last two rows use a
        // segment and a kind that do not exist and get 0.
        const struct
        {
            int segment, kind;
            float expected;
        } queries[] = {
            { B::AttackStage, B::CurveQuery, 1.0f },
            { B::AttackStage, B::LengthQuery, 441.0f },
            { B::SustainStage, B::LevelQuery, 0.25f },
            { B::DecayStage, B::CurveQuery, 0.5f },
            { B::ReleaseStage, B::LevelQuery, 0.0f },
            { 7, B::LevelQuery, 0.0f },
            { B::AttackStage, 3, 0.0f },
        };

        for (const auto& q : queries)
            EXPECT_NEAR (base->getSegmentValue (q.segment, q.kind), q.expected, 1.0e-4f) << q.segment << " " << q.kind;

        // One 0 on each output in both forms, directly from the reset and without a block. The
        // lists were emptied by attach, so nothing older is in them.
        node->reset();
        EXPECT_EQ (gate.values, std::vector<double>{ 0.0 });
        EXPECT_EQ (value.values, std::vector<double>{ 0.0 });
    }
}

// The simple AR and AHDSR display objects answer true when they had to change the value: one
// channel of 1024 and of nine values, whatever is asked (the base object answers true for a kept one).
TEST (EnvelopeDisplayObjects, ValidatingAShapeAnswersTrueWhenTheValueHadToChange)
{
    const pimpl::simple_ar_base::PropertyObject simple (nullptr);
    const pimpl::ahdsr_base::AhdsrRingBufferProperties outline (nullptr);

    struct Shape
    {
        // A reference, so the two objects above must outlive the table; both are const, as
        // validating changes only the number passed in.
        const vezu::SimpleRingBuffer::PropertyObject& object;
        const char* id;
        int proposed;
        int result;
        bool changed;
    };

    for (const auto& c :
         { Shape{ simple, "BufferLength", 4096, 1024, true }, Shape{ simple, "BufferLength", 1024, 1024, false },
           Shape{ simple, "NumChannels", 2, 1, true }, Shape{ simple, "NumChannels", 1, 1, false },
           Shape{ outline, "BufferLength", 9, 9, false }, Shape{ outline, "BufferLength", 512, 9, true },
           Shape{ outline, "NumChannels", 0, 1, true }, Shape{ outline, "Other", 5, 5, false },
           Shape{ simple, "Other", 7, 7, false } })
    {
        // validateInt takes the number by reference and may overwrite it. Asking for 4096 returns
        // true and leaves 1024 in v, asking for 1024 returns false, and an unknown id leaves v as
        // it was.
        int v = c.proposed;
        EXPECT_EQ (c.object.validateInt (juce::Identifier (c.id), v), c.changed) << c.id << " " << c.proposed;
        EXPECT_EQ (v, c.result) << c.id << " " << c.proposed;
    }
}

// The flexible envelope's display object answers the same way: one channel of its ten values,
// whatever is asked.
TEST (FlexAhdsrDisplayObject, ValidatingAShapeAnswersTrueWhenTheValueHadToChange)
{
    const vezu::flex_ahdsr_base::Properties flex (nullptr);

    // The length is ten and the channel count one; a row expects true exactly where the proposed
    // number differs from the result.
    const struct
    {
        const char* id;
        int proposed, result;
        bool changed;
    } cases[] = {
        { "BufferLength", 10, 10, false }, { "BufferLength", 512, 10, true }, { "NumChannels", 1, 1, false },
        { "NumChannels", 2, 1, true },     { "Other", 5, 5, false },
    };

    for (const auto& c : cases)
    {
        int v = c.proposed;
        EXPECT_EQ (flex.validateInt (juce::Identifier (c.id), v), c.changed) << c.id << " " << c.proposed;
        EXPECT_EQ (v, c.result) << c.id << " " << c.proposed;
    }

    EXPECT_EQ (flex.getClassIndex(), 2003);
}

// The display buffer's text form carries the nine values (the mode stays out) from one envelope
// to another, through the network parameters; unreadable values arrive as 0.
TEST_F (EnvelopeNodeTest, TheFlexibleEnvelopeStateTravelsAsTextWithoutItsMode)
{
    using B = vezu::flex_ahdsr_base;
    const Parameters source = { { "Attack", 12.0 },       { "Hold", 3.0 },         { "Decay", 40.0 },
                                { "Sustain", 0.25 },      { "Release", 80.0 },     { "Mode", 2.0 },
                                { "AttackLevel", 0.75 },  { "AttackCurve", 0.75 }, { "DecayCurve", 0.25 },
                                { "ReleaseCurve", 0.625 } };

    // Writes the raw bytes of the floats in the text form of a JUCE MemoryBlock, which is the byte
    // count, a dot and the encoded data. The two rows with a wrong byte count break the part
    // before the dot.
    auto floatsAsText = [] (std::vector<float> values)
    {
        juce::MemoryOutputStream out;

        for (auto v : values)
            out.writeFloat (v);

        return out.getMemoryBlock().toBase64Encoding();
    };

    auto from = build (false, "envelope.flex_ahdsr");
    setParameters (*from, source);
    B::Properties fromProperties (&objectOf<flex_ahdsr<1>> (*from));
    const auto exported = fromProperties.getStateAsBase64();

    // Ten places in parameter order, with the mode at index 5. The text holds nine values, so its
    // sixth float belongs to index 6, the attack level.
    B::Parameters expected;
    objectOf<flex_ahdsr<1>> (*from).fillDisplayValues (expected.values);

    const float denormal = std::numeric_limits<float>::denorm_min();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> zeros (B::numDisplayValues, 0.0f);

    // A text shorter than nine values fills the rest with 0, so one float of 7 sets the attack and
    // clears the others. In the row of special numbers the first four are not usable and become 0,
    // while each 0.5 arrives one index later than it was written, past the mode.
    const struct
    {
        const char* what;
        juce::String text;
        std::vector<float> values; // after the import, in parameter order; empty: unchanged
    } cases[] = {
        { "another envelope's text", exported, std::vector<float> (expected.values, expected.values + 10) },
        { "empty text", {}, {} },
        { "one float", floatsAsText ({ 7.0f }), { 7.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "values that are no normal numbers",
          floatsAsText ({ denormal, inf, nan, -inf, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f }),
          { 0, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f } },
        { "not base-64 at all", "nonsense", zeros },
        { "a byte count below 0", "-1.AAAA", zeros },
        { "a byte count the text cannot hold", "999999999.AAAA", zeros },
    };

    EXPECT_TRUE (exported.isNotEmpty());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new node for each text, so a case starts from the defaults and not from the import
        // before it.
        auto to = build (false, "envelope.flex_ahdsr");
        auto& envelope = objectOf<flex_ahdsr<1>> (*to);
        B::Parameters before, after;
        envelope.fillDisplayValues (before.values);
        const double modeBefore = to->getParameterFromName ("Mode")->getValue();

        B::Properties (&envelope).restoreStateFromBase64 (c.text);
        envelope.fillDisplayValues (after.values);

        // An empty list stands for no change, so the values read before the import are expected
        // again.
        const auto wanted = c.values.empty() ? std::vector<float> (before.values, before.values + 10) : c.values;

        for (int i = 0; i < B::numDisplayValues; ++i)
            EXPECT_NEAR (after.values[i], wanted[(size_t) i], 1.0e-6f) << i;

        // The import went through the node's parameters, the mode not among them.
        EXPECT_EQ (to->getParameterFromName ("Mode")->getValue(), modeBefore);

        // Here no attack was imported and wanted holds the old display values, so the check of the
        // parameter itself is left out.
        if (c.values.empty())
            continue;

        EXPECT_NEAR (to->getParameterFromName ("Attack")->getValue(), wanted[0], 1.0e-6);
    }

    // Without a writer the text is empty and an import does nothing.
    EXPECT_EQ (B::Properties (nullptr).getStateAsBase64(), "");
    // Has no result to compare; it passes if the call returns without trouble.
    B::Properties (nullptr).restoreStateFromBase64 (exported);
}

TEST (FlexAhdsrParameters, TimesShowAsTimeAndLevelsAndCurvesAsPercentages)
{
    flex_ahdsr<1> node;
    ParameterDataList list;
    node.createParameters (list);

    // In the order in which the node creates its parameters, and that order is compared too. Mode
    // is a choice and not an amount, so its text mode stays undefined.
    const std::pair<const char*, const char*> expected[] = {
        { "Attack", "Time" },
        { "Hold", "Time" },
        { "Decay", "Time" },
        { "Sustain", "NormalizedPercentage" },
        { "Release", "Time" },
        { "Mode", "Undefined" },
        { "AttackLevel", "NormalizedPercentage" },
        { "AttackCurve", "NormalizedPercentage" },
        { "DecayCurve", "NormalizedPercentage" },
        { "ReleaseCurve", "NormalizedPercentage" },
    };

    // Stops here if the count is wrong, as the loop reads ten entries from the list.
    ASSERT_EQ (list.size(), 10);
    const auto modes = ParameterData::getValueToTextModeNames();

    for (int i = 0; i < 10; ++i)
    {
        const auto& p = list.getReference (i);
        EXPECT_EQ (p.info.getId(), expected[i].first);
        // info.mode is an index into the list of mode names, so the comparison is made by name and
        // a failure prints readable text.
        EXPECT_EQ (modes[p.info.mode], expected[i].second) << expected[i].first;
    }

    // What the text modes give: 1500 ms as a time, a level of 0.25 as a percentage.
    EXPECT_EQ (list.getReference (0).getValueToTextConverter() (1500.0), "1.5s");
    EXPECT_EQ (list.getReference (3).getValueToTextConverter() (0.25), "25%");
}

} // namespace
} // namespace radedodade::envelope
