// Script references to the complex data objects of a module, a node or the script processor
// itself: tables, slider packs and audio files (display buffers in ScriptRingBuffer.h). A
// reference finds its object through the holder by kind and index once, follows it weakly (it
// never keeps the object or the holder alive) and queues the object's change events to the
// script's content and display callbacks.
//
// Threads: the methods run on the script's thread; events arrive on the posting thread or the
// message thread and only queue script calls.
#pragma once

#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/scripting/AssignableObject.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"
#include "scripting/api/core/WeakCallbackHolder.h"

#include <limits>

namespace vezu::ScriptingObjects
{

class ScriptComplexDataReferenceBase : public ConstScriptingObject, public ComplexDataUIUpdaterBase::EventListener
{
public:
    using DataType = diza::ExternalData::DataType;

    /** Without a holder the processor itself holds the data. A holder without an object at the
        index leaves the reference empty. */
    ScriptComplexDataReferenceBase (JavascriptProcessor* p, int index, DataType type, diza::ExternalDataHolder* holder);
    ~ScriptComplexDataReferenceBase() override;

    bool objectExists() const override { return dataObject != nullptr; }
    bool objectDeleted() const override { return !objectExists(); }

    /** Display positions go to the display callback, every other event to the content one. */
    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

    /** The object's editor at 600 x 300; null without object or editor. */
    juce::Component* createDebugPopupComponent (juce::Component* parent) override;

    ComplexDataUIBase* getDataObject() const noexcept { return dataObject.get(); }
    diza::ExternalDataHolder* getHolder() const noexcept { return holder.get(); }
    DataType getDataType() const noexcept { return dataType; }
    int getIndex() const noexcept { return index; }

    /** The object's last display position; 0 without object. */
    double getCurrentlyDisplayedIndex() const;

    /** Only a callable replaces the callback; anything else keeps the one there is. */
    void setDisplayCallback (const juce::var& f);
    void setContentCallback (const juce::var& f);

    /** Makes this reference's slot share the object of another reference of the same kind and
        follows it; anything else changes nothing. */
    void linkTo (const juce::var& other);

protected:
    /** getCurrentlyDisplayedIndex, setDisplayCallback, setContentCallback and linkTo. */
    void addCommonFunctions();

private:
    void setCallback (WeakCallbackHolder& slot, const juce::var& f);
    void follow (ComplexDataUIBase* newObject);

    const DataType dataType;
    juce::WeakReference<diza::ExternalDataHolder> holder;
    const int index;
    juce::WeakReference<ComplexDataUIBase> dataObject;

    // Installed on the script's thread, read where the events arrive.
    juce::CriticalSection callbackLock;
    WeakCallbackHolder displayCallback, contentCallback;
    double lastPosition = std::numeric_limits<double>::quiet_NaN();
    bool afterContentEvent = false;
};

/** "Table": the points of a table and its lookup. */
class ScriptTableData final : public ScriptComplexDataReferenceBase
{
public:
    ScriptTableData (JavascriptProcessor* p, int index, diza::ExternalDataHolder* holder = nullptr);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptTableData)

    Table* getTable() const;

    /** Tables have no popup in the debugger. */
    juce::Component* createDebugPopupComponent (juce::Component*) override { return nullptr; }

    /** Entries that are no arrays are skipped; x, y and curve are clamped to 0 ... 1 and the
        first and last x become 0 and 1. Fewer than two points change nothing. */
    static void setTablePointsFromArray (Table& table, const juce::var& pointList);
};

/** "SliderPackData": the values of a slider pack, also by index (data[i]). */
class ScriptSliderPackData final : public ScriptComplexDataReferenceBase, public AssignableObject
{
public:
    ScriptSliderPackData (JavascriptProcessor* p, int index, diza::ExternalDataHolder* holder = nullptr);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptSliderPackData)

    SliderPackData* getSliderPack() const;

    // AssignableObject
    void assignByIndex (int index, const juce::var& newValue) override;
    juce::var getByIndex (int index) const override;
    int getIndexForKey (const juce::var& key) const override { return (int) key; }

    /** The values a set-all call writes: a buffer's samples, an array's elements as numbers,
        or the number repeated numSliders times. */
    static juce::Array<float> collectValues (const juce::var& source, int numSliders);

    /** The first min(count, values) sliders take the values; one asynchronous change (-1). */
    static void setAllValues (SliderPackData& data, const juce::var& source, bool useUndo);

private:
    bool assignIsUndoable = false;
};

/** "AudioFile": the file or buffer of an audio file slot and its sample range. */
class ScriptAudioFile final : public ScriptComplexDataReferenceBase
{
public:
    ScriptAudioFile (JavascriptProcessor* p, int index, diza::ExternalDataHolder* holder = nullptr);
    VEZU_SCRIPT_OBJECT_TYPE (ScriptAudioFile)

    MultiChannelAudioBuffer* getBuffer() const;

    /** The end is clamped to the loaded length (so a narrowed range can be widened again); an
        empty range, or a call while nothing is loaded, unloads. */
    void setRange (int min, int max);

    /** A buffer or an array of buffers (at most 16 channels, read up to the shortest one) as
        the content of the slot; anything else changes nothing. */
    void loadBuffer (const juce::var& bufferData, double sampleRate, const juce::var& loopRange);
};

} // namespace vezu::ScriptingObjects
