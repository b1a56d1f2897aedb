// An audio file shared as complex data: its reference text, the full content a data provider
// decoded for it, a copy of the sample range in use and a loop range inside it; or a set of
// samples addressed by note, velocity and group (an XYZ set) made by a provider chosen by id
// from the process-wide registry.
#pragma once

#include "runtime/containers/ComplexDataUIBase.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace vezu
{

/** The text form is the file's reference; loading goes through the data provider (the pool of
    the owning module). Ranges are in samples, end exclusive. Every change is announced as a
    synchronous SourceRedirected event on the changing thread.

    Threads: loading and range changes on the message, scripting or loading thread; decoding
    and copying happen outside the data lock, only the exchange of the visible state under it.
    Readers of the samples take getBufferLock(); it is never taken on the audio thread. Nodes
    read them under the read-write data lock instead, which every exchange holds for writing
    until the synchronous event has gone out, so the old samples outlive every node's record of
    them. */
class MultiChannelAudioBuffer : public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MultiChannelAudioBuffer>;

    /** What a data provider answers for one reference. */
    struct SampleReference : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<SampleReference>;

        SampleReference() = default;

        /** A failure reads as the reference followed by " not found". */
        SampleReference (bool ok, const juce::String& ref)
            : r (ok), errorMessage (ok ? juce::String() : ref + " not found"), reference (ref)
        {
        }

        bool parsedOk() const noexcept { return r && errorMessage.isEmpty(); }

        bool r = false;
        juce::String errorMessage;
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
        juce::Range<int> loopRange;
        juce::String reference;
    };

    class DataProvider : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<DataProvider>;

        ~DataProvider() override = default;

        /** Null (or a reference that is not r) when the reference cannot be loaded. */
        virtual SampleReference::Ptr loadFile (const juce::String& reference) = 0;

        virtual juce::String getAbsolutePath (const juce::String& reference) const { return reference; }

        /** The file the reference resolves to (none when it does not name one). */
        virtual juce::File parseFileReference (const juce::String& reference) const;

        virtual juce::File getRootDirectory() { return rootDirectory; }
        virtual void setRootDirectory (const juce::File& f) { rootDirectory = f; }

    protected:
        /** Decodes the whole file with the formats registered in formatManager; a failure names
            the file and " can't be loaded", and why when the file was read (a header that claims
            more samples than the file holds, more than BoundedAudioRead's limit). */
        SampleReference::Ptr loadAbsoluteFile (const juce::File& f, const juce::String& reference);

        juce::AudioFormatManager formatManager;
        juce::File rootDirectory;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (DataProvider)
    };

    /** One sample of an XYZ set. */
    struct XYZItem
    {
        bool matches (int note, int velocity, int group) const noexcept
        {
            return keyRange.contains (note) && veloRange.contains (velocity) && group == rrGroup;
        }

        juce::Range<int> veloRange, keyRange; // end exclusive
        double root = 60.0;                   // fractional after tuning
        int rrGroup = 1;
        SampleReference::Ptr data;
    };

    /** The samples that XYZ providers of one plug-in instance loaded (the main controller owns
        it). Any thread: slots of one instance parse on different threads. */
    class XYZPool : public DataProvider
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<XYZPool>;

        /** The cached reference with that text, else a failed one. The pool's own description
            names the lookup loadFile; the sampler's summary calls it getSampleReference. */
        SampleReference::Ptr loadFile (const juce::String& reference) override;
        juce::File parseFileReference (const juce::String& reference) const override;

        /** The cached reference with the same text when there is one, else r (now cached). */
        SampleReference::Ptr addIfNotThere (SampleReference::Ptr r);
        void remove (SampleReference* r);
        int getNumReferences() const;

    private:
        juce::CriticalSection lock;
        juce::ReferenceCountedArray<SampleReference> references;
    };

    class XYZProviderBase : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<XYZProviderBase>;

        explicit XYZProviderBase (XYZPool::Ptr p) : pool (std::move (p)) { jassert (pool != nullptr); }
        ~XYZProviderBase() override = default;

        /** A new editor of the set for the buffer (the caller owns it), or null when the provider
            has none of its own: the buffer then shows its waveform. Message thread. */
        virtual ComplexDataUIBase::EditorBase* createEditor (MultiChannelAudioBuffer* b)
        {
            juce::ignoreUnused (b);
            return nullptr;
        }

        virtual juce::Identifier getId() const = 0;

        /** Fills the items from the reference; may throw a juce::String when a sample cannot be
            loaded. */
        virtual bool parse (const juce::String& reference, juce::Array<XYZItem>& items) = 0;

        virtual DataProvider* getDataProvider() = 0;

        /** "{XYZ::" + the id + "}". */
        juce::String getWildcard() const { return "{XYZ::" + getId().toString() + "}"; }

    protected:
        /** From the pool, else through the data provider (then kept in the pool). Throws the
            reference's error text when it cannot be loaded. */
        SampleReference::Ptr loadSampleReference (const juce::String& reference);
        void removeFromPool (SampleReference::Ptr r);

        XYZPool::Ptr pool;
    };

    /** What an XYZ provider is made for: the instance that owns the buffer. */
    class XYZHost
    {
    public:
        virtual ~XYZHost() { masterReference.clear(); }
        virtual XYZPool::Ptr getXYZPool() = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (XYZHost)
    };

    /** Gets the host of the buffer it serves, so that one registration serves every instance
        without keeping any of them. */
    using XYZCreator = std::function<XYZProviderBase*(XYZHost& host)>;

    /** Told on the loading thread (all events are synchronous). */
    class Listener : public ComplexDataUIUpdaterBase::EventListener
    {
    public:
        void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

        virtual void bufferWasLoaded() = 0;
        virtual void bufferWasModified() = 0;
        virtual void sampleIndexChanged (int) {}
    };

    MultiChannelAudioBuffer();
    ~MultiChannelAudioBuffer() override;

    void setProvider (DataProvider::Ptr p) { provider = std::move (p); }
    DataProvider* getProvider() const noexcept { return provider.get(); }

    /** Loads the reference through the provider; an empty or unloadable one leaves no samples
        but keeps the reference text. With useUndo and an undo manager the change is undoable.
        False when nothing was loaded for a non-empty reference, and for the reference that is
        loaded already (nothing changes then). */
    bool loadFromReference (const juce::String& reference, bool useUndo = false);

    bool fromBase64String (const juce::String& reference) override
    {
        return loadFromReference (reference, useUndoManager);
    }
    juce::String toBase64String() const override;

    /** fromBase64String goes through the undo manager when one is set. */
    void setUseUndoManager (bool shouldUse) noexcept { useUndoManager = shouldUse; }

    /** Takes the samples as loaded data, bypassing the provider. */
    void setLoadedData (const juce::AudioBuffer<float>& samples, double sampleRate, const juce::String& reference);

    /** Content from memory: the reference becomes "{INTERNAL}"; an empty loop range keeps the
        loop range there was. */
    void loadBuffer (const juce::AudioBuffer<float>& samples, double sampleRate, juce::Range<int> loop = {});

    /** Clamped to the loaded length (kept as asked while nothing is loaded); the loop range is
        kept and clipped into it when read. */
    void setRange (juce::Range<int> newRange);

    /** Clipped to the sample range; sends no event. */
    void setLoopRange (juce::Range<int> newRange);

    juce::Range<int> getCurrentRange() const;

    /** The loop range inside the sample range (the sample range when none is set); relative
        counts from the range's start. */
    juce::Range<int> getLoopRange (bool relative = false) const;
    juce::Range<int> getTotalRange() const;
    double getSampleRate() const;
    juce::String getLastError() const;

    bool isEmpty() const;
    bool isNotEmpty() const;

    /** Copies the samples of the current range (no channels when nothing is loaded). */
    void copyCurrentRange (juce::AudioBuffer<float>& destination, double& sampleRate) const;

    /** Copies every loaded sample, whatever the range (no channels when nothing is loaded). */
    void copyFullBuffer (juce::AudioBuffer<float>& destination, double& sampleRate) const;

    /** The copy of the current range; read it under getBufferLock() (or the data lock). */
    const juce::AudioBuffer<float>& getBuffer() const noexcept { return rangeData->buffer; }

    /** The writable channels of the range copy (it counts as not clear from then on); write
        them under getBufferLock() (or the data lock). */
    float* const* getDataPtrs() { return rangeData->buffer.getArrayOfWritePointers(); }

    /** A script buffer over one channel of the full content or of the range copy, keeping those
        samples alive while it exists (a later load does not free them); undefined for a
        channel that is not there. */
    juce::var getChannelBuffer (int channelIndex, bool fullContent) const;

    const juce::CriticalSection& getBufferLock() const noexcept { return dataLock; }

    void addListener (Listener* l) { getUpdater().addEventListener (l); }
    void removeListener (Listener* l) { getUpdater().removeEventListener (l); }

    //==============================================================================
    // XYZ sets

    /** Any thread that builds data slots. The first registration of an id wins in the process. */
    static void registerXYZProvider (const juce::Identifier& id, XYZCreator creator);

    /** The id of "{XYZ::id}..." references; empty for others. */
    static juce::Identifier parseXYZProviderId (const juce::String& reference);

    /** The instance that XYZ providers are made for; without one none can be made. */
    void setXYZHost (XYZHost* h) { xyzHost = h; }

    void setDisabledXYZProviders (const juce::Array<juce::Identifier>& ids) { disabledXYZProviders = ids; }
    juce::Array<juce::Identifier> getAvailableXYZProviders() const;

    /** Empty, "Single Sample" or a disabled id select none. */
    void setXYZProvider (const juce::Identifier& id);
    juce::Identifier getCurrentXYZProviderId() const;
    bool isXYZ() const noexcept { return currentXYZProvider != nullptr; }

    /** The provider of the current set (its editor is chosen by it); null for a single sample. */
    XYZProviderBase* getCurrentXYZProvider() const noexcept { return currentXYZProvider.get(); }

    /** Read it on the thread that loads the buffer (or under getBufferLock()). */
    const juce::Array<XYZItem>& getXYZItems() const noexcept { return xyzItems; }

    /** Any thread: a copy taken under the data lock, so no load rewrites it meanwhile. */
    juce::Array<XYZItem> copyXYZItems() const;
    SampleReference::Ptr getFirstXYZData() const;

    /** The number of buffers alive in the process (they share the registry). */
    static int getNumRegistryUsers();

private:
    struct XYZProviderFactory;

    // Samples shared with the channel wrappers handed out.
    struct SampleData : public juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<SampleData>;
        juce::AudioBuffer<float> buffer;
    };

    bool loadXYZ (const juce::Identifier& id, const juce::String& reference);
    void applyReference (const juce::String& reference, SampleReference::Ptr loaded);
    SampleData::Ptr makeRangeCopy (juce::Range<int> r) const;
    void sendRedirect();

    DataProvider::Ptr provider;
    bool useUndoManager = false;
    juce::Array<juce::Identifier> disabledXYZProviders;
    juce::WeakReference<XYZHost> xyzHost; // held weakly: a buffer may outlive its instance

    mutable juce::CriticalSection dataLock;
    juce::String reference;
    juce::String lastError;
    SampleData::Ptr fullBuffer, rangeData;
    double sampleRate = 0.0;
    juce::Range<int> currentRange, loopRange;

    juce::Array<XYZItem> xyzItems;
    XYZProviderBase::Ptr currentXYZProvider;
};

/** An undoable change of a buffer's reference: the history keeps the buffer alive, and perform
    and undo load the new and the old reference without going through the undo manager again. */
class UndoableBufferLoad : public juce::UndoableAction
{
public:
    UndoableBufferLoad (MultiChannelAudioBuffer::Ptr b, juce::String newRef, juce::String oldRef);

    /** True (the reference changed also when its file did not load); false without a buffer. */
    bool perform() override;
    bool undo() override;

private:
    bool loadReference (const juce::String& ref);

    MultiChannelAudioBuffer::Ptr buffer;
    juce::String newReference, oldReference;
};

} // namespace vezu
