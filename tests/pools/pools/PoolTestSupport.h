// A file handler over a temporary folder, with the debug log collected, and helpers that build
// embedded pool data and audio files for the pool tests.
#pragma once

#include "orvallis-pack/PackPool.h"
#include "pools/pools/PoolCollection.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

namespace vezu::test
{

class TemporaryFolder
{
public:
    explicit TemporaryFolder (const juce::String& name)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};

class FolderHandler final : public FileHandlerBase
{
public:
    explicit FolderHandler (const juce::File& rootFolder, bool withTextPool = false)
        : FileHandlerBase (withTextPool), root (rootFolder)
    {
    }

    juce::File getRootFolder() const override { return root; }
    juce::File getSubDirectory (int kind) const override { return root.getChildFile (getSubDirectoryName (kind)); }

    void writeToDebugLog (const juce::String& message) override
    {
        const juce::ScopedLock sl (logLock);
        log.add (message);
    }

    juce::StringArray getLog() const
    {
        const juce::ScopedLock sl (logLock);
        return log;
    }

    template <typename T> SharedPoolBase<T>& pool() const
    {
        auto* p = getPoolCollection()->getPool<T>();
        EXPECT_NE (p, nullptr);
        return *p;
    }

    const juce::File root;

private:
    juce::CriticalSection logLock;
    juce::StringArray log;
};

/** A stereo impulse response like a cabinet's: a click, then decaying noise on the 24-bit grid
    (which the pool file's lossless chunks keep exactly). */
inline juce::AudioBuffer<float> makeImpulseResponse (int numSamples, int seed)
{
    juce::AudioBuffer<float> ir (2, numSamples);
    juce::Random random (seed);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto envelope = std::exp (-6.0f * float (i) / float (numSamples));
            const auto value = i == 0 ? 0.9f : envelope * (random.nextFloat() * 0.5f - 0.25f);
            ir.setSample (c, i, std::round (value * 8388607.0f) / 8388608.0f);
        }

    return ir;
}

/** Writes the items into an embedded pool file and hands it to the pool's data provider. */
template <typename T> void embed (SharedPoolBase<T>& pool, const std::vector<std::pair<juce::String, T>>& items)
{
    orvallis::pack::PackPool<T> packer;

    for (const auto& [id, data] : items)
        packer.add ({ PoolEntryReference (&packer, id, getPoolSubDirectoryKind<T>()), data, {}, {} });

    juce::MemoryBlock bytes;
    ASSERT_TRUE (
        packer.getDataProvider()->writePool (std::make_unique<juce::MemoryOutputStream> (bytes, false)).wasOk());
    ASSERT_TRUE (pool.getDataProvider()->restorePool (std::make_unique<juce::MemoryInputStream> (bytes, true)).wasOk());
}

inline void writeWav (const juce::File& f, const juce::AudioBuffer<float>& audio, double sampleRate = 48000.0)
{
    writeWavFile (f, audio, sampleRate, 24);
}

inline void writePng (const juce::File& f, int width, int height)
{
    f.getParentDirectory().createDirectory();
    f.deleteFile();
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::FileOutputStream out (f);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Counts the callbacks it gets and keeps the last reference. */
struct CountingListener : public PoolBase::Listener
{
    void entryAdded() override { ++added; }
    void entryRemoved() override { ++removed; }
    void entryChanged (const PoolEntryReference& r) override
    {
        ++changed;
        last = r;
    }
    void entryReloaded (const PoolEntryReference& r) override
    {
        ++reloaded;
        last = r;
    }

    int total() const { return added + removed + changed + reloaded; }

    int added = 0, removed = 0, changed = 0, reloaded = 0;
    PoolEntryReference last;
};

/** Delivers what the message thread has queued (the tests run on the message thread). */
inline void deliverAsyncMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

} // namespace vezu::test
