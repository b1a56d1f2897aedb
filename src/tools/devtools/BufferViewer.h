// The popup that plots the numbers of one watch entry (a buffer, an array of numbers, or a
// collection of them), one graph each, and follows the entry by its code token across every
// rebuild of the script's debug entries.
#pragma once

#include "scripting/api/core/ApiProviderBase.h"
#include "tools/devtools/ZoomableDataViewer.h"

namespace vezu
{

class BufferViewer : public juce::Component, public ApiProviderBase::ApiComponentBase, public juce::Timer
{
public:
    static constexpr int refreshMilliseconds = 30;

    /** The holder may be null: the viewer then shows the entry's value as it was. */
    BufferViewer (DebugInformationBase* entry, ApiProviderBase::Holder* holder);
    ~BufferViewer() override;

    void resized() override;

    /** Takes name, value and child names from the entry; null does nothing. */
    void setDebugInformation (DebugInformationBase* entry);

    /** A buffer; an array of plottable values or numbers; an object of plottable values (not
        numbers); a number only where numbers are allowed. Empty arrays and objects count. */
    static bool containsPlottableData (const juce::var& value, bool allowNumbers);

    /** Unwraps one level of single-element arrays (normalising the others' elements), then a
        single-property object. */
    static void normaliseValue (juce::var& value);

    /** Hands one graph (a buffer's samples or an array's numbers) to the data viewer. */
    void showData (int index, const juce::String& graphName, const juce::var& value);

    /** Finds the entry again by its code token (any thread: answered on the message thread). */
    void providerWasRebuilt() override;
    void providerWasCleared() override;

    void timerCallback() override;

    ZoomableDataViewer& getDataViewer() noexcept { return *viewer; }
    const juce::String& getEntryName() const noexcept { return name; }
    const juce::StringArray& getChildNames() const noexcept { return childNames; }
    const juce::var& getValue() const noexcept { return value; }
    bool isDirty() const noexcept { return dirty; }

private:
    /** The lookup itself; false while a compile holds the debug lock (the timer tries again). */
    bool findEntryAgain();

    bool dirty = true;
    bool lookupPending = false;
    juce::String name;
    juce::StringArray childNames;
    juce::var value;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;
    std::unique_ptr<ZoomableDataViewer> viewer;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BufferViewer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BufferViewer)
};

} // namespace vezu
