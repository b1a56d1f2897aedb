// Reading XML files that come from outside (presets, settings, pool and expansion data).
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vezu
{

/** The file's document element, or nullptr when it is missing, not whole UTF-8 (or UTF-16 with
    its byte-order mark) or not well-formed. JUCE's own file parser steps past the end of its
    buffer on a multi-byte character cut by the end of the file. */
std::unique_ptr<juce::XmlElement> parseXmlFile (const juce::File& file);

} // namespace vezu
