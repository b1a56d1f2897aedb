// A script component can outlive its content: a queued script job holds it until the job goes.

#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ScriptedInterface.h"

#include <gtest/gtest.h>

namespace vezu::test
{

TEST (ScriptComponentLifetime, AComponentReleasedAfterItsContentIsGoneTouchesNothing)
{
    RootChainHost mc;
    auto module = std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Interface");
    compileScript (*module, "const var k = Content.addKnob(\"Knob\", 0, 0);");

    juce::ReferenceCountedObjectPtr<ScriptingApi::Content::ScriptComponent> kept (
        module->getContent()->getComponent ("Knob"));
    ASSERT_NE (kept, nullptr);

    module = nullptr;
    kept = nullptr; // the sanitizers see any use of the content here
}

} // namespace vezu::test
