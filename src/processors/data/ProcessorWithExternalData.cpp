/*
 * Keeps a module's reference-counted data objects and hands them out by kind and index.
 * createAndInitialise builds a holder's own objects and connects them to the host's services. Each
 * derived linkTo first puts the other holder's object into its own slot and then calls the base
 * step, which records the link and calls externalDataLinked. The lookup-table holder also chooses
 * the value text converter of its tables. The dynamic holder creates objects on request and saves
 * only their counts here, from which a restore creates them again.
 */
#include "processors/data/ProcessorWithExternalData.h"

#include "control/ModuleHost.h"

namespace vezu
{

namespace
{
using ExternalDataType = diza::ExternalData::DataType;

/** The count of kind t among the counts of the five kinds a holder keeps. */
int countOfDataKind (ExternalDataType t, int numTables, int numSliderPacks, int numAudioFiles, int numFilters,
                     int numDisplayBuffers) noexcept
{
    switch (t)
    {
    case ExternalDataType::Table:
        return numTables;
    case ExternalDataType::SliderPack:
        return numSliderPacks;
    case ExternalDataType::AudioFile:
        return numAudioFiles;
    case ExternalDataType::FilterCoefficients:
        return numFilters;
    case ExternalDataType::DisplayBuffer:
        return numDisplayBuffers;
    // These two have no list in any holder. Their count of 0 also makes the range checks in the
    // linkTo overrides refuse them.
    case ExternalDataType::numDataTypes:
    case ExternalDataType::ConstantLookUp:
    default:
        return 0;
    }
}
} // namespace

//==============================================================================
ProcessorWithExternalData::ProcessorWithExternalData (ModuleHost* mc) : externalDataMainController (mc) {}

ProcessorWithExternalData::~ProcessorWithExternalData()
{
    // Weak references to this holder read null from here on, before its links and the rest of the
    // base are destroyed.
    masterReference.clear();
}

ComplexDataUIBase* ProcessorWithExternalData::createAndInitialise (DataType t)
{
    // The new object has no owner yet: the caller must put it into a reference-counted list or
    // pointer. Callers also cast it to the kind's class without a check, so the created class has
    // to match t.
    auto* object = diza::ExternalData::create (t);

    if (object == nullptr)
        return nullptr;

    if (auto* af = dynamic_cast<MultiChannelAudioBuffer*> (object);
        af != nullptr && externalDataMainController != nullptr)
        externalDataMainController->setAudioFileProvider (*af);

    // Without a host both getters return null, so the object is set up with no updater and no undo
    // manager.
    object->setGlobalUIUpdater (getUpdater());
    object->setUndoManager (getUndoManager());
    return object;
}

bool ProcessorWithExternalData::linkTo (DataType t, ExternalDataHolder& other, int otherIndex, int ownIndex)
{
    // Only a module holder has a link list. For any other holder nothing is recorded and the hook
    // is not called.
    auto* otherHolder = dynamic_cast<ProcessorWithExternalData*> (&other);

    if (otherHolder == nullptr)
        return false;

    // One random key goes into both entries, so the two sides can be paired although each stores
    // its own index.
    const auto key = static_cast<juce::uint32> (juce::Random::getSystemRandom().nextInt());
    otherHolder->links.add ({ t, otherIndex, key });
    links.add ({ t, ownIndex, key });
    // The hook comes last: the derived linkTo has already replaced the slot and both lists have
    // their entry, so an override can fetch the shared object. Only this holder is told, not the
    // other one.
    externalDataLinked (t, ownIndex);
    return true;
}

juce::UndoManager* ProcessorWithExternalData::getUndoManager() const
{
    return externalDataMainController != nullptr ? externalDataMainController->getControlUndoManager() : nullptr;
}

PooledUIUpdater* ProcessorWithExternalData::getUpdater() const
{
    return externalDataMainController != nullptr ? externalDataMainController->getGlobalUIUpdater() : nullptr;
}

void ProcessorWithExternalData::exportDataCounts (const ExternalDataHolder& h, juce::ValueTree& v, DataType t)
{
    // A kind without objects writes no property, which restoreDataCounts reads back as 0.
    if (const int n = h.getNumDataObjects (t); n > 0)
        v.setProperty (diza::ExternalData::getNumIdentifier (t), n, nullptr);
}

void ProcessorWithExternalData::restoreDataCounts (ExternalDataHolder& h, const juce::ValueTree& v, DataType t)
{
    // Outside input: a count far beyond what any module uses is refused rather than honoured.
    constexpr int maxCount = 1024;
    // The count is clamped: a stored 5000 becomes 1024, and a negative or missing count becomes 0.
    const int n =
        juce::jlimit (0, maxCount, static_cast<int> (v.getProperty (diza::ExternalData::getNumIdentifier (t), 0)));

    for (int i = 0; i < n; ++i)
        h.getComplexBaseType (t, i);
}

//==============================================================================
ProcessorWithStaticExternalData::ProcessorWithStaticExternalData (ModuleHost* mc, int numTables, int numSliderPacks)
    : ProcessorWithExternalData (mc)
{
    for (int i = 0; i < numTables; ++i)
        tables.add (static_cast<Table*> (createAndInitialise (DataType::Table)));

    for (int i = 0; i < numSliderPacks; ++i)
        sliderPacks.add (static_cast<SliderPackData*> (createAndInitialise (DataType::SliderPack)));

    displayBuffers.add (static_cast<SimpleRingBuffer*> (createAndInitialise (DataType::DisplayBuffer)));
}

int ProcessorWithStaticExternalData::getNumDataObjects (DataType t) const
{
    // This holder has no filter list, so the filter count is fixed at 0.
    return countOfDataKind (t, tables.size(), sliderPacks.size(), audioFiles.size(), 0, displayBuffers.size());
}

bool ProcessorWithStaticExternalData::linkTo (DataType t, ExternalDataHolder& other, int otherIndex, int ownIndex)
{
    // Only an existing slot can be replaced: with 2 tables, own index 2 is refused and nothing
    // changes.
    if (!juce::isPositiveAndBelow (ownIndex, getNumDataObjects (t)))
        return false;

    switch (t)
    {
    case DataType::Table:
        // Setting the slot releases this holder's reference to its former table and shares the
        // other's, so a table pointer fetched before the link no longer names the one in the slot.
        tables.set (ownIndex, other.getTable (otherIndex));
        break;
    case DataType::SliderPack:
        sliderPacks.set (ownIndex, other.getSliderPack (otherIndex));
        break;
    case DataType::AudioFile:
        audioFiles.set (ownIndex, other.getAudioFile (otherIndex));
        break;
    case DataType::DisplayBuffer:
        displayBuffers.set (ownIndex, other.getDisplayBuffer (otherIndex));
        break;
    case DataType::FilterCoefficients:
    case DataType::numDataTypes:
    case DataType::ConstantLookUp:
    default:
        return false;
    }

    return ProcessorWithExternalData::linkTo (t, other, otherIndex, ownIndex);
}

//==============================================================================
ProcessorWithSingleStaticExternalData::ProcessorWithSingleStaticExternalData (ModuleHost* mc, DataType t,
                                                                              int numObjects)
    : ProcessorWithExternalData (mc), dataType (t)
{
    for (int i = 0; i < numObjects; ++i)
        objects.add (createAndInitialise (t));
}

ComplexDataUIBase* ProcessorWithSingleStaticExternalData::getWithType (DataType t, int index) const
{
    // The kind check is what makes the static casts in the getters below valid, since the list
    // holds objects of dataType only. An index out of range gives null too: with one audio file,
    // getTable (0) and getAudioFile (1) both return null.
    return t == dataType ? objects[index].get() : nullptr;
}

Table* ProcessorWithSingleStaticExternalData::getTable (int index)
{
    return static_cast<Table*> (getWithType (DataType::Table, index));
}

SliderPackData* ProcessorWithSingleStaticExternalData::getSliderPack (int index)
{
    return static_cast<SliderPackData*> (getWithType (DataType::SliderPack, index));
}

MultiChannelAudioBuffer* ProcessorWithSingleStaticExternalData::getAudioFile (int index)
{
    return static_cast<MultiChannelAudioBuffer*> (getWithType (DataType::AudioFile, index));
}

FilterDataObject* ProcessorWithSingleStaticExternalData::getFilterData (int index)
{
    return static_cast<FilterDataObject*> (getWithType (DataType::FilterCoefficients, index));
}

SimpleRingBuffer* ProcessorWithSingleStaticExternalData::getDisplayBuffer (int index)
{
    return static_cast<SimpleRingBuffer*> (getWithType (DataType::DisplayBuffer, index));
}

bool ProcessorWithSingleStaticExternalData::linkTo (DataType t, ExternalDataHolder& other, int otherIndex, int ownIndex)
{
    // The other object must be one of this holder's kind, or the list would mix classes.
    if (t != dataType || !juce::isPositiveAndBelow (otherIndex, other.getNumDataObjects (dataType)) || ownIndex < 0)
        return false;

    auto* o = other.getComplexBaseType (t, otherIndex);

    if (o == nullptr)
        return false;

    // Unlike the holder with fixed tables and slider packs, an own index at or past the count is
    // accepted here and grows the list by one.
    if (ownIndex < objects.size())
        objects.set (ownIndex, o);
    else
        objects.add (o);

    return ProcessorWithExternalData::linkTo (t, other, otherIndex, ownIndex);
}

//==============================================================================
LookupTableProcessor::LookupTableProcessor (ModuleHost* mc, int numTables)
    : ProcessorWithSingleStaticExternalData (mc, DataType::Table, numTables)
{
}

LookupTableProcessor::~LookupTableProcessor()
{
    // The callback reaches back into this object, so the timer is stopped before any member is
    // destroyed.
    cleanUpTimer.stopTimer();
}

void LookupTableProcessor::addYValueConverter (Table::ValueTextConverter converter, Processor* module)
{
    // Processor and this holder are separate bases of a module, so the cast across them is needed
    // to tell whether the module is registering its own converter.
    if (dynamic_cast<ProcessorWithExternalData*> (module) == this)
    {
        // An empty converter brings back the standard text instead of leaving the tables without
        // one.
        defaultConverter = converter ? std::move (converter) : Table::getDefaultTextValue;
    }
    else
    {
        // The module's earlier entry goes along with the dead ones, so registering twice still
        // leaves one entry. refreshYValueConverters counts entries, and a duplicate would look
        // like a second user and bring back the default.
        converters.erase (std::remove_if (converters.begin(), converters.end(),
                                          [module] (const Entry& e)
                                          { return e.module.get() == nullptr || e.module.get() == module; }),
                          converters.end());
        converters.push_back ({ std::move (converter), module });
    }

    refreshYValueConverters();
}

void LookupTableProcessor::removeDeadConverters()
{
    // Only entries whose module is already deleted are dropped. If modules A and B were registered
    // and B is gone, A is the single entry left and its converter comes into force.
    converters.erase (std::remove_if (converters.begin(), converters.end(),
                                      [] (const Entry& e) { return e.module.get() == nullptr; }),
                      converters.end());
    refreshYValueConverters();
}

void LookupTableProcessor::removeDeadConvertersLater (int milliseconds)
{
    // The delay gives a module time to be deleted, as one that still exists when the timer fires
    // keeps its entry. A delay of 0 or less becomes 1 ms.
    cleanUpTimer.startTimer (juce::jmax (1, milliseconds));
}

void LookupTableProcessor::refreshYValueConverters()
{
    const auto c = converters.size() == 1 ? converters.front().converter : defaultConverter;

    // A linked table is shared, so its value text changes for the other holder as well.
    for (int i = 0; i < objects.size(); ++i)
        getTableUnchecked (i)->setYTextConverter (c);
}

//==============================================================================
ProcessorWithDynamicExternalData::ProcessorWithDynamicExternalData (ModuleHost* mc) : ProcessorWithExternalData (mc) {}

ProcessorWithDynamicExternalData::~ProcessorWithDynamicExternalData()
{
    // This class has its own weak reference master besides the base's. It is cleared first, so
    // nobody reaches the holder through it while the lists are being emptied.
    masterReference.clear();
    filterData.clear();
    displayBuffers.clear();
    audioFiles.clear();
    tables.clear();
    sliderPacks.clear();
}

void ProcessorWithDynamicExternalData::clearDataLists()
{
    // This releases only the holder's own references, so objects also held elsewhere live on. The
    // counts drop to 0, and the next request for an index creates a new object.
    tables.clear();
    audioFiles.clear();
    filterData.clear();
    sliderPacks.clear();
}

int ProcessorWithDynamicExternalData::getNumDataObjects (DataType t) const
{
    // The counts are list sizes and include empty slots: after only index 4 was requested, the
    // count is 5.
    return countOfDataKind (t, tables.size(), sliderPacks.size(), audioFiles.size(), filterData.size(),
                            displayBuffers.size());
}

template <class T>
T* ProcessorWithDynamicExternalData::getOrCreate (juce::ReferenceCountedArray<T>& list, DataType t, int index)
{
    if (index < 0)
        return nullptr;

    if (auto* existing = list[index].get())
        return existing;

    juce::ReferenceCountedObjectPtr<T> created (static_cast<T*> (createAndInitialise (t)));

    // Empty slots are added until the index is the next free one, because set appends when given
    // an index at or past the end. With 2 objects and index 4, slots 2 and 3 stay null and the new
    // object lands at 4. A later request for 2 or 3 fills that slot.
    while (list.size() < index)
        list.add (nullptr);

    list.set (index, created);
    return list[index].get();
}

Table* ProcessorWithDynamicExternalData::getTable (int index)
{
    return getOrCreate (tables, DataType::Table, index);
}

SliderPackData* ProcessorWithDynamicExternalData::getSliderPack (int index)
{
    return getOrCreate (sliderPacks, DataType::SliderPack, index);
}

MultiChannelAudioBuffer* ProcessorWithDynamicExternalData::getAudioFile (int index)
{
    return getOrCreate (audioFiles, DataType::AudioFile, index);
}

FilterDataObject* ProcessorWithDynamicExternalData::getFilterData (int index)
{
    return getOrCreate (filterData, DataType::FilterCoefficients, index);
}

SimpleRingBuffer* ProcessorWithDynamicExternalData::getDisplayBuffer (int index)
{
    return getOrCreate (displayBuffers, DataType::DisplayBuffer, index);
}

bool ProcessorWithDynamicExternalData::linkTo (DataType t, ExternalDataHolder& other, int otherIndex, int ownIndex)
{
    if (!juce::isPositiveAndBelow (ownIndex, getNumDataObjects (t)))
        return false;

    // If the other holder is a dynamic one too, asking it for the index creates the object there
    // when it is missing.
    setComplexDataObject (t, ownIndex, other.getComplexBaseType (t, otherIndex));
    return ProcessorWithExternalData::linkTo (t, other, otherIndex, ownIndex);
}

void ProcessorWithDynamicExternalData::setComplexDataObject (DataType t, int index, ComplexDataUIBase* object)
{
    // The lists differ in element type, hence the generic lambda. Unlike getOrCreate it adds no
    // empty slots: with 2 objects, index 5 stores the object at 2.
    auto store = [index] (auto& list, auto* typed)
    {
        if (index < 0)
            return;

        if (index < list.size())
            list.set (index, typed);
        else
            list.add (typed);
    };

    // A null or mistyped object empties the slot rather than storing the wrong class.
    switch (t)
    {
    case DataType::Table:
        store (tables, dynamic_cast<Table*> (object));
        break;
    case DataType::SliderPack:
        store (sliderPacks, dynamic_cast<SliderPackData*> (object));
        break;
    case DataType::AudioFile:
        store (audioFiles, dynamic_cast<MultiChannelAudioBuffer*> (object));
        break;
    case DataType::FilterCoefficients:
        store (filterData, dynamic_cast<FilterDataObject*> (object));
        break;
    case DataType::DisplayBuffer:
        store (displayBuffers, dynamic_cast<SimpleRingBuffer*> (object));
        break;
    case DataType::numDataTypes:
    case DataType::ConstantLookUp:
    default:
        break;
    }
}

void ProcessorWithDynamicExternalData::saveComplexDataCounts (juce::ValueTree& v) const
{
    // Empty slots count as well, so a holder with only index 4 in use saves 5, and a restore then
    // creates all of 0 to 4.
    for (int i = 0; i < static_cast<int> (DataType::numDataTypes); ++i)
        exportDataCounts (*this, v, static_cast<DataType> (i));
}

void ProcessorWithDynamicExternalData::restoreComplexDataCounts (const juce::ValueTree& v)
{
    // Restoring only adds: objects already present stay, and a count lower than the current one
    // removes nothing.
    for (int i = 0; i < static_cast<int> (DataType::numDataTypes); ++i)
        restoreDataCounts (*this, v, static_cast<DataType> (i));
}

} // namespace vezu
