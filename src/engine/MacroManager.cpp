#include "engine/MacroManager.h"

#include "engine/MainController.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

MacroManager::MacroManager (MainController& mc)
    : automationHandler (std::make_unique<MidiControllerAutomationHandler> (&mc))
{
}

MacroManager::~MacroManager() = default;

void MacroManager::removeMacroControlsFor (Processor* p)
{
    // One asynchronous message per removed connection, then the chain's macro change.
    if (macroChain != nullptr && p != macroChain)
        macroChain->removeAllConnectionsOf (p, dispatch::sendNotificationAsync);
}

} // namespace vezu
