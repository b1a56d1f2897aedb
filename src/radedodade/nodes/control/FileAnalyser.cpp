/*
 * Measures a file when its slot hands it over, keeps the figure in lastResult and sends it if it
 * is not zero. An empty hand-over changes nothing, so the earlier result stays.
 */
#include "radedodade/nodes/control/FileAnalyser.h"

#include "radedodade/core/OpaqueNode.h"

#include <cmath>

namespace radedodade::control
{

juce::Identifier file_analyser::getNodeTypeId()
{
    static const juce::Identifier id ("file_analyser");
    return id;
}

file_analyser::file_analyser()
    : value_node_base (getNodeTypeId()), templated_mode (getNodeTypeId(), file_analysers::dynamic::modeNamespace),
      no_mod_normalisation (getNodeTypeId(), {})
{
}

double file_analyser::analyse (int modeIndex, const diza::ExternalData& d)
{
    if (d.isEmpty())
        return 0.0;

    switch (modeIndex)
    {
    case 0:
    {
        const auto buffer = d.toAudioSampleBuffer();
        return buffer.getNumSamples() > 0 ? (double) buffer.getMagnitude (0, buffer.getNumSamples()) : 0.0;
    }
    case 1:
        return file_analysers::dynamic::getPitch (d);
    case 2:
        // 22050 samples at 44100 Hz give 500 ms.
        return d.sampleRate > 0.0 ? (double) d.numSamples * 1000.0 / d.sampleRate : 0.0;
    default:
        return 0.0;
    }
}

void file_analyser::setExternalData (const diza::ExternalData& d, int)
{
    if (d.isEmpty())
        return;

    // Binding the file lets a later mode change request another hand-over.
    mode.setAnalysedData (d.obj);

    auto r = analyse (mode.getModeIndex(), d);

    // NaN compares unequal to 0 and would pass the test below, so non-finite results become 0
    // first.
    if (!std::isfinite (r))
        r = 0.0;

    lastResult = r;

    if (r != 0.0)
        p.call (r);
}

} // namespace radedodade::control
