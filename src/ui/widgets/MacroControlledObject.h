// The part every module-bound widget shares: the module and attribute it shows and sets, the
// flags the interface wrappers switch, and its macro and custom automation connection.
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
    MacroControlledObject() = default;
    virtual ~MacroControlledObject();

    /** Binds the widget to an attribute of the module (none unbinds it). */
    void setup (Processor* p, int attributeIndex, const juce::String& name);

    /** Nothing without a module; else enables the widget (unless its enabled flag is off) and
        shows the attribute's value without sending anything. */
    void updateValue (juce::NotificationType n = juce::dontSendNotification);

    Processor* getProcessor() const;
    int getAttributeIndex() const noexcept { return attributeIndex; }
    const juce::String& getName() const noexcept { return name; }

    /** A user gesture: sets the bound attribute (through the undo manager when that is on). */
    void setAttribute (float newValue);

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
    juce::WeakReference<Processor> processor;
    int attributeIndex = -1;
    juce::String name;
    juce::Identifier customAutomationId;
    int macro = -1;
    bool enabledFlag = true, midiLearnEnabled = true, useUndoManager = true, showingValue = false;
};

} // namespace vezu
