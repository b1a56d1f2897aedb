// The interface script's start: its callbacks are deferred and every module reference it takes
// in onInit resolves to a module of the embedded tree.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorIterator.h"
#include "scripting/api/modules/ScriptingModuleReferences.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

namespace vezu
{

TEST (InterfaceReferences, TheInterfaceDefersItsCallbacksAndEveryReferenceItDrivesResolves)
{
    const test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    ASSERT_NE (p, nullptr);

    auto* interface = test::findInterfaceScript (*p);

    ASSERT_NE (interface, nullptr);
    ASSERT_TRUE (interface->getLastResult().wasOk()) << interface->getLastResult().getErrorMessage();
    EXPECT_TRUE (interface->isDeferred());

    for (const auto& line : test::drainConsole (*p))
    {
        EXPECT_FALSE (line.contains ("was not found")) << line;
        EXPECT_FALSE (line.contains ("Assertion failure")) << line;
    }

    auto* engine = interface->getScriptEngine();
    ASSERT_NE (engine, nullptr);
    const auto modules = engine->evaluate ("DrivenModules");
    ASSERT_TRUE (modules.isArray());
    // The ten modules the controls drive and the Input stage, which the in meters read.
    EXPECT_EQ (modules.size(), 11);

    for (const auto& m : *modules.getArray())
    {
        auto* ref = dynamic_cast<ScriptingObjects::ModuleReference*> (m.getObject());
        ASSERT_NE (ref, nullptr);
        ASSERT_NE (ref->getModule(), nullptr);
        EXPECT_TRUE (ref->objectExists()) << ref->getModule()->getId();
    }

    // The cabinet's file comes through its audio-sample reference.
    auto* cabFile =
        dynamic_cast<ScriptingObjects::ScriptingAudioSampleProcessor*> (engine->evaluate ("CabIrFile").getObject());
    ASSERT_NE (cabFile, nullptr);
    EXPECT_EQ (cabFile->getModule()->getId(), "CabIr");
}

} // namespace vezu
