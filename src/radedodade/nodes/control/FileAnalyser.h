// control.file_analyser: one figure of the audio file in its data slot ("Peak" the largest
// absolute sample, "Pitch" the median pitch in Hz, "Length" in milliseconds), computed and sent
// whenever the slot hands it a file. A zero result (silence, an empty file, no pitch) is not
// sent, and a new mode applies from the next hand-over, which the mode change asks the file for.
#pragma once

#include "radedodade/data/DataBase.h"
#include "radedodade/nodes/control/ModeHolders.h"
#include "radedodade/nodes/control/ValueNodes.h"

namespace radedodade::data::dynamic
{
class audiofile;
}

namespace radedodade::control
{

class file_analyser : public value_node_base,
                      public data::base,
                      public pimpl::templated_mode,
                      public pimpl::no_mod_normalisation
{
public:
    static constexpr int NumVoices = 1;
    static juce::Identifier getNodeTypeId();
    static const char* getDescription()
    {
        return "Extracts file information (pitch, length, etc) and sends it as modulation signal on file load";
    }
    static constexpr bool isNormalisedModulation() { return false; }

    file_analyser();

    /** The object is the node's audio file slot. */
    static juce::Component* createExtraComponent (void* slot, vezu::PooledUIUpdater* updater)
    {
        return pimpl::editor_factory<file_analyser, data::dynamic::audiofile>::create (slot, updater);
    }

    void initialise (NodeBase* node) override { mode.initialise (node); }

    /** The thread that changed the file, under its write lock. */
    void setExternalData (const diza::ExternalData& d, int index) override;

    /** The figure of the mode index for the data; 0 for data it cannot measure. */
    static double analyse (int modeIndex, const diza::ExternalData& d);

    double getLastResult() const noexcept { return lastResult; }

    file_analysers::dynamic mode;

private:
    shared_value<double> lastResult{ 0.0 };
};

} // namespace radedodade::control
