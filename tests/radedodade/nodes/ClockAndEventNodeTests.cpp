// The control nodes driven by time, the clock or events, built in networks: what each sends, in
// order and in which block, for a sequence of parameter changes, tempo and transport changes,
// note and controller events and blocks; the errors of the ones that need a voice or a MIDI
// context; the file analyser's figures; and timers drawing random values on two threads.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/InterpretedNode.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/Parameter.h"
#include "radedodade/core/PolyHandler.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/data/DataWrapper.h"
#include "radedodade/data/DynamicSlotTypes.h"
#include "radedodade/nodes/control/ClockNodes.h"
#include "radedodade/nodes/control/EventNodes.h"
#include "radedodade/nodes/control/FileAnalyser.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"
#include "runtime/events/VezuEvent.h"
#include "support/radedodade/TestNodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace radedodade::control
{
namespace
{

using namespace radedodade::testing;
using Sent = std::pair<int, double>; // (blocks processed when it was sent, value)

// Stands in for a modulation target: it keeps each value together with the number of blocks
// started so far, so a test can check when a value was sent as well as what it was.
struct Recorder
{
    // A static function with an untyped object pointer, because the dynamic parameter calls its
    // target through such a pair. The pointer handed over with it must be a Recorder that is still
    // alive.
    static void record (void* o, double v)
    {
        auto* r = static_cast<Recorder*> (o);
        r->values.push_back ({ r->numBlocks, v });
    }

    std::vector<Sent> values;
    int numBlocks = 0;
};

// The comments name how a step's fields a, b and c are read for each kind; fields that go
// unmentioned are ignored.
enum class Kind
{
    Param,   // name = value
    Mode,    // the "Mode" property = name
    Blocks,  // a blocks of b samples (inside voice 2 of a polyphonic network when c is 1)
    Reset,   // the node is reset
    Tempo,   // the host tempo is a
    Play,    // the host plays from a
    Stop,    // the host stops at a
    Jump,    // the host jumps to a
    NoteOn,  // note a, velocity b
    NoteOff, // note a
    CC,      // controller a, value b
    Bend,    // pitch bend with number a, value b
    Touch    // aftertouch with number a
};

// The defaults allow a kind without arguments to be written as { Kind::Reset }.
struct Step
{
    Kind kind;
    const char* name = "";
    double a = 0.0, b = 0.0, c = 0.0;
};

Step param (const char* name, double v)
{
    return { Kind::Param, name, v };
}

Step mode (const char* name)
{
    return { Kind::Mode, name };
}

// The counts travel as doubles in the common fields and are cast back when the step runs; small
// whole numbers survive this exactly.
Step blocks (int count, int size, bool insideVoice = false)
{
    return { Kind::Blocks, "", (double) count, (double) size, insideVoice ? 1.0 : 0.0 };
}

Step clock (Kind k, double v)
{
    return { k, "", v };
}

Step event (Kind k, int a, int b = 0)
{
    return { k, "", (double) a, (double) b };
}

// The expected list is complete: a value sent too often fails the case just as a missing one does,
// so a row also proves which steps send nothing.
struct Case
{
    const char* what;
    const char* path;
    bool polyphonic;
    std::vector<Step> steps;
    std::vector<Sent> expected;
};

// Converts the five event kinds and puts them on MIDI channel 1. The default branch makes an
// aftertouch event of any other kind, so run may pass on nothing but event steps.
vezu::VezuEvent toEvent (const Step& s)
{
    using Type = vezu::VezuEvent::Type;
    const auto a = (uint8_t) s.a, b = (uint8_t) s.b;

    switch (s.kind)
    {
    case Kind::NoteOn:
        return vezu::VezuEvent (Type::NoteOn, a, b, 1);
    case Kind::NoteOff:
        return vezu::VezuEvent (Type::NoteOff, a, 0, 1);
    case Kind::CC:
        return vezu::VezuEvent (Type::Controller, a, b, 1);
    // The number carries the lower 7 bits of the bend and the value the upper 7: (0, 64) is 64 x
    // 128 = 8192 of 16384, or 0.5, and (127, 127) is 16383.
    case Kind::Bend:
        return vezu::VezuEvent (Type::PitchBend, a, b, 1);
    default:
        return vezu::VezuEvent (Type::Aftertouch, a, 0, 1);
    }
}

/** Builds the node alone in a network prepared at 44.1 kHz, records its output and runs the
    steps. */
std::vector<Sent> run (const Case& c)
{
    DspNetwork n (makeNetwork ("net", { makeNode ("node", c.path) }), nullptr, c.polyphonic);
    n.setNumChannels (1);

    auto* node = n.getNodeWithId ("node");

    // An unknown path yields a value no case expects, so the case fails with its own description
    // instead of crashing on the null node.
    if (node == nullptr)
        return { { -1, -1.0 } };

    n.prepareToPlay (44100.0, 512);
    EXPECT_EQ (n.getErrorHandler().getNumErrors(), 0) << c.what;

    // The preparation connects the output to its (missing) targets, so the recorder comes
    // after; what the preparation sent (it resets the node) is left out.
    auto* source = dynamic_cast<ModulationSourceNode*> (node);
    Recorder r;
    source->getParameterHolder()->setParameter (nullptr, new parameter::dynamic_base (&r, Recorder::record));
    // From here on the list holds what the steps cause and nothing else; the block count is still
    // 0, so values sent before the first block carry a 0.
    r.values.clear();

    auto& syncer = n.getTempoSyncer();
    // One channel of 4096 samples is enough for the blocks in the table, whose largest has 512. A
    // step with longer blocks would read past the end.
    std::vector<float> audio (4096);
    float* channels[1] = { audio.data() };

    for (const auto& s : c.steps)
    {
        switch (s.kind)
        {
        case Kind::Param:
            // Goes through the stored property rather than straight to the node's callback, so the
            // step takes the way of a change made to the network itself.
            node->getParameterFromName (s.name)->setValueProperty (s.a);
            break;
        case Kind::Mode:
            node->setNodeProperty (PropertyIds::Mode, juce::String (s.name));
            break;
        case Kind::Blocks:
            for (int i = 0; i < (int) s.a; ++i)
            {
                // Counted before the block is processed, so what the first block sends carries a
                // 1, while a parameter or event sending between two blocks carries the number of
                // the block before it.
                ++r.numBlocks;
                // Voice 2 stands for any active voice and -1 for none. The setter lasts for one
                // round of the loop, so the steps in between run outside a voice.
                const PolyHandler::ScopedVoiceSetter voice (*n.getPolyHandler(), s.c > 0.0 ? 2 : -1);
                ProcessDataDyn d;
                d.channels = channels;
                d.numChannels = 1;
                d.numSamples = (int) s.b;
                node->process (d);
            }
            break;
        case Kind::Reset:
            node->reset();
            break;
        case Kind::Tempo:
            syncer.tempoChanged (s.a);
            break;
        case Kind::Play:
            syncer.transportChanged (true, s.a);
            break;
        case Kind::Stop:
            syncer.transportChanged (false, s.a);
            break;
        case Kind::Jump:
            syncer.transportJumped (s.a);
            break;
        default:
        {
            // The event steps share this branch and reach the node directly, outside a voice and
            // without a block.
            auto e = toEvent (s);
            node->handleVezuEvent (e);
            break;
        }
        }
    }

    return r.values;
}

} // namespace

// The tempo_sync rows count in milliseconds: at 120 BPM a quarter lasts 500, at 60 BPM 1000. After
// the tempo is set to 0 the multiplier of 3 gives 1500, so a tempo of 0 is reckoned as 120. A
// change takes effect with the next block, and an unchanged result is not sent again. The last
// note value, 1/64T, lasts 2000 / 64 x 2 / 3 = 20.83, which is 500 / 24.
TEST (ClockAndEventNodes, EachNodeSendsItsValuesInOrderForItsInputs)
{
    NodePropertyRegistry::Holder registry;
    // Taken as floats, since MIDI values are scaled in single precision; the difference to the
    // double quotient is far below the tolerance of the comparison.
    const float velocity64 = 64.0f / 127.0f, note69 = 69.0f / 127.0f;

    // The timer's 500 ms are 22050 samples at 44.1 kHz. 43 blocks of 512 end at 22016, so the
    // first tick falls into block 44, and the second, at 44100, into block 87. An interval of 10
    // ms is 441 samples and ticks in each block. With 6.8 ms, 300 samples, a long block still
    // ticks once, and the ticks it had no room for are not made up: of the six short blocks, just
    // the second one ticks.
    const Case cases[] = {
        { "tempo_sync follows the note value, the tempo and the switch",
          "control.tempo_sync",
          false,
          { param ("Tempo", 5), param ("Enabled", 1), blocks (2, 512), param ("Enabled", 0), blocks (1, 512),
            clock (Kind::Tempo, 60), blocks (1, 512), param ("Enabled", 1), blocks (1, 512), clock (Kind::Tempo, 0),
            param ("Multiplier", 3), blocks (1, 512), param ("UnsyncedTime", 120), blocks (1, 512) },
          { { 1, 500.0 }, { 3, 200.0 }, { 5, 1000.0 }, { 6, 1500.0 } } },
        { "a tempo index below 0 counts as the first note value, the whole note",
          "control.tempo_sync",
          false,
          { param ("Tempo", -3), param ("Enabled", 1), blocks (2, 512) },
          { { 1, 2000.0 } } },
        { "a tempo index past the table counts as its last note value, 1/64T",
          "control.tempo_sync",
          false,
          { param ("Tempo", 19), param ("Enabled", 1), blocks (2, 512), param ("Tempo", 40), blocks (1, 512),
            param ("Tempo", 18), blocks (1, 512) },
          { { 1, 500.0 / 24.0 } } },
        { "a polyphonic tempo_sync sends only inside a voice",
          "control.tempo_sync",
          true,
          { param ("Tempo", 5), param ("Enabled", 1), blocks (2, 512), blocks (1, 512, true), blocks (1, 512, true) },
          { { 3, 500.0 } } },
        { "timer pings every 22050 samples, first in the 44th block",
          "control.timer",
          false,
          { blocks (87, 512) },
          { { 44, 1.0 }, { 87, 1.0 } } },
        { "timer in Toggle sends 1, 0, 1 and starts from 1 after a reset",
          "control.timer",
          false,
          { mode ("Toggle"),
            param ("Interval", 10),
            clock (Kind::Tempo, 120),
            { Kind::Reset },
            blocks (3, 512),
            { Kind::Reset } },
          { { 0, 1.0 }, { 1, 0.0 }, { 2, 1.0 }, { 3, 0.0 }, { 3, 1.0 } } },
        { "an interval shorter than a block ticks once per block and does not fall behind",
          "control.timer",
          false,
          { param ("Interval", 6.8), { Kind::Reset }, blocks (3, 512), blocks (6, 64) },
          { { 0, 1.0 }, { 1, 1.0 }, { 2, 1.0 }, { 3, 1.0 }, { 5, 1.0 } } },
        { "switching the timer off or on sends after the next call; off, it does not tick",
          "control.timer",
          false,
          { blocks (1, 512), param ("Active", 0), blocks (90, 512), param ("Active", 1), blocks (1, 512) },
          { { 2, 1.0 }, { 92, 1.0 } } },
        { "a timer whose mode is Custom or unknown sends 0",
          "control.timer",
          false,
          { mode ("ping"), param ("Interval", 5), { Kind::Reset }, mode ("Custom"), blocks (1, 512) },
          { { 0, 0.0 }, { 1, 0.0 } } },
        { "transport sends each change once",
          "control.transport",
          false,
          { blocks (1, 512), clock (Kind::Play, 0), blocks (2, 512), clock (Kind::Stop, 3), blocks (2, 512) },
          { { 2, 1.0 }, { 4, 0.0 } } },
        { "ppq sends the position in a loop of 4 quarters; a stop keeps it",
          "control.ppq",
          false,
          { param ("Multiplier", 4), clock (Kind::Play, 5.5), blocks (2, 512), clock (Kind::Stop, 7.0), blocks (1, 512),
            clock (Kind::Jump, 9.5), blocks (1, 512), clock (Kind::Jump, 10.0), blocks (1, 512), param ("Tempo", 0),
            blocks (1, 512) }, // "1/1" is 16 quarters with the multiplier
          { { 1, 0.375 }, { 5, 0.5 }, { 6, 0.625 } } },
        { "midi Gate sends once per note-on and 0 on the note-off",
          "control.midi",
          true,
          { event (Kind::NoteOn, 60, 100), event (Kind::NoteOn, 62, 90), event (Kind::CC, 1, 10),
            event (Kind::NoteOff, 60) },
          { { 0, 1.0 }, { 0, 0.0 } } },
        { "midi Velocity and NoteNumber use the note-on only",
          "control.midi",
          true,
          { mode ("Velocity"), event (Kind::NoteOn, 69, 64), event (Kind::NoteOff, 69), mode ("NoteNumber"),
            event (Kind::NoteOn, 69, 10), mode ("no such mode"), event (Kind::NoteOn, 69, 20) },
          { { 0, (double) velocity64 }, { 0, (double) note69 } } },
        { "midi Frequency",
          "control.midi",
          true,
          { mode ("Frequency"), event (Kind::NoteOn, 69, 1) },
          { { 0, 0.022 } } },
        { "midi_cc sends its controller and ignores the others",
          "control.midi_cc",
          false,
          { event (Kind::CC, 1, 127), event (Kind::CC, 7, 10), event (Kind::NoteOn, 60, 127),
            param ("DefaultValue", 0.25) },
          { { 0, 1.0 }, { 0, 0.25 } } },
        { "midi_cc on 128 sends the 14-bit pitch bend",
          "control.midi_cc",
          false,
          { param ("CCNumber", 128), event (Kind::CC, 1, 127), event (Kind::Bend, 0, 64),
            event (Kind::Bend, 127, 127) },
          { { 0, 0.5 }, { 0, 16383.0 / 16384.0 } } },
        { "midi_cc on 129 sends the aftertouch, on 130 and 131 the note velocities",
          "control.midi_cc",
          false,
          { param ("CCNumber", 129), event (Kind::Touch, 127), param ("CCNumber", 130), event (Kind::NoteOff, 60),
            event (Kind::NoteOn, 60, 127), param ("CCNumber", 131), event (Kind::NoteOff, 60) },
          { { 0, 1.0 }, { 0, 1.0 }, { 0, 0.0 } } },
        { "midi_cc takes a controller number of an exact half to the even one",
          "control.midi_cc",
          false,
          { param ("CCNumber", 2.5), event (Kind::CC, 2, 127), event (Kind::CC, 3, 0) },
          { { 0, 1.0 } } },
        { "voice_bang sends its value at every note-on",
          "control.voice_bang",
          true,
          { param ("Value", 0.3), event (Kind::NoteOn, 60, 1), event (Kind::NoteOff, 60), event (Kind::NoteOn, 61, 1) },
          { { 0, 0.3 }, { 0, 0.3 } } },
    };

    // For ppq the loop is a quarter x 4: 5.5 lies 1.5 into it, so 1.5 / 4 = 0.375. The jump to 9.5
    // lands on the same place and sends nothing, the one to 10 gives 0.5, and with a loop of 16
    // quarters 10 / 16 = 0.625. The midi rows likewise leave out a repeated value, whereas
    // voice_bang sends on each note-on, equal or not.
    for (const auto& c : cases)
    {
        // Each case builds its own network, so neither the tempo nor the transport state of one
        // row reaches the next.
        const auto sent = run (c);
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ (sent.size(), c.expected.size()) << c.what;

        for (size_t i = 0; i < sent.size(); ++i)
        {
            // The block number is compared exactly: a value sent one block late is a failure even
            // if the value itself is right.
            EXPECT_EQ (sent[i].first, c.expected[i].first) << c.what << ", value " << i;
            EXPECT_NEAR (sent[i].second, c.expected[i].second, 1.0e-6) << c.what << ", value " << i;
        }
    }
}

TEST (ClockAndEventNodes, NodesThatNeedAVoiceOrMidiRefuseOtherNetworks)
{
    NodePropertyRegistry::Holder registry;

    // The two nodes differ in what they ask for. voice_bang needs a polyphonic network, while midi
    // is content with a MIDI container around it as well, so in a monophonic network each reports
    // another error.
    const struct
    {
        const char* path;
        bool polyphonic;
        int expectedCode;
        const char* message;
    } cases[] = {
        { "control.voice_bang", false, Error::IllegalMonophony, "Can't use this node in a monophonic network" },
        { "control.voice_bang", true, Error::OK, "" },
        { "control.midi", false, Error::NoMatchingParent, "" },
        { "control.midi", true, Error::OK, "" },
    };

    for (const auto& c : cases)
    {
        DspNetwork n (makeNetwork ("net", { makeNode ("node", c.path) }), nullptr, c.polyphonic);
        n.setNumChannels (1);
        // The errors are read after the preparation, when the node has been told the specs and the
        // voice setup it has to work with.
        n.prepareToPlay (44100.0, 512);

        auto* node = n.getNodeWithId ("node");
        // The node exists even where it cannot work: the network keeps it and records an error for
        // it, instead of refusing to build it.
        ASSERT_NE (node, nullptr) << c.path;
        EXPECT_EQ (n.getErrorHandler().getErrorForNode (node).code, c.expectedCode) << c.path;

        // The text is compared for this one code; the empty messages of the other rows are fillers
        // and are not checked.
        if (c.expectedCode == Error::IllegalMonophony)
        {
            EXPECT_TRUE (n.getErrorHandler().getErrorMessageForNode (node).contains (c.message));
        }
    }

    // A "midichain" container gives a monophonic network its MIDI.
    auto chain = makeNode ("mc", "container.midichain");
    // The node has to hang in the container's child list before the network is built from the
    // tree, as the network below is made from this finished structure.
    chain.getOrCreateChildWithName (PropertyIds::Nodes, nullptr)
        .appendChild (makeNode ("node", "control.midi"), nullptr);
    DspNetwork n (makeNetwork ("net", { chain }));
    n.setNumChannels (1);
    n.prepareToPlay (44100.0, 512);
    // Asks for no errors in the whole network, so the container is covered along with the node in
    // it.
    EXPECT_EQ (n.getErrorHandler().getNumErrors(), 0) << n.getErrorHandler().getErrorMessageForNode (nullptr);
}

TEST (ClockAndEventNodes, ParametersShowTheirNamesAndDefaults)
{
    NodePropertyRegistry::Holder registry;
    // The network is neither prepared nor run, so the names and defaults must be there as soon as
    // the nodes are created.
    DspNetwork n (makeNetwork ("net", { makeNode ("cc", "control.midi_cc"), makeNode ("ppq", "control.ppq"),
                                        makeNode ("sync", "control.tempo_sync"), makeNode ("timer", "control.timer"),
                                        makeNode ("midi", "control.midi"), makeNode ("fa", "control.file_analyser") }));

    // Uses the value as an index into the names, which works because these parameters start at 0
    // and move in whole steps. Controller 1 is thus the second entry.
    const auto text = [&] (const char* node, const char* parameter, double v)
    { return n.getNodeWithId (node)->getParameterFromName (parameter)->valueNames[(int) v]; };

    EXPECT_EQ (text ("cc", "CCNumber", 1), "Modwheel");
    EXPECT_EQ (text ("cc", "CCNumber", 3), "CC 3");
    EXPECT_EQ (text ("cc", "CCNumber", 131), "Release");
    EXPECT_EQ (text ("cc", "EnableMPE", 0), "Off");
    EXPECT_EQ (text ("cc", "EnableMPE", 1), "On");
    // The two tempo parameters start differently although they share the note values: ppq at index
    // 5, a quarter, and tempo_sync at index 0, the whole note.
    EXPECT_EQ (n.getNodeWithId ("ppq")->getParameterFromName ("Tempo")->getValue(), 5.0);
    EXPECT_EQ (text ("ppq", "Tempo", 5), "1/4");
    EXPECT_EQ (n.getNodeWithId ("sync")->getParameterFromName ("Tempo")->getValue(), 0.0);
    EXPECT_EQ (n.getNodeWithId ("sync")->getParameterFromName ("UnsyncedTime")->getValue(), 200.0);
    EXPECT_EQ (n.getNodeWithId ("timer")->getParameterFromName ("Interval")->getValue(), 500.0);

    using R = NodePropertyRegistry;
    // The registry is keyed by the plain node id, without the "control." in front that the
    // network's paths have.
    EXPECT_TRUE (R::nodeHasProperty ("timer", PropertyIds::IsOptionalDizaNode));
    EXPECT_EQ (R::getModeNamespace ("timer"), "timer_logic");
    EXPECT_EQ (R::getModeNamespace ("midi"), "midi_logic");
    EXPECT_TRUE (R::nodeHasProperty ("midi_cc", PropertyIds::IsControlNode));
    EXPECT_TRUE (R::nodeHasProperty ("tempo_sync", PropertyIds::UseUnnormalisedModulation));
    EXPECT_TRUE (R::nodeHasProperty ("file_analyser", PropertyIds::UseUnnormalisedModulation));
}

TEST (ClockAndEventNodes, ATimerModeChangeClearsTheNodesErrors)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork n (makeNetwork ("net", { makeNode ("timer", "control.timer"), makeNode ("midi", "control.midi"),
                                        makeNode ("fa", "control.file_analyser") }));
    auto* node = n.getNodeWithId ("timer");
    ASSERT_NE (node, nullptr);

    // A name outside the mode table has to clear the errors too, so the clearing may not depend on
    // the mode being accepted.
    for (auto m : { "Toggle", "no such mode" })
    {
        // The error is planted by hand and its code has no meaning here. It must belong to the
        // node whose mode changes, as the clearing concerns that node.
        n.getErrorHandler().addError (node, Error{ Error::SampleRateMismatch, 0, 0 });
        // Shows that the planted error is the sole one; otherwise the zero below could not be put
        // down to the mode change.
        ASSERT_EQ (n.getErrorHandler().getNumErrors(), 1);
        node->setNodeProperty (PropertyIds::Mode, juce::String (m));
        EXPECT_EQ (n.getErrorHandler().getNumErrors(), 0) << m;
    }
}

TEST (ClockAndEventNodes, TheFileAnalyserSendsOneFigureOfEachFileItIsGiven)
{
    NodePropertyRegistry::Holder registry;
    DspNetwork n (makeNetwork ("net", { makeNode ("fa", "control.file_analyser") }));
    auto* node = dynamic_cast<InterpretedCableNode*> (n.getNodeWithId ("fa"));
    ASSERT_NE (node, nullptr);
    // The cast is unchecked: it holds as long as the node is registered with exactly this wrapper
    // around the analyser. If the wrapper type changes, this line must change with it, or it
    // points at the wrong memory.
    auto* object = &static_cast<wrap::data<file_analyser, data::dynamic::audiofile>*> (node->getWrappedObject())->node;

    Recorder r;
    // This recorder's block count stays 0, as no audio is processed; the analyser sends when it is
    // given a file.
    node->getParameterHolder()->setParameter (nullptr, new parameter::dynamic_base (&r, Recorder::record));

    // Two channels: a quiet 441 Hz sine and a louder silence-then-peak channel.
    juce::AudioBuffer<float> file (2, 44100);
    file.clear();

    for (int i = 0; i < file.getNumSamples(); ++i)
        file.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * i / 44100.0));

    // The peak is negative and lies in the second channel, so a Peak of 0.75 needs both the
    // absolute value and a look at each channel. The first channel alone would give 0.5.
    file.setSample (1, 100, -0.75f);

    // The record borrows the buffer's channel pointers without copying, so the buffer has to
    // outlive its use. The number of samples is passed on its own so that a row can offer just the
    // beginning of the file.
    const auto recordOf = [] (juce::AudioBuffer<float>& b, int numSamples, double sampleRate)
    {
        diza::ExternalData d;
        d.dataType = diza::ExternalData::DataType::AudioFile;
        d.numChannels = b.getNumChannels();
        d.numSamples = numSamples;
        d.data = const_cast<float**> (b.getArrayOfWritePointers());
        d.sampleRate = sampleRate;
        return d;
    };

    // 44100 samples at 44.1 kHz last 1000 ms. The same samples declared as 88.2 kHz run twice as
    // fast, so the pitch is read as 882 Hz. An empty list means that nothing may be sent: a
    // missing rate or a file too short for the pitch search gives no figure, not a 0.
    const struct
    {
        const char* mode;
        int numSamples;
        double sampleRate;
        std::vector<double> expected;
    } cases[] = {
        { "Length", 44100, 44100.0, { 1000.0 } }, { "Length", 22050, 0.0, {} }, // no rate, no length
        { "Peak", 44100, 44100.0, { 0.75 } },     { "Pitch", 44100, 44100.0, { 441.0 } },
        { "Pitch", 4096, 44100.0, {} }, // no window fits
        { "Pitch", 44100, 88200.0, { 882.0 } },
    };

    for (const auto& c : cases)
    {
        // The mode is set before the file arrives, because the analysis runs with the mode in
        // force when the data is handed over.
        node->setNodeProperty (PropertyIds::Mode, juce::String (c.mode));
        // Cleared after the mode change, so that the list holds what the new file alone brings
        // about.
        r.values.clear();
        object->setExternalData (recordOf (file, c.numSamples, c.sampleRate), 0);
        ASSERT_EQ (r.values.size(), c.expected.size()) << c.mode << " " << c.numSamples;

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR (r.values[i].second, c.expected[i], c.expected[i] * 0.01) << c.mode;
    }

    // A new mode asks the file the analysis ran on to hand its content over again.
    juce::ReferenceCountedObjectPtr<vezu::MultiChannelAudioBuffer> owner (new vezu::MultiChannelAudioBuffer());
    auto d = recordOf (file, 44100, 44100.0);
    d.obj = owner.get();
    object->setExternalData (d, 0);
    // The starting point of the check: handing over the file must not itself leave an event
    // pending, or the one expected after the mode change would prove nothing.
    ASSERT_EQ (owner->getUpdater().getPendingType(), vezu::ComplexDataUIUpdaterBase::EventType::Idle);
    node->setNodeProperty (PropertyIds::Mode, juce::String ("Length"));
    EXPECT_EQ (owner->getUpdater().getPendingType(), vezu::ComplexDataUIUpdaterBase::EventType::ContentChanged);

    // An empty record changes nothing; silence is not sent.
    r.values.clear();
    // An empty record has no samples, rate or owner, so it must pass without a value and without
    // reading any data.
    object->setExternalData (diza::ExternalData(), 0);
    file.clear();
    node->setNodeProperty (PropertyIds::Mode, juce::String ("Peak"));
    object->setExternalData (recordOf (file, 44100, 44100.0), 0);
    // Covers both steps above: neither the empty record nor the peak of 0 in silence may reach the
    // target.
    EXPECT_TRUE (r.values.empty());
}

// A timer's value source can be held weakly: the reference empties when its timer goes.
TEST (ClockAndEventNodes, ATimersValueSourceCanBeHeldWeakly)
{
    NodePropertyRegistry::Holder registry;
    auto t = std::make_unique<timer<1>>();
    // Refers to the source inside the timer, which has no lifetime of its own, and does not keep
    // the timer alive.
    const juce::WeakReference<diza_timer> source (&t->source);

    EXPECT_EQ (source.get(), &t->source);
    // Destroys the timer and with it the source, whose destructor has to empty the weak reference;
    // otherwise a holder would be left with a dangling pointer.
    t.reset();
    EXPECT_EQ (source.get(), nullptr);
}

// Timers in "Random" take turns on one 48-bit sequence: what one draws is the step after what
// another drew before it.
TEST (ClockAndEventNodes, TimersDrawTheirRandomValuesFromOneSharedSequence)
{
    NodePropertyRegistry::Holder registry;
    timer<1> a, b;
    a.source.onModeChange ("Random");
    b.source.onModeChange ("Random");

    // The elements of a braced list are evaluated from left to right, so the draws really
    // alternate between the two timers. As function arguments their order would be open.
    const double draws[] = { a.source.getTimerValue(), b.source.getTimerValue(), a.source.getTimerValue(),
                             b.source.getTimerValue() };

    // The first value holds the upper 32 of the seed's 48 bits; one of the 65536 seeds it leaves
    // must give the other three in turn.
    constexpr juce::uint64 mask = (1ull << 48) - 1;
    // A draw is a 32-bit number divided by 2^32. A double has 53 bits of precision, so multiplying
    // gives that number back exactly, and the shift puts it into the upper 32 of 48 bits.
    const auto high = (juce::uint64) (draws[0] * 4294967296.0) << 16;
    bool found = false;

    // Tries each value of the 16 bits the first draw does not show. A chance hit is practically
    // ruled out, since a candidate has to match three further 32-bit numbers.
    for (juce::uint64 low = 0; low < 65536 && !found; ++low)
    {
        auto seed = high | low;
        found = true;

        for (size_t i = 1; i < 4 && found; ++i)
        {
            // One step of the linear congruential generator that juce::Random uses. The product
            // may overflow 64 bits, but unsigned arithmetic wraps, and this leaves the lower 48
            // bits kept by the mask intact.
            seed = (seed * 25214903917ull + 11ull) & mask;
            // Dividing by a power of two is exact, so the values can be compared without a
            // tolerance. The first mismatch ends the inner loop and moves on to the next
            // candidate.
            found = (double) (juce::uint32) (seed >> 16) / 4294967296.0 == draws[i];
        }
    }

    EXPECT_TRUE (found);
}

TEST (ClockAndEventNodes, TimersDrawRandomValuesOnTwoThreads)
{
    NodePropertyRegistry::Holder registry;
    timer<1> a, b;
    a.source.onModeChange ("Random");
    b.source.onModeChange ("Random");

    std::vector<double> fromA, fromB;

    // Both threads draw at the same time, but each fills its own vector, so the shared random
    // sequence is the one thing they compete for.
    std::thread other (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
                fromB.push_back (b.source.getTimerValue());
        });

    for (int i = 0; i < 2000; ++i)
        fromA.push_back (a.source.getTimerValue());

    // The join must come before fromB is read, and before the assertions: one of them leaving the
    // test with the thread still joinable would end the whole program.
    other.join();

    for (const auto* values : { &fromA, &fromB })
        for (auto v : *values)
            ASSERT_TRUE (v >= 0.0 && v < 1.0);

    // Two timers that each ran through a private sequence from the same seed would give equal
    // lists.
    EXPECT_NE (fromA, fromB);
}

TEST (ClockAndEventNodes, ATimersIntervalFollowsTheRateItIsPreparedWith)
{
    NodePropertyRegistry::Holder registry;
    timer<1> t;
    t.setInterval (500.0); // counted at 44.1 kHz before any preparation
    // 500 ms x 44.1 = 22050. The interval is usable before any preparation because a rate is
    // assumed until the real one is known.
    EXPECT_EQ (t.getState (0).samplesBetweenTicks.get(), 22050);

    PrepareSpecs specs;
    specs.sampleRate = 48000.0;
    specs.blockSize = 512;
    specs.numChannels = 1;
    // The interval is not set again, so the timer must have kept the milliseconds and count them
    // anew at the new rate: 500 x 48 = 24000.
    t.prepare (specs);
    EXPECT_EQ (t.getState (0).samplesBetweenTicks.get(), 24000);

    // An exact half of a sample goes to the even count, when set and when prepared again.
    specs.sampleRate = 1000.0;
    t.prepare (specs);

    // At 1 kHz a millisecond is one sample, so the fractions reach the rounding unchanged: 2.5
    // goes down to 2 but 3.5 up to 4. The last pair shows that an interval may round to 0 samples.
    for (const auto& [ms, samples] : { std::pair (2.5, 2), std::pair (3.5, 4), std::pair (0.5, 0) })
    {
        t.setInterval (ms);
        EXPECT_EQ (t.getState (0).samplesBetweenTicks.get(), samples) << ms;
    }

    // At 2 kHz these 1.25 ms are 2.5 samples, again an exact half, now met on the way through
    // prepare. Rounding halves upwards would give 3.
    t.setInterval (1.25);
    specs.sampleRate = 2000.0;
    t.prepare (specs);
    EXPECT_EQ (t.getState (0).samplesBetweenTicks.get(), 2);
}

TEST (ClockAndEventNodes, TheMidiLogicGivesEachModesValueAndMarksEachNewOneForItsMeter)
{
    using T = vezu::VezuEvent::Type;

    // Where gives is false, value is a filler: the event was not meant for the mode, and the
    // output is not compared.
    struct Case
    {
        const char* mode;
        T type;
        int note, velocity, transpose;
        bool gives;
        double value;
        int changed; // the meter's flag after the event
    };

    // One logic runs through the table: a repeated value leaves the flag clear.
    const Case cases[] = {
        { "Gate", T::NoteOn, 60, 100, 0, true, 1.0, 1 },
        { "Gate", T::NoteOff, 60, 0, 0, true, 0.0, 1 },
        { "Gate", T::Controller, 1, 64, 0, false, 0.0, 0 },
        { "Velocity", T::NoteOn, 60, 127, 0, true, 1.0, 1 },
        { "Velocity", T::NoteOn, 62, 127, 0, true, 1.0, 0 },
        { "Velocity", T::NoteOff, 62, 0, 0, false, 0.0, 0 },
        { "NoteNumber", T::NoteOn, 60, 100, 12, true, 72.0 / 127.0, 1 },
        { "Frequency", T::NoteOn, 69, 100, 0, true, 440.0 / 20000.0, 1 },
        { "velocity", T::NoteOn, 57, 100, 0, true, 220.0 / 20000.0, 1 }, // not a mode: "Frequency" stays
    };

    midi_logic::dynamic logic;

    {
        // A name outside the table from the start keeps the first mode, "Gate".
        midi_logic::dynamic fresh;
        // Mode names are matched with their case, so "gate" is unknown. An unknown name leaves the
        // current mode as it is, which for a new object is the first.
        fresh.onModeChange ("gate");
        EXPECT_EQ (fresh.getModeIndex(), 0);
        double v = -1.0;
        EXPECT_TRUE (fresh.getMidiValue (vezu::VezuEvent (T::NoteOn, 60, 100, 1), v));
        EXPECT_EQ (v, 1.0);
    }

    for (const auto& c : cases)
    {
        // The mode is set again in each row, even when it stays the same. That must not mark the
        // meter, or the second "Velocity" row would find the flag set.
        logic.onModeChange (c.mode);
        vezu::VezuEvent e (c.type, (uint8_t) c.note, (uint8_t) c.velocity, 1);
        // The transposition counts for the note number: note 60 moved up by 12 gives 72 / 127.
        e.setTransposeAmount (c.transpose);
        // A start value outside the valid range, so an output that was never written cannot be
        // mistaken for a result.
        double v = -1.0;
        const bool gives = logic.getMidiValue (e, v);
        const std::string label = std::string (c.mode) + " " + std::to_string (c.note);

        EXPECT_EQ (gives, c.gives) << label;
        if (c.gives)
        {
            EXPECT_NEAR (v, c.value, 1.0e-6) << label;
        }
        // Reading the flag also clears it, so it is read once for each row; a skipped read would
        // carry the mark into the next row.
        EXPECT_EQ (logic.display.takeChange() ? 1 : 0, c.changed) << label;
    }

    EXPECT_EQ (logic.getModeIndex(), 3);
    // Note 57 is an octave below 440 Hz, and the frequency is scaled by 20 kHz: 220 / 20000 =
    // 0.011. The meter keeps it as a float.
    EXPECT_FLOAT_EQ (logic.display.lastValue.get(), (float) (220.0 / 20000.0));

    // "Random": a new number in [0, 1) on each note-on.
    logic.onModeChange ("Random");
    for (int i = 0; i < 20; ++i)
    {
        double v = -1.0;
        // The same event is sent twenty times, as the value depends on the draw and not on the
        // note or its velocity.
        ASSERT_TRUE (logic.getMidiValue (vezu::VezuEvent (T::NoteOn, 60, 100, 1), v));
        EXPECT_TRUE (v >= 0.0 && v < 1.0) << v;
    }
}

TEST (ClockAndEventNodes, TheTimerValueFollowsItsModeAndMarksEveryTick)
{
    struct Case
    {
        const char* mode;
        std::vector<double> values;
    };

    // Ping gives 1 on each tick, and Toggle starts with 1 and then alternates. Custom and an
    // unknown name both give 0, but they still count as ticks and mark the display.
    const Case cases[] = {
        { "Ping", { 1.0, 1.0, 1.0 } },
        { "Toggle", { 1.0, 0.0, 1.0 } },
        { "Custom", { 0.0, 0.0 } },
        { "Unknown", { 0.0 } },
    };

    for (const auto& c : cases)
    {
        // A new timer for each row, because Toggle remembers its last state. It works without a
        // call to prepare, and so without a voice handler.
        diza_timer t;
        t.onModeChange (c.mode);

        for (auto expected : c.values)
        {
            EXPECT_EQ (t.getTimerValue(), expected) << c.mode;
            // Reading the last value must not advance the timer; in Toggle a second tick here
            // would flip the state and spoil the next round.
            EXPECT_EQ (t.getLastValue(), expected) << c.mode;
            EXPECT_TRUE (t.readDisplayFlag()) << c.mode; // also for a repeated value
            // The first read has taken the flag, so a second one without a tick in between finds
            // nothing new.
            EXPECT_FALSE (t.readDisplayFlag()) << c.mode;
        }
    }

    diza_timer random;
    random.onModeChange ("Random");
    const auto v = random.getTimerValue();
    EXPECT_TRUE (v >= 0.0 && v < 1.0);
    EXPECT_EQ (random.getCodeTemplate(), juce::String());
    EXPECT_TRUE (random.getOptionFlag());
}

} // namespace radedodade::control

namespace radedodade::control
{

TEST (ClockAndEventNodes, TheTimerToggleWithoutACurrentVoiceGivesTheLastStateFlipped)
{
    diza_timer t;
    t.onModeChange ("Toggle");
    PolyHandler handler (true);
    // The timer now asks this handler for the current voice on each draw, so the handler has to
    // stay alive for as long as values are drawn.
    t.prepare (&handler);

    {
        // Voice 255 alone: it now holds 1, every other voice 0.
        const PolyHandler::ScopedVoiceSetter voice (handler, 255);
        EXPECT_EQ (t.getTimerValue(), 1.0);
    }

    // Outside a voice all flip: voice 0 to 1, the last voice back to 0.
    EXPECT_EQ (t.getTimerValue(), 0.0);
    // Of all the voices flipped by the call above, the last one gives the value reported. Had
    // voice 0 counted instead, it would be 1.
    EXPECT_EQ (t.getLastValue(), 0.0);

    {
        // Voice 0 never ticked by itself, but the call outside a voice had turned it to 1, so its
        // first own tick gives 0 and not the usual 1.
        const PolyHandler::ScopedVoiceSetter voice (handler, 0);
        EXPECT_EQ (t.getTimerValue(), 0.0);
    }
}

} // namespace radedodade::control
