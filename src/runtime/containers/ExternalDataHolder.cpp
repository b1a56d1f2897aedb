/*
 * Turns a data object of whatever kind into one flat view (type, raw pointer, sizes, sample rate)
 * and reads blocks, audio buffers and playable samples out of it. The constructor fills the view
 * under the object's data lock, and the readers then work from the stored pointer, so a view
 * describes the object as it was at that moment. Holders map a type and index to an object and
 * wrap it in such a view. The last part keeps weakly held listeners and tells them about forced
 * updates.
 */
#include "runtime/containers/ExternalDataHolder.h"

#include "runtime/events/VezuEvent.h"

namespace diza
{

namespace
{
// These names are also the ids that getDataTypeForId compares with, so changing one changes which
// ids are recognised.
const char* singularName (ExternalData::DataType t)
{
    using DataType = ExternalData::DataType;

    switch (t)
    {
    case DataType::Table:
        return "Table";
    case DataType::SliderPack:
        return "SliderPack";
    case DataType::AudioFile:
        return "AudioFile";
    case DataType::Filter:
        return "Filter";
    case DataType::DisplayBuffer:
        return "DisplayBuffer";
    case DataType::ConstantLookup:
        return "ConstantLookup";
    case DataType::numDataTypes:
    default:
        return "";
    }
}
} // namespace

juce::String ExternalData::getDataTypeName (DataType t, bool plural)
{
    const juce::String name (singularName (t));

    // ConstantLookup has no plural form, and the empty name of an unknown type stays empty instead
    // of becoming "s".
    if (!plural || name.isEmpty() || t == DataType::ConstantLookup)
        return name;

    return name + "s";
}

juce::Identifier ExternalData::getNumIdentifier (DataType t)
{
    // Built on the plural, so Table gives "NumTables" and ConstantLookup gives
    // "NumConstantLookup".
    return juce::Identifier ("Num" + getDataTypeName (t, true));
}

// Matches the singular names only: "SliderPack" is found, "SliderPacks" is not. An unknown id
// yields numDataTypes, for which create and getComplexBaseType return null.
ExternalData::DataType ExternalData::getDataTypeForId (const juce::Identifier& id)
{
    for (int i = 0; i < static_cast<int> (DataType::numDataTypes); ++i)
        if (id.toString() == singularName (static_cast<DataType> (i)))
            return static_cast<DataType> (i);

    return DataType::numDataTypes;
}

// Casts rather than compares exact types, so a SampleLookupTable counts as a Table. A null object
// fails every cast and yields numDataTypes, which lets the constructor call this before its own
// null check.
ExternalData::DataType ExternalData::getDataTypeForClass (const vezu::ComplexDataUIBase* o)
{
    if (dynamic_cast<const vezu::SliderPackData*> (o) != nullptr)
        return DataType::SliderPack;
    if (dynamic_cast<const vezu::Table*> (o) != nullptr)
        return DataType::Table;
    if (dynamic_cast<const vezu::MultiChannelAudioBuffer*> (o) != nullptr)
        return DataType::AudioFile;
    if (dynamic_cast<const vezu::FilterDataObject*> (o) != nullptr)
        return DataType::Filter;
    if (dynamic_cast<const vezu::SimpleRingBuffer*> (o) != nullptr)
        return DataType::DisplayBuffer;

    return DataType::numDataTypes;
}

void ExternalData::forEachType (const std::function<void (DataType)>& f)
{
    for (int i = 0; i < static_cast<int> (DataType::numDataTypes); ++i)
        f (static_cast<DataType> (i));
}

ExternalData::ExternalData (vezu::ComplexDataUIBase* object) : dataType (getDataTypeForClass (object)), obj (object)
{
    if (object == nullptr)
        return;

    // Passes without counting in on the writer's own thread (the hand-over to a node).
    const vezu::SimpleReadWriteLock::ScopedReadLock rl (object->getDataLock());

    switch (dataType)
    {
    case DataType::Table:
    {
        auto* t = static_cast<vezu::Table*> (object);
        // Nodes only read a table's lookup; the view type is shared with the writable kinds.
        data = const_cast<float*> (t->getLookupReadPointer());
        numSamples = t->getLookupSize();
        numChannels = 1;
        break;
    }
    case DataType::SliderPack:
    {
        auto* sp = static_cast<vezu::SliderPackData*> (object);
        data = sp->getCachedData();
        // Read under the same lock as the pointer, so the count belongs to the buffer the pointer
        // shows.
        numSamples = sp->getNumSliders();
        numChannels = 1;
        break;
    }
    case DataType::AudioFile:
    {
        auto* af = static_cast<vezu::MultiChannelAudioBuffer*> (object);
        // Taken inside the data lock; getSampleForEvent takes the two in the same order.
        const juce::ScopedLock sl (af->getBufferLock());

        if (af->isXYZ())
        {
            auto& items = af->getXYZItems();
            isXYZ = 1;
            data = const_cast<vezu::MultiChannelAudioBuffer::XYZItem*> (items.begin());
            // Here the size counts entries, not samples: a list of three items gives 3, however
            // long their audio is. Readers must test isXYZ before they use data or numSamples.
            numSamples = items.size();
            // Stays in place when the list is empty or its first entry has no audio; otherwise the
            // first entry sets the rate and channel count for the whole view.
            sampleRate = 44100.0;

            if (!items.isEmpty() && items.getReference (0).data != nullptr)
            {
                sampleRate = items.getReference (0).data->sampleRate;
                numChannels = items.getReference (0).data->buffer.getNumChannels();
            }
        }
        else
        {
            const auto& b = af->getBuffer();
            data = const_cast<float**> (b.getArrayOfReadPointers());
            numChannels = b.getNumChannels();
            numSamples = af->getCurrentRange().getLength();
            sampleRate = af->getSampleRate();

            // The copy of the range is what the pointers show; never claim more than it has.
            numSamples = juce::jmin (numSamples, b.getNumSamples());
        }
        break;
    }
    case DataType::DisplayBuffer:
    {
        auto* rb = static_cast<vezu::SimpleRingBuffer*> (object);
        const auto& b = rb->getReadBuffer();
        data = const_cast<float**> (b.getArrayOfReadPointers());
        numSamples = b.getNumSamples();
        numChannels = b.getNumChannels();
        break;
    }
    // These kinds have no sample data to show, so the pointer and sizes keep their initial values;
    // a filter object is still reachable through obj.
    case DataType::Filter:
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        break;
    }
}

void ExternalData::referBlockTo (VariableStorage& block, int channelIndex) const noexcept
{
    if (isEmpty())
    {
        block.referToBlock (nullptr, 0);
        return;
    }

    if (dataType == DataType::AudioFile || dataType == DataType::DisplayBuffer)
    {
        // A multi-sample record points at its entry list, not at channel pointers: reading
        // entries as float pointers would read far outside any sample.
        if (isXYZ != 0)
        {
            block.referToBlock (nullptr, 0);
            return;
        }

        auto** channels = static_cast<float**> (data);
        // The index is clamped to the channels present: with two channels, 5 selects channel 1 and
        // -1 selects channel 0.
        block.referToBlock (channels[juce::jlimit (0, numChannels - 1, channelIndex)], numSamples);
        return;
    }

    block.referToBlock (static_cast<float*> (data), numSamples);
}

juce::AudioBuffer<float> ExternalData::toAudioSampleBuffer() const
{
    // No channel pointers behind a multi-sample record (see referBlockTo).
    if (isEmpty() || dataType == DataType::Filter || isXYZ != 0)
        return {};

    // The buffer refers to the object's own samples without copying them: writes reach the object,
    // and the buffer must not be used once that storage has been replaced.
    if (dataType == DataType::AudioFile || dataType == DataType::DisplayBuffer)
        return juce::AudioBuffer<float> (static_cast<float**> (data), numChannels, numSamples);

    auto* values = static_cast<float*> (data);
    // The address of a local is enough here, because AudioBuffer copies the list of channel
    // pointers, though not the samples.
    return juce::AudioBuffer<float> (&values, 1, numSamples);
}

void ExternalData::setDisplayedValue (double value) const
{
    if (obj != nullptr)
        obj->setDisplayPosition (static_cast<float> (value));
}

// Fills s with the channels, root note and loop to play for an event, and returns false when there
// is nothing to play or the data is being replaced. The note and velocity are set even then; note
// 60 with a transpose of -12 is looked up as 48.
bool ExternalData::getSampleForEvent (StereoSample& s, const vezu::VezuEvent& e) const noexcept
{
    s.clear();
    s.noteNumber = (double) (e.getNoteNumber() + e.getTransposeAmount());
    s.velocity = e.getVelocity();

    if (obj == nullptr)
        return false;

    auto& lock = obj->getDataLock();
    vezu::SimpleReadWriteLock::ScopedTryReadLock sl (lock);

    // A failed attempt is acceptable in two cases: the lock is disabled, or this thread is itself
    // the writer. Otherwise the call gives up rather than wait, since the pointers may be
    // changing.
    if (!sl.holdsLock() && lock.isEnabled() && !lock.writeAccessIsLockedByCurrentThread())
        return false;

    if (dataType != DataType::AudioFile || data == nullptr || numSamples <= 0)
        return false;

    if (isXYZ != 0)
    {
        const auto* items = static_cast<const vezu::MultiChannelAudioBuffer::XYZItem*> (data);
        const int note = (int) s.noteNumber;

        // The first entry that fits velocity, key, round-robin group and has audio wins, so list
        // order decides between overlapping zones.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto& item = items[i];

            if (!item.veloRange.contains (s.velocity) || !item.keyRange.contains (note) ||
                item.rrGroup != s.roundRobinGroup || item.data == nullptr)
                continue;

            const auto& b = item.data->buffer;

            // Ends the whole search: later entries that would also fit are not tried.
            if (b.getNumChannels() == 0)
                return false;

            const int length = b.getNumSamples();
            // Cut to the audio that exists: a loop of 500 to 2000 in a sample of 1000 becomes 500
            // to 1000. If nothing is left, the loop covers the whole sample.
            const auto loop = item.data->loopRange.getIntersectionWith ({ 0, length });

            s.rootNote = (double) item.root;
            s.loopStart = loop.isEmpty() ? 0 : loop.getStart();
            s.loopEnd = loop.isEmpty() ? length : loop.getEnd();
            s.left = { b.getReadPointer (0), length };
            // A mono sample has only channel 0, so both sides then read the same data.
            s.right = { b.getReadPointer (juce::jmin (1, b.getNumChannels() - 1)), length };
            return true;
        }

        return false;
    }

    if (numChannels <= 0)
        return false;

    auto** channels = static_cast<float**> (data);
    // A plain buffer has no key mapping, so the root follows the played note and the two never
    // differ.
    s.rootNote = s.noteNumber;
    s.left = { channels[0], numSamples };
    s.right = { channels[juce::jmin (1, numChannels - 1)], numSamples };
    s.loopStart = 0;
    s.loopEnd = numSamples;

    // The loop range sits behind the buffer's own lock, which is only tried here: a busy one
    // plays the whole range this time.
    if (auto* af = dynamic_cast<const vezu::MultiChannelAudioBuffer*> (obj))
    {
        const juce::ScopedTryLock tl (af->getBufferLock());

        if (tl.isLocked())
        {
            // Limited to the length held in this view, which can be shorter than the object's
            // range.
            const auto loop = af->getLoopRange (true).getIntersectionWith ({ 0, numSamples });

            if (!loop.isEmpty())
            {
                s.loopStart = loop.getStart();
                s.loopEnd = loop.getEnd();
            }
        }
    }

    return true;
}

// The new object starts with a reference count of zero, so the caller has to take it into a
// reference-counted pointer. Kinds without a class of their own give null.
vezu::ComplexDataUIBase* ExternalData::create (DataType t)
{
    switch (t)
    {
    case DataType::Table:
        return new vezu::SampleLookupTable();
    case DataType::SliderPack:
        return new vezu::SliderPackData();
    case DataType::AudioFile:
        return new vezu::MultiChannelAudioBuffer();
    case DataType::Filter:
        return new vezu::FilterDataObject();
    case DataType::DisplayBuffer:
        return new vezu::SimpleRingBuffer();
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        return nullptr;
    }
}

vezu::ComplexDataUIBase* ExternalDataHolder::getComplexBaseType (DataType t, int index)
{
    switch (t)
    {
    case DataType::Table:
        return getTable (index);
    case DataType::SliderPack:
        return getSliderPack (index);
    case DataType::AudioFile:
        return getAudioFile (index);
    case DataType::Filter:
        return getFilterData (index);
    case DataType::DisplayBuffer:
        return getDisplayBuffer (index);
    case DataType::numDataTypes:
    case DataType::ConstantLookup:
    default:
        return nullptr;
    }
}

ExternalData ExternalDataHolder::getData (DataType t, int index)
{
    // A type without objects, or a getter that returns null, leads to a default view instead of a
    // failure.
    if (auto* o = getComplexBaseType (t, index))
        return ExternalData (o);

    return {};
}

void ExternalDataHolder::removeDeadFilterSources()
{
    for (int i = 0; i < getNumDataObjects (DataType::Filter); ++i)
        if (auto* f = getFilterData (i))
            f->removeDeadFilters();
}

//==============================================================================
ExternalDataHolderWithForcedUpdate::~ExternalDataHolderWithForcedUpdate() = default;

void ExternalDataHolderWithForcedUpdate::addForcedUpdateListener (ForcedUpdateListener* l)
{
    if (l == nullptr)
        return;

    // Each listener is held once, so adding it again does not make it hear an update twice.
    for (const auto& existing : forcedUpdateListeners)
        if (existing.get() == l)
            return;

    forcedUpdateListeners.add (l);
}

void ExternalDataHolderWithForcedUpdate::removeForcedUpdateListener (ForcedUpdateListener* l)
{
    for (int i = forcedUpdateListeners.size(); --i >= 0;)
        if (forcedUpdateListeners.getReference (i).get() == l)
            forcedUpdateListeners.remove (i);
}

// Tells the registered listeners except source, so the one that caused the update does not hear
// its own change. A null source leaves nobody out.
void ExternalDataHolderWithForcedUpdate::sendForcedUpdate (ForcedUpdateListener* source, DataType t, int index)
{
    // A copy: a listener may leave the list (or let another one go) while it is told.
    const auto copy = forcedUpdateListeners;

    for (const auto& entry : copy)
        if (auto* l = entry.get(); l != nullptr && l != source)
            l->onForcedUpdate (t, index);
}

} // namespace diza
