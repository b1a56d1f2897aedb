// libFuzzer target: a damaged user preset file, read and loaded the way the preset browser and
// scripts load one (parse, pre-load rewrite, apply every part), then its notes and tags read. It
// must be refused or applied, never crash; the instance then saves a preset as before.
//
// Seeds in fuzz/corpus/preset_reader are presets of the product, some damaged.

#include "engine/userpresets/UserPresetHandler.h"
#include "engine/userpresets/UserPresetHelpers.h"
#include "frontend/EmbeddedResourceTable.h"
#include "frontend/FrontendStartup.h"

#include <cstddef>
#include <cstdint>

namespace
{
struct Instance
{
    Instance()
    {
        folder.createDirectory();
        processor = vezu::createFrontendProcessor (vezu::EmbeddedResourceTable::getProductTable());

        if (processor == nullptr)
        {
            std::fprintf (stderr, "preset_reader: the product could not be built\n");
            std::abort();
        }

        // Not prepared: the loads run on this thread, one input at a time.
        processor->getUserPresetHandler().setUserPresetFolder (folder);
    }

    ~Instance()
    {
        processor = nullptr;
        folder.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvallis-fuzz-presets", "", false);
    std::unique_ptr<vezu::FrontendProcessor> processor;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Instance instance;
    auto& handler = instance.processor->getUserPresetHandler();
    const auto file = instance.folder.getChildFile ("Fuzzed.preset");

    if (!file.replaceWithData (data, size))
        return 0;

    juce::ValueTree tree;
    vezu::UserPresetHelpers::parsePresetFile (file, tree);
    vezu::UserPresetHelpers::readNotes (file);
    vezu::UserPresetHelpers::readTags (file);

    handler.loadUserPreset (file);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    if (!handler.createUserPreset().isValid())
        std::abort();

    return 0;
}
