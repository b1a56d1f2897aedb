// Where the online documentation lives: the address script completions link to and the
// documentation server the updater asks, and the sites that tell whether the machine is online.
// Process-wide; tests point them at a loopback server so nothing reaches the network.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

namespace DocumentationSettings
{
/** Any thread. Ends with "/"; pages and "cache/..." are appended to it. */
juce::String getBaseAddress();
void setBaseAddress (const juce::String& address);

/** Any thread. Tried in turn by the online check. */
juce::StringArray getProbeSites();
void setProbeSites (const juce::StringArray& sites);

/** Any thread. The published reference of the Faust libraries, read whenever the Faust
    completion builds its links ("/libs/..." is appended). */
juce::String getFaustLibrariesAddress();
void setFaustLibrariesAddress (const juce::String& address);

/** Any thread. Written into the author line of documents made from the template. */
juce::String getAuthorName();
void setAuthorName (const juce::String& name);
} // namespace DocumentationSettings

} // namespace vezu
