// libFuzzer target: restoring an arbitrary pool file and reading every entry it lists (as text,
// as a sample-map tree and as FLAC audio) must fail cleanly, never crash.

#include "pools/pools/PoolDataProvider.h"

namespace
{

class FuzzPool final : public vezu::PoolBase
{
public:
    int getNumLoadedFiles() const override { return 0; }
    vezu::PoolEntryReference getReference (int) const override { return {}; }
    void clearData() override {}
    juce::var getAdditionalData (const vezu::PoolEntryReference&) const override { return {}; }
    void writeItemToOutput (juce::OutputStream&, const vezu::PoolEntryReference&) override {}
    juce::Identifier getTypeIdentifier() const override { return "Fuzz"; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzPool pool;
    auto* provider = pool.getDataProvider();
    provider->restorePool (std::make_unique<juce::MemoryInputStream> (data, size, true));

    for (const auto& reference : provider->getListOfAllEmbeddedReferences())
    {
        provider->getAdditionalData (reference);
        provider->isEmbeddedReference (reference);

        vezu::SharedFileReference<juce::String> text;
        provider->getCompressor().read (provider->createInputStream (reference.getReferenceString()), text);

        juce::ValueTree tree;
        provider->getCompressor().read (provider->createInputStream (reference.getReferenceString()), tree);

        juce::AudioBuffer<float> audio;
        provider->getCompressor().read (provider->createInputStream (reference.getReferenceString()), audio);
    }

    return 0;
}
