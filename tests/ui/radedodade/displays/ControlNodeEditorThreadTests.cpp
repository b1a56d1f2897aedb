// The editors of the MIDI node, the fader and the smoother poll the display records their nodes
// write on the audio thread: an audio thread plays notes, moves the fader and smooths a value
// while the message thread ticks and paints the editors.

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "radedodade/core/WrapperNode.h"
#include "runtime/events/VezuEvent.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/NodeComponent.h"

#include "ui/radedodade/displays/ControlNodeEditorsFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace radedodade::control
{
namespace
{

TEST (ControlNodeEditorThreads, EditorsTakeTheRecordsTheAudioThreadWrites)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    vezu::test::ScopedControlNodeEditors editorCreators;

    DspNetwork::Ptr network = new DspNetwork (testing::makeNetwork (
        "net", { testing::makeNode ("midi", "control.midi"), testing::makeNode ("fader", "control.xfader"),
                 testing::makeNode ("smoother", "control.smoothed_parameter") }));

    const auto objectOf = [&] (const char* id)
    { return static_cast<WrapperNode*> (network->getNodeWithId (id))->getWrappedObject(); };

    auto* midiNode = static_cast<midi<midi_logic::dynamic>*> (objectOf ("midi"));
    auto* faderNode = static_cast<xfader<>*> (objectOf ("fader"));
    auto* smootherNode = static_cast<smoothed_parameter<1>*> (objectOf ("smoother"));

    std::unique_ptr<juce::Component> editors[3];
    juce::OwnedArray<NodeComponent> boxes;
    int index = 0;

    for (const char* id : { "midi", "fader", "smoother" })
    {
        auto* node = network->getNodeWithId (id);
        editors[index].reset (static_cast<WrapperNode*> (node)->createExtraComponent());
        ASSERT_NE (editors[index], nullptr) << id;
        auto* box = boxes.add (new NodeComponent (node));
        box->setSize (300, 260);
        box->addAndMakeVisible (*editors[index]);
        ++index;
    }

    auto& midiEditor = dynamic_cast<midi_logic::dynamic::editor&> (*editors[0]);
    auto& faderEditor = dynamic_cast<faders::dynamic::editor&> (*editors[1]);
    auto& smootherEditor = dynamic_cast<smoothers::dynamic_base::editor&> (*editors[2]);

    PrepareSpecs specs;
    specs.sampleRate = 44100.0;
    specs.blockSize = 64;
    specs.numChannels = 2;
    smootherNode->prepare (specs);

    std::atomic<bool> done{ false };
    std::thread audio (
        [&]
        {
            ProcessDataDyn block;
            for (int i = 0; i < 4000; ++i)
            {
                vezu::VezuEvent on (vezu::VezuEvent::Type::NoteOn, (uint8_t) (40 + i % 40), 100, 1);
                vezu::VezuEvent off (vezu::VezuEvent::Type::NoteOff, (uint8_t) (40 + i % 40), 0, 1);
                midiNode->handleVezuEvent (i % 2 == 0 ? on : off);
                faderNode->setValue ((double) (i % 100) / 100.0);
                smootherNode->setValue ((double) (i % 7) / 7.0);
                smootherNode->process (block);
            }
            done = true;
        });

    juce::Image img (juce::Image::ARGB, 300, 260, true);
    int ticks = 0;

    while (!done || ticks < 3)
    {
        midiEditor.getMeter().timerCallback();
        midiEditor.timerCallback();
        faderEditor.getGraph().timerCallback();
        smootherEditor.timerCallback();

        juce::Graphics g (img);
        for (auto& e : editors)
            e->paintEntireComponent (g, true);

        ++ticks;
    }

    audio.join();

    // The last writes are taken once the audio thread has stopped.
    midiEditor.getMeter().timerCallback();
    faderEditor.getGraph().timerCallback();
    EXPECT_FLOAT_EQ (midiEditor.getMeter().getLeftValue(), 0.0f); // the last event was a note-off
    EXPECT_NEAR (faderEditor.getGraph().getInputValue(), 0.99, 1.0e-6);
    smootherEditor.timerCallback();
    EXPECT_FALSE (midiNode->mode.display.takeChange());
}

} // namespace
} // namespace radedodade::control
