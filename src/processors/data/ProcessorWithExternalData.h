// The bases through which a module owns complex data objects and hands them out by kind and
// index: fixed sets made in the constructor, one kind only (tables, slider packs), or objects
// made on demand (script modules). Links let two holders share one object.
#pragma once

#include "processors/core/Processor.h"
#include "runtime/containers/ExternalDataHolder.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace vezu
{

class ModuleHost;
class PooledUIUpdater;

class ProcessorWithExternalData : public diza::ExternalDataHolder
{
public:
    /** One side of a link: the kind, the index on this side and a key equal on both sides. */
    struct Link
    {
        DataType type = DataType::Table;
        int index = 0;
        juce::uint32 key = 0;
    };

    explicit ProcessorWithExternalData (ModuleHost* mc);
    ~ProcessorWithExternalData() override;

    /** A new object of the kind with the main controller's pooled updater and control undo
        manager; audio files also get a pool-backed data provider. Null for other kinds. */
    ComplexDataUIBase* createAndInitialise (DataType t);

    FilterDataObject* getFilterData (int) override { return nullptr; }

    /** The base step: records the link on both sides when the other is a module holder. */
    bool linkTo (DataType t, ExternalDataHolder& other, int otherIndex, int ownIndex) override;

    /** Called after a link was made. The modulators' description names this hook so; the
        effects' summary calls it dataSlotChanged. */
    virtual void externalDataLinked (DataType, int) {}

    juce::UndoManager* getUndoManager() const;
    PooledUIUpdater* getUpdater() const;

    const juce::Array<Link>& getLinks() const noexcept { return links; }

    /** Sets the kind's count property when the holder has at least one object of the kind. */
    static void exportDataCounts (const ExternalDataHolder& h, juce::ValueTree& v, DataType t);

    /** Asks the holder for every index below the kind's count property (which creates them). */
    static void restoreDataCounts (ExternalDataHolder& h, const juce::ValueTree& v, DataType t);

private:
    ModuleHost* externalDataMainController;
    juce::Array<Link> links;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessorWithExternalData)
};

/** Fixed numbers of tables and slider packs plus one display buffer, made in the constructor. */
class ProcessorWithStaticExternalData : public ProcessorWithExternalData
{
public:
    ProcessorWithStaticExternalData (ModuleHost* mc, int numTables, int numSliderPacks);

    int getNumDataObjects (DataType t) const override;
    Table* getTable (int index) override { return tables[index].get(); }
    SliderPackData* getSliderPack (int index) override { return sliderPacks[index].get(); }
    MultiChannelAudioBuffer* getAudioFile (int index) override { return audioFiles[index].get(); }
    SimpleRingBuffer* getDisplayBuffer (int index) override { return displayBuffers[index].get(); }

    bool linkTo (DataType t, ExternalDataHolder& other, int otherIndex, int ownIndex) override;

private:
    juce::ReferenceCountedArray<SliderPackData> sliderPacks;
    juce::ReferenceCountedArray<Table> tables;
    juce::ReferenceCountedArray<MultiChannelAudioBuffer> audioFiles;
    juce::ReferenceCountedArray<SimpleRingBuffer> displayBuffers;
};

/** A fixed number of objects of one kind, made in the constructor. */
class ProcessorWithSingleStaticExternalData : public ProcessorWithExternalData
{
public:
    ProcessorWithSingleStaticExternalData (ModuleHost* mc, DataType t, int numObjects);

    int getNumDataObjects (DataType t) const override { return t == dataType ? objects.size() : 0; }

    Table* getTable (int index) override;
    SliderPackData* getSliderPack (int index) override;
    MultiChannelAudioBuffer* getAudioFile (int index) override;
    FilterDataObject* getFilterData (int index) override;
    SimpleRingBuffer* getDisplayBuffer (int index) override;

    /** No kind or range check: callers pass an index below the count of their own kind. */
    Table* getTableUnchecked (int index) const { return static_cast<Table*> (objects.getUnchecked (index).get()); }
    SliderPackData* getSliderPackUnchecked (int index) const
    {
        return static_cast<SliderPackData*> (objects.getUnchecked (index).get());
    }

    bool linkTo (DataType t, ExternalDataHolder& other, int otherIndex, int ownIndex) override;

protected:
    ComplexDataUIBase* getWithType (DataType t, int index) const;

    const DataType dataType;
    juce::ReferenceCountedArray<ComplexDataUIBase> objects;
};

/** Tables whose value texts follow what the module modulates: a converter registered by the one
    module that uses it is in force; with none or several the default percent text is. */
class LookupTableProcessor : public ProcessorWithSingleStaticExternalData
{
public:
    LookupTableProcessor (ModuleHost* mc, int numTables);
    ~LookupTableProcessor() override;

    /** The converter of the module whose values the tables show. The module's own converter
        replaces the default one; other modules' converters are kept per module. Message or
        loading thread (where modulators are added to chains). The data holders' own description
        names it addYValueConverter; the sound generators' summary calls it
        addTableChangeListener. */
    void addYValueConverter (Table::ValueTextConverter converter, Processor* module);

    void removeDeadConverters();
    void refreshYValueConverters();

    /** Message thread: removeDeadConverters once, after the delay (a later call restarts it). */
    void removeDeadConvertersLater (int milliseconds);

private:
    struct CleanUpTimer : public juce::Timer
    {
        explicit CleanUpTimer (LookupTableProcessor& o) : owner (o) {}

        void timerCallback() override
        {
            stopTimer();
            owner.removeDeadConverters();
        }

        LookupTableProcessor& owner;
    };

    struct Entry
    {
        Table::ValueTextConverter converter;
        juce::WeakReference<Processor> module;
    };

    Table::ValueTextConverter defaultConverter = Table::getDefaultTextValue;
    std::vector<Entry> converters;
    CleanUpTimer cleanUpTimer{ *this };
};

class SliderPackProcessor : public ProcessorWithSingleStaticExternalData
{
public:
    SliderPackProcessor (ModuleHost* mc, int numSliderPacks)
        : ProcessorWithSingleStaticExternalData (mc, DataType::SliderPack, numSliderPacks)
    {
    }
};

/** Objects made on demand: a getter asked for a missing index creates the object there. Script
    modules and compiled networks hand their data out this way. */
class ProcessorWithDynamicExternalData : public ProcessorWithExternalData
{
public:
    explicit ProcessorWithDynamicExternalData (ModuleHost* mc);
    ~ProcessorWithDynamicExternalData() override;

    int getNumDataObjects (DataType t) const override;

    Table* getTable (int index) override;
    SliderPackData* getSliderPack (int index) override;
    MultiChannelAudioBuffer* getAudioFile (int index) override;
    FilterDataObject* getFilterData (int index) override;
    SimpleRingBuffer* getDisplayBuffer (int index) override;

    /** Replaces the own object when ownIndex is below the count of the kind; else nothing. */
    bool linkTo (DataType t, ExternalDataHolder& other, int otherIndex, int ownIndex) override;

    /** Stores the object at the index (replacing, or appending at or past the end). */
    void setComplexDataObject (DataType t, int index, ComplexDataUIBase* object);

    /** The same, under the name the script components use. */
    void registerExternalObject (DataType t, int index, ComplexDataUIBase* object)
    {
        setComplexDataObject (t, index, object);
    }

    /** "NumTables" ... "NumDisplayBuffers" of every kind that has objects. */
    void saveComplexDataCounts (juce::ValueTree& v) const;

    /** Creates the objects the count properties name. */
    void restoreComplexDataCounts (const juce::ValueTree& v);

protected:
    /** Empties the table, audio-file, filter and slider-pack lists (display buffers stay). */
    void clearDataLists();

private:
    template <class T> T* getOrCreate (juce::ReferenceCountedArray<T>& list, DataType t, int index);

    juce::ReferenceCountedArray<Table> tables;
    juce::ReferenceCountedArray<SliderPackData> sliderPacks;
    juce::ReferenceCountedArray<MultiChannelAudioBuffer> audioFiles;
    juce::ReferenceCountedArray<FilterDataObject> filterData;
    juce::ReferenceCountedArray<SimpleRingBuffer> displayBuffers;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProcessorWithDynamicExternalData)
};

} // namespace vezu
