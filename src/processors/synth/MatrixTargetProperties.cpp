#include "processors/synth/MatrixTargetProperties.h"

namespace vezu::MatrixIds::Helpers
{

void Properties::setRangeData (const juce::String& key, const DualRangeData& data)
{
    rangeProperties[key] = data;
    broadcaster.sendMessage (juce::sendNotificationSync, this, key);
}

const DualRangeData* Properties::getRangeData (const juce::String& key) const
{
    const auto it = rangeProperties.find (key);
    return it != rangeProperties.end() ? &it->second : nullptr;
}

} // namespace vezu::MatrixIds::Helpers
