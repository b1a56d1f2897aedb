// The interface through which modules and DSP nodes hand out their complex data objects
// (tables, slider packs, audio files, filter coefficients, display buffers) by kind and index,
// and the plain record a node reads such an object through.
//
// A node never keeps the object itself: it gets an ExternalData (a pointer to the values, their
// count, the channel count and the object) whenever the object it uses changes, always under
// the object's write lock, and reads the values on the audio thread under a try-read lock.
#pragma once

#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"
#include "runtime/containers/SimpleRingBuffer.h"
#include "runtime/containers/VariableStorage.h"

#include <functional>

namespace vezu
{
class VezuEvent;
}

namespace diza
{

/** One voice's view of the sample an audio-file slot plays for a note: the channels (the
    first one twice for a mono sample) and the loop range, relative to the views' start. The
    views point into the slot's data; they are valid while the node's record of that data is. */
struct StereoSample
{
    struct ChannelView
    {
        const float* data = nullptr;
        int size = 0;
    };

    void clear() noexcept { *this = StereoSample(); }

    double rootNote = -1.0;
    double noteNumber = 0.0;
    int loopStart = 0;
    int loopEnd = 0;
    int velocity = 0;
    int roundRobinGroup = 1;
    ChannelView left, right;
};

struct ExternalData
{
    /** The numbers are stored in states and scripts. */
    enum class DataType : int
    {
        Table = 0,
        SliderPack = 1,
        AudioFile = 2,
        Filter = 3,
        DisplayBuffer = 4,
        numDataTypes = 5,
        ConstantLookup = 6,

        FilterCoefficients = Filter,
        ConstantLookUp = ConstantLookup
    };

    /** The empty record: type numDataTypes, nothing else. */
    ExternalData() = default;

    /** The record of the object (empty for null). Takes the object's read lock unless the
        calling thread holds its write lock. Message or loading thread. */
    explicit ExternalData (vezu::ComplexDataUIBase* object);

    /** "Table", "SliderPack", "AudioFile", "Filter", "DisplayBuffer", "ConstantLookup" (plural:
        with an "s", "ConstantLookup" unchanged); empty for any other kind. */
    static juce::String getDataTypeName (DataType t, bool plural = true);

    /** "Num" followed by the plural name: the property of a complex-data count in states. */
    static juce::Identifier getNumIdentifier (DataType t);

    /** The kind whose singular name is the id; numDataTypes for any other (plural names and
        "ConstantLookup" included). */
    static DataType getDataTypeForId (const juce::Identifier& id);

    /** The kind of the object's class; numDataTypes for null and unknown classes. */
    static DataType getDataTypeForClass (const vezu::ComplexDataUIBase* object);

    /** Calls f for the kinds 0 to 4 in order. */
    static void forEachType (const std::function<void (DataType)>& f);

    /** A new object of kinds 0 to 4; null for the others. */
    static vezu::ComplexDataUIBase* create (DataType t);

    /** False for the empty record and for records without values to read. */
    bool isNotEmpty() const noexcept
    {
        return dataType != DataType::numDataTypes && numSamples > 0 && numChannels > 0 && data != nullptr;
    }

    bool isEmpty() const noexcept { return !isNotEmpty(); }

    /** Audio thread (no lock of its own: the caller holds the object's read lock). Audio files
        and display buffers give the channel, clamped to the last one; the others their values;
        an unusable record gives an empty block. */
    void referBlockTo (VariableStorage& block, int channelIndex) const noexcept;

    /** A buffer referring to the values without copying; empty for filters and unusable records. */
    juce::AudioBuffer<float> toAudioSampleBuffer() const;

    /** Sets the object's display position (its listeners hear of it); nothing without object. */
    void setDisplayedValue (double value) const;

    /** Fills s with the sample an audio file plays for the note-on e: a single file for every
        note (rootNote then equals the note), a set's first entry whose velocity, key and group
        ranges hold it. False without data object, without a matching entry, and while the
        object's data lock is busy (unless this thread writes it): the views are then empty.
        Audio thread: one try of the read lock, nothing allocated. The network helpers' own
        description names it getSampleForEvent; the core nodes' description, through its summary
        of those helpers, calls it getStereoSample, and the file players' summary the audio
        file's getNoteData. The lookup is the helpers' own, so their name holds. */
    bool getSampleForEvent (StereoSample& s, const vezu::VezuEvent& e) const noexcept;

    DataType dataType = DataType::numDataTypes;
    int numSamples = 0;
    int numChannels = 0;
    int isXYZ = 0;
    void* data = nullptr;
    vezu::ComplexDataUIBase* obj = nullptr;
    double sampleRate = 0.0;
};

class ExternalDataHolder
{
public:
    using DataType = ExternalData::DataType;

    virtual ~ExternalDataHolder() = default;

    virtual int getNumDataObjects (DataType t) const = 0;

    /** The object at the index, or null. On-demand holders create it. */
    virtual vezu::Table* getTable (int index) = 0;
    virtual vezu::SliderPackData* getSliderPack (int index) = 0;
    virtual vezu::MultiChannelAudioBuffer* getAudioFile (int index) = 0;
    virtual vezu::FilterDataObject* getFilterData (int index) = 0;
    virtual vezu::SimpleRingBuffer* getDisplayBuffer (int index) = 0;

    /** Makes the own object of the kind at ownIndex the other holder's object at otherIndex;
        whether it does depends on the holder (the default makes no link). True when a link was
        made. */
    virtual bool linkTo (DataType, ExternalDataHolder&, int /*otherIndex*/, int /*ownIndex*/) { return false; }

    /** Whether the objects outlive any one node, so that editors may offer them for linking:
        modules, interface components and node slots answer true, a compiled node's holder
        false. */
    virtual bool providesSharedData() const { return true; }

    /** The object of any kind through the matching getter; null for other kinds. */
    vezu::ComplexDataUIBase* getComplexBaseType (DataType t, int index);

    /** The record of that object; the empty record when there is none. */
    ExternalData getData (DataType t, int index);

    /** Every filter data object of the holder drops the filters that no longer exist, so the
        curves of deleted filters and swapped-out networks go from its graphs. */
    void removeDeadFilterSources();

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ExternalDataHolder)
};

/** A holder whose users (the slots of one compiled node, say) follow each other: when one of
    them picks another shared object, the others of that kind look up theirs again. */
class ExternalDataHolderWithForcedUpdate : public ExternalDataHolder
{
public:
    class ForcedUpdateListener
    {
    public:
        virtual ~ForcedUpdateListener() = default;

        /** Message thread. The index is the sender's; listeners read their own. */
        virtual void onForcedUpdate (DataType t, int index) = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (ForcedUpdateListener)
    };

    ~ExternalDataHolderWithForcedUpdate() override;

    /** Message thread. A listener is listed once. */
    void addForcedUpdateListener (ForcedUpdateListener* l);
    void removeForcedUpdateListener (ForcedUpdateListener* l);

    /** Message thread. Tells every live listener but the source, in the order they came; a
        listener may remove itself (or others) meanwhile. */
    void sendForcedUpdate (ForcedUpdateListener* source, DataType t, int index);

    int getNumForcedUpdateListeners() const { return forcedUpdateListeners.size(); }

private:
    juce::Array<juce::WeakReference<ForcedUpdateListener>> forcedUpdateListeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExternalDataHolderWithForcedUpdate)
};

} // namespace diza
