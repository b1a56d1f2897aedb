// What a pool entry reference needs to know about folders and expansions in order to resolve a
// reference string. The main controller provides it from its file handler, its settings folder
// and its expansion handler; a reference built without one resolves no folder and no expansion.

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vezu
{

class PoolReferenceResolver
{
public:
    virtual ~PoolReferenceResolver() = default;

    /** The project's folder of a FileHandlerBase::SubDirectories kind. */
    virtual juce::File getProjectSubDirectory (int kind) const = 0;

    /** The settings folder's "AudioFiles" folder, created when missing. */
    virtual juce::File getAudioFilesFolder() const = 0;

    virtual bool areExpansionsEnabled() const = 0;

    /** The root folder of all expansions. */
    virtual juce::File getExpansionFolder() const = 0;

    /** The name of the loaded expansion that a "{EXP::name}" prefix of the reference names; none
        when no loaded expansion has that name or expansions are disabled. */
    virtual std::optional<juce::String> getExpansionForWildcardReference (const juce::String& reference) const = 0;

    /** The folder of a kind inside the loaded expansion of that name. */
    virtual juce::File getExpansionSubDirectory (const juce::String& expansionName, int kind) const = 0;

    /** The name of the loaded expansion whose root folder is the given folder, or none. */
    virtual std::optional<juce::String> getExpansionFromRootFile (const juce::File& expansionRoot) const = 0;
};

} // namespace vezu
