// What the start-up hands the main controller: the project's fonts, include scripts and the
// look-and-feel of its widgets.

#include "FrontendTestSupport.h"
#include "support/MessageLoop.h"
#include "ui/look/GlobalVezuLookAndFeel.h"

// Creates a product processor for each test, without an editor, and asks it for what start-up and
// later setting changes left in its parts: fonts, scripts, voice limits, expansions, cable editors
// and host parameters. Each test declares its settings folder before the processor, so the folder
// object is there first and is destroyed last. Changes that arrive through the message loop are
// awaited by pumping it; the others are checked straight after the call. The last test destroys
// the processor itself and reads what a listener noted meanwhile.
TEST (FrontendServices, TheProjectsFontsAndIncludeScriptsReachTheMainController)
{
    using namespace vezu;
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();

    // Lato Regular and Bold with their ids, Lato Black named by its typeface.
    EXPECT_EQ (processor->getNumCustomFonts(), 3);
    const auto regular = processor->findCustomTypeface ("regular");
    ASSERT_NE (regular, nullptr);
    EXPECT_EQ (regular->getName(), "Lato");
    // Compared by pointer: the font string must resolve to the very typeface object found above,
    // not to an installed font that is also called "Lato".
    EXPECT_EQ (processor->getFontFromString ("regular", 16.0f).getTypefacePtr(), regular);
    // "Default" stands for the global font, size included: the height is compared with the global
    // font's own, not with the 16 asked for.
    EXPECT_EQ (processor->getFontFromString ("Default", 16.0f).getHeight(), processor->getGlobalFont().getHeight());

    const auto scripts = processor->getExternalScriptData();
    ASSERT_GT (scripts.getNumChildren(), 0);
    // The expected name and text both come from the script tree, so the lookup is checked without
    // fixing a file name of the project here.
    const auto name = scripts.getChild (0)["FileName"].toString();
    EXPECT_EQ (processor->getEmbeddedScriptContent (name), scripts.getChild (0)["Content"].toString());

    auto* main = dynamic_cast<GlobalVezuLookAndFeel*> (processor->getGlobalLookAndFeel());
    ASSERT_NE (main, nullptr);

    // The main look takes each new global font.
    processor->changeGlobalFont ("regular");
    EXPECT_EQ (main->getPopupFont().getTypefacePtr(), regular);
    // The new global font changes the typeface of the popup font, while its height is expected to
    // be 14.
    EXPECT_FLOAT_EQ (main->getPopupFont().getHeight(), 14.0f);
}

#include "modules/effects/ConvolutionEffect.h"
#include "processors/core/ProcessorIterator.h"

TEST (FrontendServices, VoiceLimitsNonRealtimeModeAndChannelCountReachTheModules)
{
    using namespace vezu;
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();
    auto& root = processor->getRootChain();

    // The voice amount multiplier setting (2 without a settings file) halves limits above 8.
    EXPECT_FLOAT_EQ (processor->MainController::getVoiceAmountMultiplier(), 0.5f);
    // 64 x 0.5 gives the 32 expected below. The limit of 8 set next is not above the threshold, so
    // it stays 8 and does not become 4.
    root.setVoiceLimit (64);
    EXPECT_EQ (root.getEffectiveVoiceLimit(), 32);
    root.setVoiceLimit (8);
    EXPECT_EQ (root.getEffectiveVoiceLimit(), 8);

    // Offline rendering reaches the convolutions soon after the switch (on the message thread).
    ProcessorIterator<ConvolutionEffect> it (&root);
    auto* convolution = it.getNextProcessor();
    ASSERT_NE (convolution, nullptr);
    // The flag is not expected on the effect straight after this call, hence the pumping.
    // Switching back is awaited as well, which shows that both directions arrive.
    processor->setNonRealtime (true);
    EXPECT_TRUE (test::pumpUntil ([&] { return convolution->isNonRealtime(); }));
    processor->setNonRealtime (false);
    EXPECT_TRUE (test::pumpUntil ([&] { return !convolution->isNonRealtime(); }));

    // The render buffer follows the root's channel count.
    processor->prepareToPlay (48000.0, 512);
    // Goes up to 4 channels and back to 2, so a buffer that only ever grew would fail the second
    // check.
    root.getMatrix().setNumSourceChannels (4);
    EXPECT_EQ (processor->getNumRenderBufferChannels(), 4);
    root.getMatrix().setNumSourceChannels (2);
    EXPECT_EQ (processor->getNumRenderBufferChannels(), 2);
}

#include "engine/expansions/ExpansionHandler.h"

TEST (FrontendServices, TheProjectsExpansionTypeSwitchesPacksOffBeforeTheFirstScan)
{
    using namespace vezu;
    test::ScopedSettingsFolder settings;

    // A pack already in the folder: the scan at start-up makes nothing of it.
    const auto pack = settings.folder.getChildFile ("Expansions").getChildFile ("Pack");
    // The pack has to be on disk before the processor is created, because the scan belongs to its
    // start-up. Written later, it would leave the count at 0 for the wrong reason.
    pack.createDirectory();
    pack.getChildFile ("expansion_info.xml").replaceWithText ("<ExpansionInfo Name=\"Pack\"/>");

    auto processor = test::createProductProcessor();
    auto& handler = *processor->getExpansionHandler();

    EXPECT_EQ (handler.getExpansionTypeName(), "Disabled");
    EXPECT_FALSE (handler.isEnabled());
    EXPECT_EQ (handler.getNumExpansions(), 0);
    EXPECT_FALSE (handler.createAvailableExpansions()) << "the creation function makes no expansion";
    // The pack's folder exists, yet its wildcard leads to the product's own file handler, since no
    // expansion was made of it. The cast makes both sides the same base pointer type for the
    // comparison.
    EXPECT_EQ (handler.getFileHandler ("{EXP::Pack}a.png"), (FileHandlerBase*) processor->getFrontendHandler());
}

#include "radedodade/core/DspNetwork.h"
#include "radedodade/core/DspNetworkHolder.h"
#include "radedodade/core/WrapperNode.h"
#include "scripting/processor/JavascriptMasterEffect.h"
#include "ui/radedodade/DynamicCableEditor.h"

TEST (FrontendServices, SendAndReceiveNodesShowTheirCableEditor)
{
    using namespace vezu;
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();

    ProcessorIterator<JavascriptMasterEffect> it (&processor->getRootChain());
    auto* fx = it.getNextProcessor();
    ASSERT_NE (fx, nullptr);
    // The cast picks the effect's network holder base, whose getOrCreate makes the network
    // "cables" that both nodes are created in.
    auto* network = static_cast<radedodade::DspNetwork::Holder&> (*fx).getOrCreate ("cables");
    ASSERT_NE (network, nullptr);

    for (const auto* path : { "routing.send", "routing.receive" })
    {
        SCOPED_TRACE (path);
        // The node's id is the part of the path after the first dot: "routing.send" gives "send".
        // The two differ, so both nodes can live in the same network.
        auto* node = dynamic_cast<radedodade::WrapperNode*> (
            network->create (path, juce::String (path).fromFirstOccurrenceOf (".", false, false)).getObject());
        ASSERT_NE (node, nullptr);

        // The caller owns the returned component, so the unique_ptr deletes it each round. If a
        // node returned none, the cast below would yield null and fail the check.
        std::unique_ptr<juce::Component> editor (node->createExtraComponent());
        EXPECT_NE (dynamic_cast<radedodade::cable::dynamic::editor*> (editor.get()), nullptr);
    }
}

#include "control/ControlledObject.h"
#include "engine/KillStateHandler.h"
#include "engine/ProcessorChangeHandler.h"
#include "engine/automation/VezuPluginParameterBase.h"

TEST (FrontendServices, TheDestructorDetachesTheHostParametersFirstAndClearsTheTreeBeforeItGoes)
{
    using namespace vezu;
    test::ScopedSettingsFolder settings;
    auto processor = test::createProductProcessor();

    // Told of the shutdown, and of the cleared tree, while the processor goes.
    struct Witness final : ControlledObject, ProcessorChangeHandler::Listener
    {
        explicit Witness (FrontendProcessor& p) : ControlledObject (&p, true), processor (p) {}

        // Runs inside the processor's destructor, while its parameter list can still be read. The
        // results are combined with "and", so a single parameter that is still connected turns the
        // flag false for good; parameters of other types are passed over.
        void shutdown() override
        {
            for (auto* parameter : processor.getParameters())
                if (auto* v = dynamic_cast<VezuPluginParameterBase*> (parameter))
                    allDetachedAtShutdown = allDetachedAtShutdown && v->isDisconnected();
        }

        void moduleListChanged (EngineModule*, int eventType) override
        {
            // The state is copied at the moment of the event, as the processor can't be asked once
            // it is gone. If the event never came, the -1 would remain.
            if (eventType == ProcessorChangeHandler::TreeCleared)
                stateWhenCleared = processor.getKillStateHandler().getState();
        }

        FrontendProcessor& processor;
        bool allDetachedAtShutdown = true;
        int stateWhenCleared = -1;
    } witness (*processor);

    // With no parameters at all, the loop in shutdown() would check nothing and the flag would
    // stay true.
    ASSERT_GT (processor->getParameters().size(), 0);
    processor->getProcessorChangeHandler().addProcessorChangeListener (&witness);
    // Destroys the processor while the witness still lives. Left to the end of the scope, the
    // witness would go first, being declared later, and could record nothing.
    processor = nullptr;

    EXPECT_TRUE (witness.allDetachedAtShutdown);
    EXPECT_EQ (witness.stateWhenCleared, (int) KillStateHandler::ShutdownRequested);
}
