/*
 * Turns an audio-file reference into a sample buffer with its rate and loop range. A reference
 * first selects a file handler, from the expansion handler if there is one and otherwise from the
 * project; that handler supplies both the audio pool and the resolver for the path. loadFile
 * passes these to the static loadFromPool, which also works without a provider. The handler chosen
 * by a load is remembered and later decides which folder getRootDirectory offers.
 */
#include "engine/files/PooledAudioFileDataProvider.h"
#include "pools/ids/SharedIdentifiers.h"

#include "control/ModuleHost.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "pools/pools/PoolCollection.h"
#include "pools/references/PoolEntryReference.h"

namespace vezu
{

PooledAudioFileDataProvider::PooledAudioFileDataProvider (MainController* mc) : ControlledObject (mc) {}

FileHandlerBase* PooledAudioFileDataProvider::getHandlerFor (const juce::String& reference) const
{
    auto* mc = const_cast<MainController*> (getMainController());

    if (mc == nullptr)
        return nullptr;

    if (auto* eh = hostOf (mc)->getExpansionHandler())
        return eh->getFileHandler (reference);

    return ExpansionHandler::getProjectFileHandler (mc);
}

MultiChannelAudioBuffer::SampleReference::Ptr PooledAudioFileDataProvider::loadFile (const juce::String& reference)
{
    if (reference.isEmpty())
        return nullptr;

    auto* handler = getHandlerFor (reference);
    // Remembered before the pool is checked, so even a load that fails moves the root folder to
    // this handler. A null handler clears the memory, and getRootDirectory then chooses afresh.
    lastHandler = handler;

    auto* pools = handler != nullptr ? handler->getPoolCollection() : nullptr;
    auto* pool = pools != nullptr ? pools->getAudioSampleBufferPool() : nullptr;

    if (pool == nullptr)
        return nullptr;

    return loadFromPool (*pool, handler->getReferenceResolver(), reference);
}

MultiChannelAudioBuffer::SampleReference::Ptr
PooledAudioFileDataProvider::loadFromPool (AudioSampleBufferPool& pool, const PoolReferenceResolver* resolver,
                                           const juce::String& reference)
{
    if (reference.isEmpty())
        return nullptr;

    // One reference, as the pools name their entries: "{PROJECT_FOLDER}..." is the embedded
    // data, other wildcards and full paths are files.
    const PoolEntryReference ref (resolver, reference, FileHandlerBase::AudioFiles);
    auto handle = pool.loadEntryFromReference (ref, LoadWeak);

    if (auto* data = handle.getData())
    {
        MultiChannelAudioBuffer::SampleReference::Ptr s (new MultiChannelAudioBuffer::SampleReference());
        const auto meta = handle.getAdditionalData();
        s->r = true;
        // A copy: a reload of the file reads new samples into the same entry in place, and a
        // weakly held entry may go, while this reference still plays the old ones.
        s->buffer.makeCopyOf (*data);
        // Metadata without a sample rate gives 0.0, which users of the reference have to expect.
        s->sampleRate = static_cast<double> (meta.getProperty (AudioFileIds::SampleRate, 0.0));
        s->reference = reference;

        if (static_cast<bool> (meta.getProperty (AudioFileIds::LoopEnabled, false)))
        {
            const int start = meta.getProperty (AudioFileIds::LoopStart, 0);
            // LoopEnd names the last sample inside the loop, while a Range ends one past it: 100
            // and 199 become 100 to 200, a length of 200 - 100 = 100. An end before the start,
            // such as 100 and 50, gives the empty range 100 to 100.
            s->loopRange = { start,
                             juce::jmax (start, static_cast<int> (meta.getProperty (AudioFileIds::LoopEnd, 0)) + 1) };
        }

        return s;
    }

    return nullptr;
}

juce::String PooledAudioFileDataProvider::getAbsolutePath (const juce::String& reference) const
{
    if (reference.isEmpty())
        return {};

    auto* handler = getHandlerFor (reference);
    // Without a handler the reference is still resolved, just with no resolver to supply folders.
    const PoolEntryReference ref (handler != nullptr ? handler->getReferenceResolver() : nullptr, reference,
                                  FileHandlerBase::AudioFiles);
    return ref.getFile().getFullPathName();
}

juce::File PooledAudioFileDataProvider::getRootDirectory()
{
    if (rootDirectory.isDirectory())
        return rootDirectory;

    if (lastHandler == nullptr)
    {
        auto* mc = getMainController();
        auto* eh = mc != nullptr ? hostOf (mc)->getExpansionHandler() : nullptr;

        // The fallback is stored like the handler of a load, so a later change of the current
        // expansion does not alter the answer until loadFile sets another handler.
        if (auto* e = eh != nullptr ? eh->getCurrentExpansion() : nullptr)
            lastHandler = e;
        else if (mc != nullptr)
            lastHandler = ExpansionHandler::getProjectFileHandler (mc);
    }

    return lastHandler != nullptr ? lastHandler->getSubDirectory (FileHandlerBase::AudioFiles) : juce::File();
}

} // namespace vezu
