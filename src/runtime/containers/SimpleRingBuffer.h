// The display ring buffer: DSP code writes its most recent signal into it on the audio thread,
// and displays and scripts read a stable copy of it on the message thread.
//
// Design: the ring's shape is guarded by the data lock; writes, reads and clears only register
// as readers (one attempt, never waiting), so a write during a resize is dropped. The read
// copy lives in script buffer objects (one VariantBuffer per channel) so that scripts get its
// channels without a copy; it is refreshed when the buffer's updater delivers an event, before
// any display hears of it. What differs between writers (allowed sizes, extra properties, how
// the copy becomes a path) is an exchangeable property object chosen by a type id; kinds that
// are registered nowhere fall back to the base object.

#pragma once

#include "runtime/containers/ComplexDataUIBase.h"
#include "runtime/threading/SimpleReadWriteLock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

namespace vezu
{

class SimpleRingBuffer : public ComplexDataUIBase, public ComplexDataUIUpdaterBase::EventListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SimpleRingBuffer>;

    /** Room of the read copy. */
    static constexpr int maxNumChannels = 16;

    /** Whatever writes into a buffer; the buffer knows it weakly. */
    class WriterBase
    {
    public:
        virtual ~WriterBase();

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (WriterBase)
    };

    /** The behaviour of one writer kind. The base allows 1 or 2 channels of 512 ... 131072
        samples. */
    class PropertyObject : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<PropertyObject>;

        explicit PropertyObject (WriterBase* writer = nullptr);
        ~PropertyObject() override;

        /** The type id this object serves (0 for the base). */
        virtual int getClassIndex() const { return 0; }

        /** "BufferLength" and "NumChannels": true when the value is allowed, else clamps it and
            returns false. Other ids: false, value unchanged. */
        virtual bool validateInt (const juce::Identifier& id, int& value) const;

        virtual bool isPlotterType() const { return false; }

        virtual void initialiseRingBuffer (SimpleRingBuffer* b);
        virtual void onGlobalUIUpdater (SimpleRingBuffer*, PooledUIUpdater*) {}

        /** "BufferLength" and "NumChannels" of a live buffer; the stored value otherwise. */
        virtual juce::var getProperty (const juce::Identifier& id) const;

        /** Stores the value; a positive "BufferLength" or "NumChannels" resizes a live buffer. */
        virtual void setProperty (const juce::Identifier& id, const juce::var& value);

        /** Message thread: post-processing of a fresh read copy (a spectrum, say). */
        virtual void transformReadBuffer (juce::AudioSampleBuffer&) {}

        /** A transform of the read copy's first channel (its samples, their count), for the
            kinds that take one (the plotter); others ignore it. */
        virtual void setTransformFunction (std::function<void (float*, int)>) {}

        /** Channel 0 of the read copy as an outline in the target (empty without data). The
            range starts at 0 for every display; other starts draw from the start. */
        virtual juce::Path createPath (juce::Range<int> sampleRange, juce::Range<float> valueRange,
                                       juce::Rectangle<float> targetBounds, double startValue) const;

        virtual juce::String getStateAsBase64() const { return {}; }
        virtual void restoreStateFromBase64 (const juce::String&) {}

        /** A new display of this kind (the caller owns it, not yet connected): the one registered
            for the class index, else the one registered for 0; null while none is. Message
            thread. */
        virtual ComplexDataUIBase::EditorBase* createComponent();

        /** The stored ids in the order they were first set. */
        juce::Array<juce::Identifier> getPropertyList() const;

        SimpleRingBuffer* getRingBuffer() const;
        WriterBase* getWriter() const { return writer.get(); }

    protected:
        juce::var getPropertyInternal (const juce::Identifier& id, const juce::var& defaultValue = {}) const;
        void setPropertyInternal (const juce::Identifier& id, const juce::var& value);

    private:
        juce::NamedValueSet propertySet;
        juce::WeakReference<WriterBase> writer;
        juce::WeakReference<ComplexDataUIBase> buffer;
    };

    using PropertyObjectCreator = std::function<PropertyObject*(WriterBase*)>;

    /** Any thread, usually static initialisation. The first creator of a type id wins. */
    static void registerPropertyObjectType (int typeId, PropertyObjectCreator creator);

    /** A new object of the kind, or null for a kind nobody registered. */
    static PropertyObject* createPropertyObject (int typeId, WriterBase* writer);

    /** The displays live in the interface layer above this one, which registers one creator per
        type id (0 for the base object's display). The first creator of a type id wins. */
    using ComponentCreator = std::function<ComplexDataUIBase::EditorBase*()>;
    static void registerComponentType (int typeId, ComponentCreator creator);

    SimpleRingBuffer();
    ~SimpleRingBuffer() override;

    /** Ring buffers are not saved: any text reads back as nothing, which is no failure. */
    bool fromBase64String (const juce::String&) override { return true; }
    juce::String toBase64String() const override { return {}; }

    void setGlobalUIUpdater (PooledUIUpdater* u) override;

    //==============================================================================
    // Writing: audio thread (or any one producing thread). No allocation, no waiting; a write
    // that meets a resize is dropped.

    /** Channels beyond the ring's are ignored. */
    void write (const float** data, int numChannels, int numSamples);

    /** The value numSamples times into every channel. Single values post a display position
        once per 1025 writes. */
    void write (double value, int numSamples = 1);

    /** All channels of b from startSample to its end. */
    void write (const juce::AudioSampleBuffer& b, int startSample);

    /** Zeroes the ring and its counters without an event. */
    void clear();

    //==============================================================================
    // Shape and behaviour: message or scripting thread.

    /** Validated by the property object; a change zeroes the ring, rebuilds the read copy and
        announces SourceRedirected on this thread. acquireLock false: the caller holds the
        data lock for writing. */
    void setRingBufferSize (int numChannels, int numSamples, bool acquireLock = true);

    bool validateLength (int& numSamples) const;
    bool validateChannels (int& numChannels) const;

    void setPropertyObject (PropertyObject* newObject);

    /** Installs an object of the kind the writer asked for (propertyTypeId) when it differs. */
    void refreshPropertyObject();
    PropertyObject::Ptr getPropertyObject() const { return propertyObject; }

    void setPropertyTypeId (int id) noexcept { propertyTypeId = id; }
    int getPropertyTypeId() const noexcept { return propertyTypeId; }

    juce::Array<juce::Identifier> getPropertyList() const;
    juce::var getProperty (const juce::Identifier& id) const;
    void setProperty (const juce::Identifier& id, const juce::var& value);

    void setCurrentWriter (WriterBase* w) { currentWriter = w; }
    WriterBase* getCurrentWriter() const { return currentWriter.get(); }

    void setActive (bool shouldBeActive) noexcept { active.store (shouldBeActive); }
    bool isActive() const noexcept { return active.load(); }
    void setSamplerate (double newRate) noexcept { samplerate.store (newRate); }
    double getSamplerate() const noexcept { return samplerate.load(); }

    /** -1 for ring mode; otherwise writes wrap at this many samples and the copy is not
        reordered. Writers following notes set it at each note-on (with the position at 0). */
    void setCycleLength (double samples, double position = 0.0) noexcept;

    //==============================================================================
    // Reading: message thread.

    /** Copies the ring into b (oldest first for rings of 4096 samples and more, cleaned of
        denormals, infinities and NaN); returns the samples written since the last read. */
    int read (juce::AudioSampleBuffer& b);

    /** Makes b the read copy of the ring's shape (referring to the script buffer objects). */
    void setupReadBuffer (juce::AudioSampleBuffer& b);

    const juce::AudioSampleBuffer& getReadBuffer() const noexcept { return readBuffer; }
    juce::CriticalSection& getReadBufferLock() const noexcept { return readBufferLock; }

    /** The channels of the read copy as script buffers. */
    juce::Array<juce::var> getReadBufferObjects() const;

    /** The meaningful length of the read copy: the ring's, or in cycle mode the cycle's. The
        ring buffer's own description names it getReadLength; the property object's description
        calls the same length getReadBufferSize. */
    int getReadLength() const;

    juce::AudioSampleBuffer& getWriteBuffer() noexcept { return internalBuffer; }

    int getNumChannels() const noexcept { return internalBuffer.getNumChannels(); }
    int getNumSamples() const noexcept { return internalBuffer.getNumSamples(); }
    int getWriteIndex() const noexcept { return writeIndex.load(); }
    int getNumAvailable() const noexcept { return numAvailable.load(); }
    double getCyclePosition() const noexcept { return cyclePosition; }

    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

private:
    // A read registration on the data lock; fails while another thread resizes.
    struct WriteScope
    {
        explicit WriteScope (SimpleReadWriteLock& l) noexcept
            : lock (l), registered (l.tryEnterRead()), ok (registered || l.writeAccessIsLockedByCurrentThread())
        {
        }

        ~WriteScope()
        {
            if (registered)
                lock.exitRead();
        }

        SimpleReadWriteLock& lock;
        const bool registered, ok;
    };

    void writeBlock (const float* const* data, int numChannels, int numSamples) noexcept;
    void writeCycle (const float* const* data, int n, int numSamples) noexcept;

    mutable juce::CriticalSection readBufferLock;
    int propertyTypeId = 0;
    bool isNotifyingResize = false;
    juce::WeakReference<WriterBase> currentWriter;
    PropertyObject::Ptr propertyObject;
    std::atomic<double> samplerate{ -1.0 };
    std::atomic<bool> active{ true };

    juce::AudioSampleBuffer readBuffer;
    float* readChannelPointers[maxNumChannels] = {};
    juce::Array<juce::var> readBufferObjects;

    std::atomic<bool> isBeingWritten{ false };
    std::atomic<int> numAvailable{ 0 };
    std::atomic<int> writeIndex{ 0 };
    std::atomic<double> cycleLength{ -1.0 };
    double cyclePosition = 0.0;

    juce::AudioSampleBuffer internalBuffer;
    int updateCounter = 0;

    JUCE_DECLARE_NON_COPYABLE (SimpleRingBuffer)
};

} // namespace vezu
