// The main controller's macro manager: the chain whose macro controls the instance has (the
// frontend's main chain) and the MIDI-learn handler, for the instance's whole lifetime.
#pragma once

#include <memory>

namespace vezu
{

class MainController;
class MidiControllerAutomationHandler;
class ModulatorSynthChain;
class Processor;

/** The learn-mode macro index and the exclusive and frontend-macro flags are kept where the
    modules and scripts below the engine read them: the module host and the macro chain. */
class MacroManager
{
public:
    /** The MIDI-learn handler is made for the main controller. */
    explicit MacroManager (MainController& mc);
    ~MacroManager();

    /** Null until the frontend processor hands over its main chain. Message thread. */
    void setMacroChain (ModulatorSynthChain* chain) noexcept { macroChain = chain; }
    ModulatorSynthChain* getMacroChain() const noexcept { return macroChain; }

    /** A module going away leaves the macros: every connection of the first eight macros that
        belongs to it is removed, then the macro chain sends its macro change once. Nothing
        without a macro chain or for the macro chain itself. Any thread but the audio thread. */
    void removeMacroControlsFor (Processor* p);

    MidiControllerAutomationHandler& getMidiControllerAutomationHandler() noexcept { return *automationHandler; }

private:
    ModulatorSynthChain* macroChain = nullptr;
    std::unique_ptr<MidiControllerAutomationHandler> automationHandler;
};

} // namespace vezu
