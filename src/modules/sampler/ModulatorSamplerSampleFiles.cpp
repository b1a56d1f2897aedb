// Sample files read outside streaming: the properties an audio file's metadata gives a sample,
// and work that waits for the sampler's pending loading.
#include "modules/sampler/ModulatorSampler.h"

#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "engine/files/FrontendHandler.h"
#include "streaming/monolith/MonolithIds.h"

namespace vezu
{

namespace
{
// Empty texts are left out: the sample keeps its own value for them.
void copyInteger (juce::ValueTree& tree, const juce::Identifier& id, const juce::String& text)
{
    if (text.isNotEmpty())
        tree.setProperty (id, text.getIntValue(), nullptr);
}

juce::String valueOr (const juce::StringPairArray& m, const juce::String& key, const juce::String& fallback)
{
    // Tells an absent key from one with empty text: only the absent key gets the fallback.
    return m.getAllKeys().contains (key) ? m[key] : fallback;
}
} // namespace

// The keys read depend on the format named in the metadata; for other sources the result is a
// valid tree without properties.
juce::ValueTree createSampleTreeFromMetadata (const juce::StringPairArray& metadata)
{
    juce::ValueTree tree ("Metadata");
    const auto source = metadata["MetaDataSource"];

    if (source == "AIFF")
    {
        for (const auto& [key, id] :
             std::initializer_list<std::pair<const char*, juce::Identifier>>{ { "LowVelocity", SampleIds::LoVel },
                                                                              { "HighVelocity", SampleIds::HiVel },
                                                                              { "LowNote", SampleIds::LoKey },
                                                                              { "HighNote", SampleIds::HiKey },
                                                                              { "MidiUnityNote", SampleIds::Root },
                                                                              { "Loop0Type", SampleIds::LoopEnabled } })
            copyInteger (tree, id, metadata[key]);

        // The fallbacks differ on purpose: a missing loop identifier becomes -1 and a missing cue
        // identifier -2, so two absent values never match and set a loop point.
        const int startId = valueOr (metadata, "Loop0StartIdentifier", "-1").getIntValue();
        const int endId = valueOr (metadata, "Loop0EndIdentifier", "-1").getIntValue();
        const int numCues = valueOr (metadata, "NumCuePoints", "0").getIntValue();

        for (int i = 0; i < numCues; ++i)
        {
            const auto index = juce::String (i);
            // AIFF loops name their points by cue identifier, so the position comes from the
            // matching cue. If Loop0StartIdentifier and CueLabel0Identifier are both 1 and
            // Cue0Offset is 4410, LoopStart becomes 4410.
            const int cueId = valueOr (metadata, "CueLabel" + index + "Identifier", "-2").getIntValue();
            const auto offset = metadata["Cue" + index + "Offset"];

            if (cueId == startId)
                copyInteger (tree, SampleIds::LoopStart, offset);

            // Not an else branch: a cue whose identifier matches both ends sets both points.
            if (cueId == endId)
                copyInteger (tree, SampleIds::LoopEnd, offset);
        }
    }
    else if (source == "WAV")
    {
        const auto start = metadata["Loop0Start"];
        const auto end = metadata["Loop0End"];
        copyInteger (tree, SampleIds::LoopStart, start);
        copyInteger (tree, SampleIds::LoopEnd, end);

        // A start or end of "0" is still copied above, but does not switch the loop on.
        if (start.isNotEmpty() && end.isNotEmpty() && start != "0" && end != "0")
            tree.setProperty (SampleIds::LoopEnabled, 1, nullptr);
    }

    return tree;
}

// An invalid tree means there was no sample pool or no reader for the file. A readable file
// without metadata still gives a valid tree with its FileName.
juce::ValueTree ModulatorSampler::parseSampleFile (const juce::File& file) const
{
    auto* pool = sampleMap != nullptr ? sampleMap->getSoundPool() : nullptr;

    if (pool == nullptr)
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (pool->getFormatManager().createReaderFor (file));

    if (reader == nullptr)
        return {};

    // FileName is set after the metadata is read, as a reference string made from the full path.
    auto tree = createSampleTreeFromMetadata (reader->metadataValues);
    auto* host = getModuleHost();
    const PoolEntryReference ref (host != nullptr ? host->getFrontendHandler() : nullptr, file.getFullPathName(),
                                  FileHandlerBase::Samples);
    tree.setProperty (SampleIds::FileName, ref.getReferenceString(), nullptr);
    return tree;
}

// The function may run on the loading thread or, with nothing pending, at once on the caller's
// thread, so it must suit both. In the direct case its own result is not passed on: true only says
// that it was run.
bool ModulatorSampler::callWhenLoaded (const SafeFunctionCall::Function& f)
{
    auto* host = getModuleHost();

    if (host != nullptr && host->getSampleManager().hasPendingFunction (this))
        return callOnLoadingThread (f, true);

    f (this);
    return true;
}

} // namespace vezu
