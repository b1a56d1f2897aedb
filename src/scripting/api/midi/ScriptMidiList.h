// The script MidiList: 128 integer slots, one per note or controller number, -1 for an empty
// slot, with a running count of the set slots so that empty lists answer without a scan. Meant
// for one script processor's scripting thread and realtime callbacks: no lock, no allocation
// except in the base-64 conversions.
#pragma once

#include "runtime/scripting/AssignableObject.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "runtime/scripting/ScriptObjectTypeNames.h"

#include <array>

namespace vezu::ScriptingObjects
{

class MidiList final : public ConstScriptingObject, public AssignableObject
{
public:
    static constexpr int numSlots = 128;

    explicit MidiList (JavascriptProcessor* p);
    ~MidiList() override;

    VEZU_SCRIPT_OBJECT_TYPE (MidiList)
    bool objectExists() const override { return true; }

    void fill (int value) noexcept;
    int getValue (int index) const noexcept;
    int getValueAmount (int value) const noexcept;
    int getIndex (int value) const noexcept;
    int getNumSetValues() const noexcept { return numSet; }
    bool isEmpty() const noexcept { return numSet == 0; }

    /** The start is held to 0 ... 127 and the count to 127 minus the start. */
    void setRange (int start, int count, int value) noexcept;
    void setValue (int index, int value) noexcept;

    /** The slots as 512 little-endian bytes in standard base-64 (684 characters). */
    juce::String getBase64String() const;

    /** Decodes into the slots from the first on, up to the first character that is not
        base-64; slots the text does not reach keep their values. */
    void restoreFromBase64String (const juce::String& text);

    void assignByIndex (int index, const juce::var& newValue) override { setValue (index, (int) newValue); }
    juce::var getByIndex (int index) const override { return getValue (index); }
    int getIndexForKey (const juce::var& key) const override { return (int) key; }

    int getNumChildElements() const override { return numSlots; }
    juce::ReferenceCountedObjectPtr<DebugInformationBase> getChildElement (int index) override;

private:
    void store (int index, int value) noexcept;

    std::array<int32_t, numSlots> slots;
    int numSet = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiList)
};

} // namespace vezu::ScriptingObjects
