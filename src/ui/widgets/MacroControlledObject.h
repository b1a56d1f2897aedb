// The part every module-bound widget shares: the module and attribute it shows and sets (and
// follows, whoever changes it), the flags the interface wrappers switch, undoable writes, and
// its macro and custom automation connection.
//
// Threads: message thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class Processor;

class MacroControlledObject
{
public:
    MacroControlledObject();
    virtual ~MacroControlledObject();

    /** A write of the bound attribute that the control undo manager can take back. */
    class UndoableControlEvent : public juce::UndoableAction
    {
    public:
        UndoableControlEvent (Processor* p, int index, float oldValue, float newValue);

        /** Both false once the module is gone. */
        bool perform() override { return apply (newValue); }
        bool undo() override { return apply (oldValue); }

    private:
        bool apply (float v);

        juce::WeakReference<Processor> processor;
        int index;
        float oldValue, newValue;
    };

    /** Binds the widget to an attribute of the module and follows its changes from then on,
        on the message thread (an index of -1 binds the module without following anything). */
    void setup (Processor* p, int attributeIndex, const juce::String& name);

    /** Nothing without a module; else enables the widget (unless its enabled flag is off) and
        shows the attribute's value without sending anything. */
    void updateValue (juce::NotificationType n = juce::dontSendNotification);

    Processor* getProcessor() const;
    int getAttributeIndex() const noexcept { return attributeIndex; }
    const juce::String& getName() const noexcept { return name; }

    /** A user gesture: sets the bound attribute, through the control undo manager when the
        undo flag is on. Either way the other widgets of the attribute hear of it later. */
    void setAttribute (float newValue) { setAttributeWithUndo (newValue, false, 0.0f); }
    void setAttributeWithUndo (float newValue, bool useCustomOldValue, float customOldValue);

    /** Writes between these two are one undo step (a drag). */
    void beginGesture();
    void endGesture() noexcept { inGesture = false; }

    void setEnabledFlag (bool b) noexcept { enabledFlag = b; }
    bool getEnabledFlag() const noexcept { return enabledFlag; }
    void enableMidiLearn (bool b) noexcept { midiLearnEnabled = b; }
    bool isMidiLearnEnabled() const noexcept { return midiLearnEnabled; }
    void setUseUndoManagerForEvents (bool b) noexcept { useUndoManager = b; }
    bool isUsingUndoManager() const noexcept { return useUndoManager; }

    void setCustomAutomationId (const juce::Identifier& id) { customAutomationId = id; }
    const juce::Identifier& getCustomAutomationId() const noexcept { return customAutomationId; }

    void addToMacroController (int macroIndex) noexcept { macro = macroIndex; }
    void removeFromMacroController() noexcept { macro = -1; }
    int getMacroIndex() const noexcept { return macro; }

protected:
    /** Shows the value; the widget must not report it back as a gesture. */
    virtual void showValue (double value) = 0;

    bool isShowingValue() const noexcept { return showingValue; }

private:
    struct AttributeFollower;

    juce::UndoManager* getUndoManager() const;

    std::unique_ptr<AttributeFollower> follower;
    juce::WeakReference<Processor> processor;
    int attributeIndex = -1;
    juce::String name;
    juce::Identifier customAutomationId;
    int macro = -1;
    bool enabledFlag = true, midiLearnEnabled = true, useUndoManager = true, showingValue = false, inGesture = false;
};

} // namespace vezu
