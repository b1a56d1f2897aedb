// The slider pack and table of an interface: components that show a complex data object (a
// SliderPackData, a SampleLookupTable) of their own or one registered at their processor. The
// value a preset keeps is the object's base-64 text.
//
// Threads: created and changed where the interface is built or restored; the value readers
// (getSliderValueAt, getTableValue) any thread.
#pragma once

#include "runtime/containers/ComplexDataTypes.h"
#include "scripting/content/ScriptingContent.h"

namespace vezu::ScriptingApi
{

class Content::ScriptSliderPack final : public Content::ScriptComponent
{
public:
    enum Properties
    {
        sliderAmount = numBaseProperties,
        stepSize,
        numSliderPackProperties
    };

    ScriptSliderPack (Content& content, const juce::Identifier& name, juce::ValueTree properties);
    ~ScriptSliderPack() override;

    SliderPackData* getSliderPackData() const noexcept { return data.get(); }

    /** From now on the pack is the processor's slider pack of that index (its values, count and
        range carry over). False when the processor holds no data objects. */
    bool registerAtParent (int index);

    /** Every slider takes the value (clamped to the range); listeners hear it at once. */
    void setAllValues (float value);

    /** 0 outside the pack. */
    float getSliderValueAt (int index) const;

    // ScriptComponent
    juce::var getValue() const override;
    void setValue (const juce::var& newValue) override;
    void restoreState (const juce::ValueTree& v) override;
    void setScriptObjectPropertyWithChangeMessage (const juce::Identifier& id, const juce::var& v,
                                                   bool notify = true) override;

private:
    void applyDataProperties();

    SliderPackData::Ptr data;
};

class Content::ScriptTable final : public Content::ScriptComponent
{
public:
    ScriptTable (Content& content, const juce::Identifier& name, juce::ValueTree properties);
    ~ScriptTable() override;

    SampleLookupTable* getTableData() const noexcept { return table.get(); }

    /** From now on the table is the processor's table of that index (its curve carries over).
        False when the processor holds no data objects. */
    bool registerAtParent (int index);

    /** The curve at x (0 ... 1, clamped); any thread, no lock. */
    float getTableValue (float x) const;

    // ScriptComponent
    juce::var getValue() const override;
    void setValue (const juce::var& newValue) override;
    void restoreState (const juce::ValueTree& v) override;

private:
    juce::ReferenceCountedObjectPtr<SampleLookupTable> table;
};

} // namespace vezu::ScriptingApi
