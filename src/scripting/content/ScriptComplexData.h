// The interface components that show and edit a complex data object: the table, the slider
// pack and the audio waveform. Each owns a data object of its kind, but shows the slot of the
// module its "processorId" names (at its index property) or the data of another holder a
// script pointed it at; a preset keeps the object's text form as "data".
//
// Threads: created, changed and restored on the script's (or the loading) thread; data events
// arrive on the posting thread or the message thread.
#pragma once

#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/containers/MultiChannelAudioBuffer.h"
#include "scripting/content/ScriptingContent.h"

namespace vezu::ScriptingApi
{

class Content::ComplexDataScriptComponent : public Content::ScriptComponent,
                                            public diza::ExternalDataHolder,
                                            public ComplexDataUIUpdaterBase::EventListener
{
public:
    ComplexDataScriptComponent (Content& content, const juce::Identifier& type, const juce::Identifier& name,
                                juce::ValueTree properties, DataType dataType);
    ~ComplexDataScriptComponent() override;

    DataType getDataType() const noexcept { return dataType; }

    /** The object every data method works on: the other holder's, the "processorId" module's
        or the own one; null when the holder has none at the index. */
    ComplexDataUIBase* getCachedDataObject() const noexcept { return cachedObject.get(); }
    SliderPackData* getCachedSliderPack() const { return dynamic_cast<SliderPackData*> (getCachedDataObject()); }
    Table* getCachedTable() const { return dynamic_cast<Table*> (getCachedDataObject()); }
    MultiChannelAudioBuffer* getCachedAudioFile() const
    {
        return dynamic_cast<MultiChannelAudioBuffer*> (getCachedDataObject());
    }

    ComplexDataUIBase* getOwnDataObject() const noexcept { return ownObject.get(); }

    /** The other holder or the "processorId" module the data comes from; null while the
        component shows its own object. */
    diza::ExternalDataHolder* getExternalDataHolder() const;

    /** The position of the property that holds the slot index. The component base's
        description of the virtual operations names it so; the complex data components'
        description says getIndexPropertyId, which reads as the id and not its position. */
    virtual int getIndexPropertyIndex() const = 0;

    /** A data reference or a component of this interface (a mismatching kind is reported and
        taken all the same), or -1 to return to the module or the own data. */
    void referToData (const juce::var& data);

    /** The own object becomes the processor's slot of the index, which the component shows from
        now on; a reference to it, or undefined when the processor holds no dynamic data. */
    juce::var registerAtParent (int index);

    /** The on-screen editors hear of every change of the object shown. */
    ComplexDataUIBase::SourceNotifier& getSourceWatcher() noexcept { return sourceWatcher; }

    /** Looks up the object to show again and follows its events. */
    void updateCachedObjectReference();

    // ScriptComponent
    juce::ValueTree exportState() override;
    void restoreState (const juce::ValueTree& v) override;
    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;
    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;

    // ExternalDataHolder: one object of the component's kind, whatever the index asked.
    int getNumDataObjects (DataType t) const override { return t == dataType ? 1 : 0; }
    Table* getTable (int) override { return dynamic_cast<Table*> (resolve (DataType::Table)); }
    SliderPackData* getSliderPack (int) override
    {
        return dynamic_cast<SliderPackData*> (resolve (DataType::SliderPack));
    }
    MultiChannelAudioBuffer* getAudioFile (int) override
    {
        return dynamic_cast<MultiChannelAudioBuffer*> (resolve (DataType::AudioFile));
    }
    FilterDataObject* getFilterData (int) override { return nullptr; }
    SimpleRingBuffer* getDisplayBuffer (int) override { return nullptr; }

    // ComplexDataUIUpdaterBase::EventListener
    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType, juce::var) override {}

protected:
    void collectDeactivatedProperties() override;

    /** Script methods shared by the three kinds. */
    void addReferToDataMethod();
    void addRegisterAtParentMethod();

    /** The message goes to the console; the call goes on. */
    void reportError (const juce::String& message) const;

private:
    ComplexDataUIBase* resolve (DataType t);

    const DataType dataType;
    juce::WeakReference<diza::ExternalDataHolder> otherHolder;
    juce::WeakReference<ComplexDataUIBase> cachedObject;
    ComplexDataUIBase::Ptr ownObject;
    // The data objects' own description names the class SourceNotifier; the interface summary
    // calls it DataSourceWatcher and the runtime's helper summary SourceTracker.
    ComplexDataUIBase::SourceNotifier sourceWatcher;
    bool resolving = false;
};

class Content::ScriptSliderPack final : public Content::ComplexDataScriptComponent
{
public:
    enum Properties
    {
        sliderAmount = numBaseProperties,
        stepSize,
        flashActive,
        showValueOverlay,
        SliderPackIndex,
        mouseUpCallback,
        stepSequencerMode,
        numSliderPackProperties
    };

    ScriptSliderPack (Content& content, const juce::Identifier& name, juce::ValueTree properties);
    ~ScriptSliderPack() override;

    /** The pack shown (the own one, a module's or another holder's); null while none. */
    SliderPackData* getSliderPackData() const { return getCachedSliderPack(); }

    /** Without undo; with the change-callback flag the editors flash the slider and the
        control callback hears the index. */
    void setSliderAtIndex (int index, double value);

    /** Highlights the slider; the default value outside the pack, 0 without data. */
    double getSliderValueAt (int index);

    /** A number sets every slider; a buffer or an array the sliders it reaches. One
        notification: with the change-callback flag a control callback with -1. */
    void setAllValues (const juce::var& value);

    /** As one undoable action; the count never changes. */
    void setAllValuesWithUndo (const juce::var& value);

    int getNumSliders() const;

    /** Stored whatever its length; the editor uses it with one entry more than sliders. */
    void setWidthArray (const juce::var& normalizedWidths);
    const juce::var& getWidthArray() const noexcept { return widthArray; }

    void setAllValueChangeCausesCallback (bool shouldCause) noexcept { allValueChangeCausesCallback = shouldCause; }
    bool allValuesChangeCausesCallback() const noexcept { return allValueChangeCausesCallback; }

    // ComplexDataScriptComponent
    int getIndexPropertyIndex() const override { return SliderPackIndex; }
    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

    // ScriptComponent
    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;
    void resetValueToDefault() override;
    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;

    /** The pack's value buffer (shared); undefined without data. */
    juce::var getValue() const override;

    /** An array becomes the values (and count), a buffer is shared as the value buffer. */
    void setValue (const juce::var& newValue) override;

    /** Straight to the processor's control callback with the last changed index. */
    void changed() override;

private:
    void applyDataProperty (const juce::Identifier& id, const juce::var& v);

    juce::var widthArray;
    bool allValueChangeCausesCallback = true;
};

class Content::ScriptTable final : public Content::ComplexDataScriptComponent
{
public:
    enum Properties
    {
        tableIndex = numBaseProperties,
        customColours,
        numTableProperties
    };

    ScriptTable (Content& content, const juce::Identifier& name, juce::ValueTree properties);
    ~ScriptTable() override;

    /** The table shown; null while none. */
    Table* getTableData() const { return getCachedTable(); }

    /** The lookup at the position (posted to the editors); 0 without a lookup table. Any
        thread: no lock, nothing allocated. */
    float getTableValue (float position);

    /** Connects to the module's table of that index at once. */
    void connectToOtherTable (const juce::String& moduleId, int index);

    /** Stored whatever it is; anything but an array is reported. */
    void setSnapValues (const juce::var& values);
    const juce::var& getSnapValues() const noexcept { return snapValues; }

    void setTablePopupFunction (const juce::var& f);
    const juce::var& getTablePopupFunction() const noexcept { return popupFunction; }

    /** The editor takes the properties when it listens. */
    void setMouseHandlingProperties (const juce::var& properties);
    LambdaBroadcaster<juce::var> mouseHandlingProperties;

    // ComplexDataScriptComponent
    int getIndexPropertyIndex() const override { return tableIndex; }

    // ScriptComponent
    void resetValueToDefault() override;

protected:
    void collectDeactivatedProperties() override;

private:
    juce::var snapValues, popupFunction;
};

class Content::ScriptAudioWaveform final : public Content::ComplexDataScriptComponent
{
public:
    enum Properties
    {
        itemColour3 = numBaseProperties,
        opaque,
        showLines,
        showFileName,
        sampleIndex,
        enableRange,
        loadWithLeftClick,
        numAudioWaveformProperties
    };

    ScriptAudioWaveform (Content& content, const juce::Identifier& name, juce::ValueTree properties);
    ~ScriptAudioWaveform() override;

    using ComplexDataScriptComponent::getAudioFile;

    /** The audio file shown; null while none. */
    MultiChannelAudioBuffer* getAudioFile() const { return getCachedAudioFile(); }

    int getRangeStart() const;
    int getRangeEnd() const;

    /** A file object becomes the root folder of the file provider; anything else is reported. */
    void setDefaultFolder (const juce::var& folder);

    /** 0 ... 1 over the range: posted to the editors as the sample offset from the start. */
    void setPlaybackPosition (double normalisedPosition);

    // ComplexDataScriptComponent
    int getIndexPropertyIndex() const override { return sampleIndex; }

    // ScriptComponent
    juce::ValueTree exportState() override;
    void restoreState (const juce::ValueTree& v) override;
    juce::StringArray getOptionsForProperty (const juce::Identifier& id) const override;
    void resetValueToDefault() override;

protected:
    void collectDeactivatedProperties() override;
};

} // namespace vezu::ScriptingApi
