// The main controller's macro manager: the chain whose macros lose a module's connections when
// the module goes, and the MIDI-learn handler it owns.
#include "engine/MacroManager.h"

#include "engine/MainController.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "support/ChunkProbe.h"
#include "support/ModuleHostFixtures.h"

#include <gtest/gtest.h>

namespace vezu::test
{

TEST (MacroManager, AModuleLeavesTheMacrosOfTheMacroChainUnlessItIsThatChain)
{
    RootChainHost mc;
    auto& manager = mc.controller()->getMacroManager();
    auto& root = mc.root();
    ASSERT_EQ (manager.getMacroChain(), &root);
    EXPECT_EQ (&manager.getMidiControllerAutomationHandler(), mc.host()->getMidiAutomationHandler());

    auto& probe = ChunkProbe::installAsOnlyEffect (*mc.host());
    const auto connect = [&] (int macro) {
        root.addControlledParameter (macro, probe.getId(), 0, "Level", {}, { 0.0, 1.0 });
    };

    struct Case
    {
        const char* what;
        bool withChain;
        bool forTheChain;
        int left;
    };

    const Case cases[] = {
        { "the module's connections go from every macro", true, false, 0 },
        { "the macro chain itself removes nothing", true, true, 1 },
        { "without a macro chain nothing happens", false, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        connect (6); // a parameter belongs to one macro at a time
        manager.setMacroChain (c.withChain ? &root : nullptr);
        manager.removeMacroControlsFor (c.forTheChain ? static_cast<Processor*> (&root) : &probe);
        manager.setMacroChain (&root);

        EXPECT_EQ (root.getMacroControlData (6)->getNumParameters(), c.left);
        root.getMacroControlData (6)->removeAllParametersWithProcessor (&probe);
    }
}

} // namespace vezu::test
