// A script component can outlive its content: a queued script job holds it until the job goes.
// Script objects and the content itself can outlive their module.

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

TEST (ScriptComponentLifetime, ScriptObjectsAndTheContentKeptBeyondTheirModuleFindNoProcessor)
{
    RootChainHost mc;
    auto module = std::make_unique<JavascriptMidiProcessor> (mc.controller(), "Interface");
    compileScript (*module, "const var list = Engine.createMidiList();");

    const auto list = evaluateLocked (*module, "list");
    auto* object = dynamic_cast<ConstScriptingObject*> (list.getObject());
    ASSERT_NE (object, nullptr);

    // The content is a script object of the module too, its host seen as a script processor.
    ScriptingApi::Content::Ptr content (module->getContent());
    const ScriptingObject& contentObject = *content;
    JavascriptProcessor* const processor = module.get();
    EXPECT_EQ (contentObject.getScriptProcessor(), processor);
    EXPECT_EQ (object->getScriptProcessor(), processor);
    EXPECT_EQ (content->getScriptProcessor(), module.get());

    module = nullptr;

    EXPECT_EQ (contentObject.getScriptProcessor(), nullptr);
    EXPECT_EQ (object->getScriptProcessor(), nullptr);
}

} // namespace vezu::test
