// The multi-sample sets an audio-file buffer can load besides single files: a sample map of the
// pool ("{XYZ::SampleMap}" + its pool reference) and an SFZ file ("{XYZ::SFZ}" + its full path).
// Each sample of the set becomes an item addressed by key range, velocity range and group, with
// the sample's gain, pan, tuning, range and loop applied to its data.
#pragma once

#include "control/ControlledObject.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class ZevuMonolithInfo;

class XYZSampleMapProvider : public MultiChannelAudioBuffer::XYZProviderBase, public ControlledObject
{
public:
    /** The set's picture with a choice of the pool's sample maps (built with the interface). */
    class Editor;
    /** Loads the "FileName" of a sample as a pool reference of the samples folder. */
    class FileBasedDataProvider : public MultiChannelAudioBuffer::DataProvider
    {
    public:
        explicit FileBasedDataProvider (XYZSampleMapProvider& p);

        MultiChannelAudioBuffer::SampleReference::Ptr loadFile (const juce::String& reference) override;
        juce::File parseFileReference (const juce::String& reference) const override;

    private:
        juce::WeakReference<XYZSampleMapProvider> provider;
    };

    /** Reads the samples of a monolith map (found in, or loaded into, the sound pool). The whole
        sample is read: the range is cut once, by applySampleProperties. */
    class MonolithDataProvider : public MultiChannelAudioBuffer::DataProvider
    {
    public:
        MonolithDataProvider (XYZSampleMapProvider& p, const juce::ValueTree& sampleMap);
        ~MonolithDataProvider() override;

        MultiChannelAudioBuffer::SampleReference::Ptr loadFile (const juce::String& reference) override;
        juce::File parseFileReference (const juce::String&) const override { return {}; }

    private:
        juce::WeakReference<XYZSampleMapProvider> provider;
        juce::ValueTree sampleMap;
        juce::ReferenceCountedObjectPtr<ZevuMonolithInfo> monolith;
        juce::String monolithError;
    };

    explicit XYZSampleMapProvider (MultiChannelAudioBuffer::XYZHost& host);
    ~XYZSampleMapProvider() override;

    static juce::Identifier getStaticId() { return "SampleMap"; }
    juce::Identifier getId() const override { return getStaticId(); }

    /** The interface sets how the editors are made (they are built with it); without a factory a
        set has no editor of its own. Message thread. */
    using EditorFactory = ComplexDataUIBase::EditorBase* (*) (XYZSampleMapProvider&);
    static void setEditorFactory (EditorFactory f) noexcept;
    ComplexDataUIBase::EditorBase* createEditor (MultiChannelAudioBuffer* b) override;

    /** False for an empty payload and a map the pool cannot load; throws the error text of a
        sample that cannot be loaded. */
    bool parse (const juce::String& reference, juce::Array<MultiChannelAudioBuffer::XYZItem>& items) override;
    MultiChannelAudioBuffer::DataProvider* getDataProvider() override { return currentDataProvider.get(); }

    /** One item per sample of the map; throws the error text of a sample that cannot be loaded
        (the items before it stay). */
    void loadSampleMapTree (const juce::ValueTree& sampleMap, juce::Array<MultiChannelAudioBuffer::XYZItem>& items);

    /** Applies gain, pan, tuning, range, loop and loop crossfade of the sample to the item. True
        when its data or loop changed: the item then holds a copy of its own. */
    static bool applySampleProperties (const juce::ValueTree& sample, MultiChannelAudioBuffer::XYZItem& item);

    /** The text after the provider's "{XYZ::id}" prefix (empty when it has none). */
    juce::String getPayload (const juce::String& reference) const;

    /** Registers the "SampleMap" and "SFZ" creators; ids the registry has are left alone. */
    static void registerCreators();

protected:
    MultiChannelAudioBuffer::DataProvider::Ptr currentDataProvider;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (XYZSampleMapProvider)
};

class XYZSFZProvider : public XYZSampleMapProvider
{
public:
    /** The set's picture with a target for SFZ files (built with the interface). */
    class Editor;
    /** Loads the regions' files, relative to the SFZ file's folder unless absolute. */
    class SFZFileLoader : public MultiChannelAudioBuffer::DataProvider
    {
    public:
        explicit SFZFileLoader (const juce::File& sfz);

        MultiChannelAudioBuffer::SampleReference::Ptr loadFile (const juce::String& reference) override;
        juce::File parseFileReference (const juce::String& reference) const override;

    private:
        juce::File sfzFile;
    };

    explicit XYZSFZProvider (MultiChannelAudioBuffer::XYZHost& host);

    static juce::Identifier getStaticId() { return "SFZ"; }
    juce::Identifier getId() const override { return getStaticId(); }

    using EditorFactory = ComplexDataUIBase::EditorBase* (*) (XYZSFZProvider&);
    static void setEditorFactory (EditorFactory f) noexcept;
    ComplexDataUIBase::EditorBase* createEditor (MultiChannelAudioBuffer* b) override;

    /** False unless the payload is an absolute path; a parsing error of the file is thrown as
        its text ("Line 4: No opcode found"). */
    bool parse (const juce::String& reference, juce::Array<MultiChannelAudioBuffer::XYZItem>& items) override;
    MultiChannelAudioBuffer::DataProvider* getDataProvider() override { return loader.get(); }

private:
    MultiChannelAudioBuffer::DataProvider::Ptr loader;

    JUCE_DECLARE_WEAK_REFERENCEABLE (XYZSFZProvider)
};

} // namespace vezu
