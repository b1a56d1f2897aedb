/*
 * Keeps one process-wide list of named format factories and, for each manager passed in, registers
 * the basic formats and then a fresh object from each factory that yields one.
 */
#include "pools/pools/AudioFormatRegistry.h"
#include "runtime/audio/WavChunkCheck.h"

#include <mutex>
#include <vector>

namespace vezu::AudioFormatRegistry
{

namespace
{
struct Registry
{
    std::mutex mutex;
    std::vector<std::pair<juce::String, Factory>> factories;
};

Registry& getRegistry()
{
    static Registry r;
    return r;
}
} // namespace

void add (const juce::String& formatName, Factory factory)
{
    auto& r = getRegistry();
    const std::lock_guard<std::mutex> lock (r.mutex);

    for (const auto& f : r.factories)
        if (f.first == formatName)
            return;

    r.factories.emplace_back (formatName, std::move (factory));
}

void registerFormats (juce::AudioFormatManager& manager)
{
    vezu::registerBasicAudioFormats (manager);

    auto& r = getRegistry();
    // Stays locked while the factories run, so a factory must not call add() or registerFormats():
    // std::mutex isn't recursive.
    const std::lock_guard<std::mutex> lock (r.mutex);

    for (const auto& f : r.factories)
        if (auto format = f.second())
            manager.registerFormat (format.release(), false);
}

} // namespace vezu::AudioFormatRegistry
