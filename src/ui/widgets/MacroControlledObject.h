// The part every module-bound widget shares: the module and attribute it shows and sets (and
// follows, whoever changes it), the flags the interface wrappers switch, undoable writes, its
// macro connection (the badge with the macro's number, macro learn, forwarding an edit to the
// macro, the read-only and locked states) and the host parameter that stands for the control.
//
// Threads: message thread only.
#pragma once

#include "processors/core/UndoableControlEvent.h"
#include "processors/synth/GlobalContainerMatrixModulationPopupData.h"
#include "processors/synth/MacroControlBroadcaster.h"
#include "runtime/converters/ValueToTextConverter.h"
#include "ui/look/NumberTag.h"
#include "ui/widgets/Learnable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class Processor;
class VezuPluginParameterBase;

class MacroControlledObject : public MacroControlBroadcaster::MacroConnectionListener, public Learnable
{
public:
    MacroControlledObject();
    ~MacroControlledObject() override;

    /** A write of the bound attribute that the control undo manager can take back. */
    using UndoableControlEvent = vezu::UndoableControlEvent;

    /** What the control shows of its modulation in its popup menu. Defined with the processors,
        whose global modulator container makes one, and named here as the controls know it. */
    using ModulationPopupData = vezu::ModulationPopupData;

    /** Binds the widget to an attribute of the module and follows its changes from then on,
        on the message thread (an index of -1 binds the module without following anything). */
    void setup (Processor* p, int attributeIndex, const juce::String& name);

    /** Nothing without a module; else enables the widget unless it is locked and shows the
        attribute's value without sending anything. */
    void updateValue (juce::NotificationType n = juce::dontSendNotification);

    Processor* getProcessor() const;
    int getAttributeIndex() const noexcept { return attributeIndex; }
    const juce::String& getName() const noexcept { return name; }

    /** A user gesture: sets the bound attribute, through the control undo manager when the
        undo flag is on. Either way the other widgets of the attribute hear of it later. */
    void setAttribute (float newValue) { setAttributeWithUndo (newValue, false, 0.0f); }
    void setAttributeWithUndo (float newValue, bool useCustomOldValue, float customOldValue);

    void setEnabledFlag (bool b) noexcept { enabledFlag = b; }
    bool getEnabledFlag() const noexcept { return enabledFlag; }
    void enableMidiLearn (bool b) noexcept { midiLearnEnabled = b; }
    bool isMidiLearnEnabled() const noexcept { return midiLearnEnabled; }
    void setUseUndoManagerForEvents (bool b) noexcept { useUndoManager = b; }
    bool isUsingUndoManager() const noexcept { return useUndoManager; }

    /** The modulation-matrix section of the control's menu (null without one). */
    void setModulationPopupData (ModulationPopupData::Ptr data) { modulationPopupData = std::move (data); }
    ModulationPopupData* getModulationPopupData() const noexcept { return modulationPopupData.get(); }

    /** With an id the control stands for that custom automation slot, not the attribute. */
    void setCustomAutomationId (const juce::Identifier& id) { customAutomationId = id; }
    const juce::Identifier& getCustomAutomationId() const noexcept { return customAutomationId; }

    /** The slot's index with an automation id (the attribute's while the module is gone), else
        the attribute's. */
    int getAutomationIndex() const;

    // Macros -----------------------------------------------------------------------------------

    /** The badge shows the macro's number (from 1); the same macro again changes nothing. */
    void addToMacroController (int macroIndex);
    void removeFromMacroController();

    /** The macro the broadcaster has driving this control, or -1 (also without a module). */
    int getMacroIndex() const;

    /** The macro the badge shows, -1 for none. */
    int getShownMacroIndex() const noexcept { return shownMacro; }
    NumberTag& getNumberTag() noexcept { return numberTag; }

    /** A macro drives the control and its connection is read-only (or missing). */
    bool isReadOnly() const;

    /** Switched off, or driven by a read-only macro connection: the widget is disabled. */
    bool isLocked() const;

    /** With a macro learning, connects the control to it and is true: the edit that led here
        goes no further. */
    bool checkLearnMode();

    /** An edit of a control a writable macro drives moves the macro (and so every attribute it
        drives) to the value's place in the range. True when it was forwarded. */
    bool forwardToMacro (double newValue);

    /** The host parameter of the front interface's control, found again (the host hears when it
        changed). */
    void updateHostParameter();
    VezuPluginParameterBase* getConnectedHostParameter() const;

    /** A press or drag of the control: the host hears that the user holds its parameter (one
        end for each begin, also when the link changed in between). With ignoreHostAnswer the
        values the host sets during the call are turned away (the control's edit stands). */
    void beginHostGesture (bool ignoreHostAnswer = false);
    void endHostGesture (bool ignoreHostAnswer = false);

    void macroConnectionChanged (int macroIndex, Processor* p, int parameterIndex, bool wasAdded) override;

    /** A right click or a touch-and-hold: no menu belongs to the widgets yet. */
    void showContextMenu() {}

    /** The range the control's values lie in; 0..1 unless the widget says otherwise. Described
        as getRange; that name would clash with juce::Slider::getRange of the module slider,
        which is a slider and this mix-in at once. */
    virtual juce::NormalisableRange<double> getControlRange() const { return { 0.0, 1.0 }; }
    virtual ValueToTextConverter getValueToTextConverter() const { return {}; }

protected:
    /** Shows the value; the widget must not report it back as a gesture. */
    virtual void showValue (double value) = 0;

    bool isShowingValue() const noexcept { return showingValue; }

private:
    struct AttributeFollower;
    struct TagPlacer;

    juce::UndoManager* getUndoManager() const;
    MacroControlBroadcaster* getMacroBroadcaster() const;

    /** A new script look for the tag, of the module's instance (the old one is deleted). */
    void setScriptedTagLook (Processor* p);

    std::unique_ptr<AttributeFollower> follower;
    std::unique_ptr<TagPlacer> tagPlacer;
    juce::WeakReference<Processor> processor;
    int attributeIndex = -1;
    juce::String name;
    juce::Identifier customAutomationId;

    // Before the tag, so it goes after it: the tag draws through it (a script's "drawNumberTag").
    std::unique_ptr<juce::LookAndFeel> tagLookAndFeel;
    NumberTag numberTag{ 3.0f, 14.0f, juce::Colour (0xff90ffb1) };
    int shownMacro = -1;
    juce::WeakReference<VezuPluginParameterBase> hostParameter, gestureParameter;
    ModulationPopupData::Ptr modulationPopupData;
    bool enabledFlag = true, midiLearnEnabled = true, useUndoManager = true, showingValue = false;
};

} // namespace vezu
