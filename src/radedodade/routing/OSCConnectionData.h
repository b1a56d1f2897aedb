// What a script asks the OSC bridge for: the address prefix of every message, where the
// receiver listens, where cable values are sent (nowhere with target port -1) and the value
// ranges of sub-addresses whose numbers are not 0 ... 1.
#pragma once

#include "radedodade/core/ParameterRange.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace radedodade
{

struct OSCConnectionData : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<OSCConnectionData>;

    struct RangeEntry
    {
        juce::String subAddress;
        ParameterRange range;
    };

    /** Reads "Domain", "SourceURL", "SourcePort", "TargetURL", "TargetPort" and "Parameters";
        whatever is missing (or an argument that is no object) takes its default. The domain
        always starts with "/" and loses one trailing "/". */
    explicit OSCConnectionData (const juce::var& object);

    bool operator== (const OSCConnectionData& other) const;
    bool operator!= (const OSCConnectionData& other) const { return !(*this == other); }

    /** The range of the last entry for the sub-address; null without one. */
    const ParameterRange* getRangeFor (const juce::String& subAddress) const;

    juce::String domain;
    juce::String sourceURL;
    int sourcePort = 9000;
    juce::String targetURL;
    int targetPort = -1;
    bool isReceiveOnly = true;
    std::vector<RangeEntry> parameterRanges;
};

} // namespace radedodade
