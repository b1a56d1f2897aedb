// MIDI learn in the product: a restored assignment to an interface control drives that
// control, and the state gives it back.

#include "FrontendTestSupport.h"

#include "processors/core/ProcessorHelpers.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "runtime/events/VezuEvent.h"

namespace
{

using namespace vezu;

TEST (MidiLearnState, AnAssignmentToAnInterfaceControlDrivesItAndComesBack)
{
    test::ScopedSettingsFolder settings;
    auto p = test::createProductProcessor();
    auto& handler = *p->getMidiAutomationHandler();

    auto automation = test::interfaceMidiAutomation ("Drive");

    juce::ValueTree state ("ControlData");
    state.appendChild (automation, nullptr);
    juce::MemoryOutputStream out;
    state.writeToStream (out);
    p->setStateInformation (out.getData(), (int) out.getDataSize());

    ASSERT_EQ (handler.getNumActiveConnections(), 1);
    const auto data = handler.getDataAtIndex (0);
    auto* interface = ProcessorHelpers::findProcessorById (&p->getRootChain(), "Interface");
    ASSERT_NE (interface, nullptr);
    ASSERT_EQ (data.processor.get(), interface);
    EXPECT_EQ (interface->getIdentifierForParameterIndex (data.attribute).toString(), "Drive");
    EXPECT_EQ (MidiControllerAutomationHandler::getPrettyNameForAutomatedParameter (data), "Drive");

    EXPECT_TRUE (handler.handleControllerMessage (VezuEvent (juce::MidiMessage::controllerEvent (1, 21, 127))));
    EXPECT_FLOAT_EQ (interface->getAttribute (data.attribute), 10.0f);

    juce::MemoryBlock saved;
    p->getStateInformation (saved);
    const auto back =
        juce::ValueTree::readFromData (saved.getData(), saved.getSize()).getChildWithName ("MidiAutomation");
    ASSERT_EQ (back.getNumChildren(), 1);
    EXPECT_EQ (back.getChild (0)["Attribute"].toString(), "Drive");
    EXPECT_EQ (back.getChild (0)["Processor"].toString(), "Interface");
}

} // namespace
