#include "radedodade/nodes/control/ModeHolders.h"

#include "radedodade/core/NodePropertyRegistry.h"
#include "radedodade/core/PropertyIds.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/containers/ComplexDataUIBase.h"
#include "runtime/math/PitchDetection.h"

namespace radedodade
{

control::pimpl::templated_mode::templated_mode (const juce::Identifier& nodeId, const juce::String& modeNamespace)
{
    NodePropertyRegistry::addNodeToProperty (nodeId, PropertyIds::HasModeTemplateArgument);
    NodePropertyRegistry::setModeNamespace (nodeId, modeNamespace);
}

SelectableMode::SelectableMode (juce::StringArray names, const juce::String& defaultMode, int initialIndex)
    : modeNames (std::move (names)), mode (PropertyIds::Mode, defaultMode), modeIndex (initialIndex)
{
}

SelectableMode::~SelectableMode()
{
    mode.setAdditionalCallback ({});
}

void SelectableMode::initialise (NodeBase* node)
{
    mode.setAdditionalCallback ([this] (const juce::Identifier&, const juce::var& v) { onModeChange (v.toString()); });

    mode.initialise (node); // runs the callback with the stored text
}

void SelectableMode::onModeChange (const juce::String& newMode)
{
    modeIndex.store (modeNames.indexOf (newMode), std::memory_order_relaxed);
}

juce::StringArray conversion_logic::dynamic::getModes()
{
    return { "Ms2Freq",  "Freq2Ms",    "Freq2Samples", "Ms2Samples", "Samples2Ms", "Ms2BPM",  "Pitch2St",
             "St2Pitch", "Pitch2Cent", "Cent2Pitch",   "Midi2Freq",  "Freq2Norm",  "Gain2dB", "db2Gain" };
}

conversion_logic::dynamic::dynamic() : SelectableMode (getModes(), "Ms2Freq") {}

juce::StringArray faders::dynamic::getModes()
{
    return { "Switch", "Linear", "Overlap", "Squared", "RMS", "Cosine", "Cosine Half", "Harmonics", "Threshold" };
}

faders::dynamic::dynamic() : SelectableMode (getModes(), "Linear") {}

juce::StringArray duplilogic::dynamic::getModes()
{
    return { "Spread", "Scale", "Harmonics", "Random", "Triangle", "Fixed", "Nyquist", "Ducker", "Toggle" };
}

duplilogic::dynamic::dynamic() : SelectableMode (getModes(), "Spread") {}

juce::StringArray file_analysers::dynamic::getModes()
{
    return { "Peak", "Pitch", "Length" };
}

struct file_analysers::dynamic::AnalysedData
{
    juce::WeakReference<vezu::ComplexDataUIBase> data;
};

file_analysers::dynamic::dynamic() : SelectableMode (getModes(), "Peak"), analysed (std::make_unique<AnalysedData>()) {}

file_analysers::dynamic::~dynamic() = default;

void file_analysers::dynamic::onModeChange (const juce::String& newMode)
{
    SelectableMode::onModeChange (newMode);

    // The bound file is asked to hand itself over again, so the new mode's figure is sent now:
    // the mode holders' own description says so; the data nodes' description in the node
    // editors has the new mode wait for the next file, but the mode holders are the control
    // node family's, whose description holds.
    if (auto* d = analysed->data.get())
        d->getUpdater().sendContentChange (juce::sendNotificationAsync, 90);
}

void file_analysers::dynamic::setAnalysedData (vezu::ComplexDataUIBase* d)
{
    analysed->data = d;
}

double file_analysers::dynamic::getPitch (const diza::ExternalData& d)
{
    return vezu::PitchDetection::detectPitchOverWindows (d);
}

} // namespace radedodade
