// The inline editor of the voice nodes: its text for the host's voice count, the panic button's
// place, and what a click on it asks of the host.

#include "support/MessageLoop.h"
#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/WrapperNode.h"
#include "support/radedodade/TestNodes.h"
#include "ui/radedodade/VoiceManagerEditor.h"

#include <gtest/gtest.h>

namespace radedodade::envelope
{
namespace
{

using Editor = voice_manager_base::editor;

struct Resetter : public diza::Types::VoiceResetter
{
    void onVoiceReset (bool all, int index) override { calls.push_back ({ all, index }); }
    int getNumActiveVoices() const override { return numVoices; }
    std::vector<std::pair<bool, int>> calls;
    int numVoices = 0;
};

TEST (VoiceManagerEditor, ShowsTheActiveVoicesAndPanicsThroughTheResetter)
{
    juce::ScopedJuceInitialiser_GUI gui;
    NodePropertyRegistry::Holder registry;
    Editor::registerFactory();

    DspNetwork network (testing::makeNetwork ("net", { testing::makeNode ("vm", "envelope.voice_manager"),
                                                       testing::makeNode ("sk", "envelope.silent_killer") }),
                        nullptr, true);
    network.setNumChannels (2);
    network.prepareToPlay (44100.0, 64);

    for (auto* id : { "vm", "sk" })
    {
        SCOPED_TRACE (id);
        std::unique_ptr<juce::Component> c (
            dynamic_cast<WrapperNode*> (network.getNodeWithId (id))->createExtraComponent());
        auto* e = dynamic_cast<Editor*> (c.get());
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (e->getWidth(), 256);
        EXPECT_EQ (e->getHeight(), 42);

        // Without a resetter: the hint, and the button does nothing.
        EXPECT_EQ (e->getText(), "    Add a RadedodadeVoiceKillerEnvelope.");
        e->getPanicButton().triggerClick();
        vezu::test::pumpPosted();

        Resetter r;
        network.getPolyHandler()->voiceResetter = &r;

        for (auto [n, text] :
             { std::pair<int, const char*>{ 0, "0 active voices" }, { 1, "1 active voice" }, { 3, "3 active voices" } })
        {
            r.numVoices = n;
            e->timerCallback();
            EXPECT_EQ (e->getText(), text);
        }

        e->getPanicButton().triggerClick();
        vezu::test::pumpUntil ([&] { return !r.calls.empty(); });
        EXPECT_EQ (r.calls, (std::vector<std::pair<bool, int>>{ { true, -1 } }));
        EXPECT_EQ (e->getPanicButton().getTooltip(), "Send a reset message for all active voices");

        EXPECT_TRUE (e->createComponentSnapshot (e->getLocalBounds()).isValid());

        e->setSize (30, 42);
        EXPECT_EQ (e->getPanicButton().getBounds(), juce::Rectangle<int> (4, 4, 22, 24));

        network.getPolyHandler()->voiceResetter = nullptr;
    }
}

} // namespace
} // namespace radedodade::envelope
