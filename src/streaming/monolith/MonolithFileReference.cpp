/*
 * Reads the naming properties from a sample map, then builds file names for a cursor of
 * channelIndex and partIndex and looks them up in sampleFolders. The caller fills sampleFolders
 * and may set allowMissing before searching. getAllFiles drives the same cursor through every
 * combination.
 */
#include "streaming/monolith/MonolithFileReference.h"

#include "streaming/monolith/MonolithIds.h"

namespace vezu
{

MonolithFileReference::MonolithFileReference (const juce::ValueTree& sampleMap)
{
    reference = sampleMap.hasProperty (MonolithIds::MonolithReference)
                    ? sampleMap[MonolithIds::MonolithReference].toString()
                    : sampleMap[MonolithIds::ID].toString();
    numParts = static_cast<int> (sampleMap[MonolithIds::MonolithSplitAmount]);
    // The first sample's child count stands for the whole map; a map without samples counts as one
    // channel.
    numChannels = std::max (1, sampleMap.getChild (0).getNumChildren());
    monolith = static_cast<int> (sampleMap[MonolithIds::SaveMode]) == 2;
}

juce::String MonolithFileReference::getFileName() const
{
    auto name = reference.replaceCharacter ('/', '_') + ".ch";
    const bool split = numParts > 0;

    if (numChannels >= 2)
    {
        name << juce::String (channelIndex + 1);

        if (split && partIndex != -1)
            name << juce::String::charToString (static_cast<juce::juce_wchar> ('a' + juce::jlimit (0, 26, partIndex)));
    }
    else
    {
        // With one channel the number counts parts, so the second part is ".ch2"; with two
        // channels ".ch2" is the second channel.
        name << juce::String (split ? partIndex + 1 : 1);
    }

    return name;
}

juce::File MonolithFileReference::getFile()
{
    if (sampleFolders.isEmpty() && !allowMissing)
        throw juce::Result::fail ("No sample directory specified");

    const auto name = getFileName();
    juce::File lastTried;

    // Folder order matters: the first one holding the name wins.
    for (const auto& folder : sampleFolders)
    {
        lastTried = folder.getChildFile (name);

        if (lastTried.existsAsFile())
            return lastTried;
    }

    if (allowMissing)
        return {};

    throw juce::Result::fail (lastTried.getFullPathName() + " can't be found");
}

juce::Array<juce::File> MonolithFileReference::getAllFiles()
{
    juce::Array<juce::File> files;
    channelIndex = 0;
    partIndex = 0;

    for (;;)
    {
        // With allowMissing, several missing files collapse into a single empty entry, so list
        // positions need not match the cursor.
        files.addIfNotAlreadyThere (getFile());

        if (numParts > 0 && partIndex < numParts - 1)
        {
            ++partIndex;
            continue;
        }

        if (channelIndex >= numChannels - 1)
            break;

        partIndex = 0;
        ++channelIndex;
    }

    return files;
}

} // namespace vezu
