/*
 * Ties a widget to one processor attribute and keeps it in step with macros, undo and the host
 * parameter. setup() has to run first, as it attaches the listeners through which attribute and
 * macro changes arrive. Those changes end in updateValue(), which calls the widget's showValue().
 * User edits go the other way, through forwardToMacro(), checkLearnMode() and, where undo is
 * wanted, setAttributeWithUndo(). The showingValue flag keeps a shown value from being written
 * back as an edit.
 */
#include "ui/widgets/MacroControlledObject.h"

#include "ui/look/GlobalVezuLookAndFeel.h"
#include "ui/look/ScriptedLookAndFeel.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/automation/VezuPluginParameterBase.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "processors/core/Processor.h"
#include "processors/state/ModuleStateTree.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/dispatch/RootObject.h"

namespace vezu
{

namespace
{
// Gives the macro's entry for exactly this processor and parameter number, or null when the macro
// or the entry does not exist.
const MacroControlBroadcaster::MacroControlledParameterData* findConnection (MacroControlBroadcaster& b, int macroIndex,
                                                                             const Processor* p, int parameterIndex)
{
    auto* m = b.getMacroControlData (macroIndex);

    if (m == nullptr)
        return nullptr;

    for (int i = 0; i < m->getNumParameters(); ++i)
        if (auto* c = m->getParameter (i);
            c != nullptr && c->getProcessor() == p && c->getParameter() == parameterIndex)
            return c;

    return nullptr;
}
} // namespace

struct MacroControlledObject::AttributeFollower : public Processor::AttributeListener
{
    AttributeFollower (MacroControlledObject& o, Processor& p)
        : Processor::AttributeListener (p.getDispatcher().getManager().getRootObject()), owner (o)
    {
    }

    void attributeChanged (Processor* p, int index) override
    {
        // The whole index: control 260 is not control 4.
        if (p == owner.getProcessor() && index == owner.getAttributeIndex())
            owner.updateValue (juce::sendNotificationSync);
    }

    MacroControlledObject& owner;
};

// Keeps the badge over the whole widget, which draws it in its top-right corner.
struct MacroControlledObject::TagPlacer : public juce::ComponentListener
{
    TagPlacer (juce::Component& c, NumberTag& t) : component (c), tag (t)
    {
        component.addChildComponent (tag);
        tag.setBounds (component.getLocalBounds());
        component.addComponentListener (this);
    }

    ~TagPlacer() override
    {
        // The listener goes first, since removing the tag would call componentChildrenChanged() in
        // the middle of the teardown.
        component.removeComponentListener (this);
        component.removeChildComponent (&tag);
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            tag.setBounds (component.getLocalBounds());
    }

    void componentChildrenChanged (juce::Component&) override
    {
        // toFront() changes the child order and so leads back here; the test ends that once the
        // tag is last. With four children the tag must have index 3.
        if (component.getIndexOfChildComponent (&tag) != component.getNumChildComponents() - 1)
            tag.toFront (false);
    }

    juce::Component& component;
    NumberTag& tag;
};

MacroControlledObject::MacroControlledObject()
{
    // The tag covers the whole widget and would otherwise take its clicks.
    numberTag.setInterceptsMouseClicks (false, false);
}

MacroControlledObject::~MacroControlledObject()
{
    if (auto* b = getMacroBroadcaster())
        b->removeMacroConnectionListener (this);

    // The placer still needs the component here. Bases are destroyed in reverse order, so a widget
    // class must list its toolkit base before this one, as DiVivada, HiComboBox and HiToggleButton
    // do.
    tagPlacer = nullptr;
    follower = nullptr;
}

MacroControlBroadcaster* MacroControlledObject::getMacroBroadcaster() const
{
    auto* p = processor.get();
    auto* host = p != nullptr ? p->getModuleHost() : nullptr;
    return host != nullptr ? static_cast<MacroControlBroadcaster*> (host->getMainSynthChain()) : nullptr;
}

void MacroControlledObject::setup (Processor* p, int index, const juce::String& n)
{
    // The broadcaster is found through the current processor, so the old registration has to go
    // before processor is replaced.
    if (auto* b = getMacroBroadcaster())
        b->removeMacroConnectionListener (this);

    follower = nullptr;
    processor = p;
    name = n;

    // Not possible in the constructor: there the object is not yet its derived class, and the cast
    // to Component gives null.
    if (tagPlacer == nullptr)
        if (auto* c = dynamic_cast<juce::Component*> (this))
            tagPlacer = std::make_unique<TagPlacer> (*c, numberTag);

    // An index of -1 keeps the previous attribute index and leaves the control without a follower.
    if (index != -1)
    {
        attributeIndex = index;

        // Registration takes 16-bit indices; the cast would turn 65540 into 4 and follow the wrong
        // attribute.
        if (p != nullptr && juce::isPositiveAndBelow (index, 65536))
        {
            follower = std::make_unique<AttributeFollower> (*this, *p);
            follower->registerAt (p, { (juce::uint16) index }, dispatch::DispatchType::sendNotificationAsync);
        }
    }

    updateHostParameter();
    setScriptedTagLook (p);

    if (auto* b = getMacroBroadcaster())
        b->addMacroConnectionListener (this);

    updateValue (juce::sendNotificationSync);
}

void MacroControlledObject::setScriptedTagLook (Processor* p)
{
    auto* host = p != nullptr ? p->getModuleHost() : nullptr;
    auto look = std::make_unique<ScriptingObjects::ScriptedLookAndFeel::Laf> (host != nullptr ? host->asMainController()
                                                                                              : nullptr);

    // The old look goes only once the tag has let go of it.
    numberTag.setLookAndFeel (nullptr);
    tagLookAndFeel = std::move (look);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        numberTag.setLookAndFeel (tagLookAndFeel.get());
        return;
    }

    // Before the callback runs, the tag may be deleted or another setup() may replace the look;
    // the weak pointer then reads null and nothing is set.
    juce::Component::SafePointer<NumberTag> tag (&numberTag);
    juce::WeakReference<juce::LookAndFeel> weakLook (tagLookAndFeel.get());
    juce::MessageManager::callAsync (
        [tag, weakLook]
        {
            if (tag != nullptr && weakLook != nullptr)
                tag->setLookAndFeel (weakLook.get());
        });
}

Processor* MacroControlledObject::getProcessor() const
{
    return processor.get();
}

// The number that macro connections are compared with: the slot of the custom automation id if
// there is one, else the attribute index.
int MacroControlledObject::getAutomationIndex() const
{
    auto* p = processor.get();

    if (customAutomationId.isNull() || p == nullptr || p->getModuleHost() == nullptr)
        return attributeIndex;

    auto* mc = p->getModuleHost()->asMainController();
    return mc != nullptr ? hostOf (mc)->getUserPresetHandler().getCustomAutomationIndex (customAutomationId.toString())
                         : -1;
}

void MacroControlledObject::updateValue (juce::NotificationType)
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    if (auto* c = dynamic_cast<juce::Component*> (this))
        c->setEnabled (!isLocked());

    // While this is set, setAttributeWithUndo() returns at once, so a widget that reports the
    // shown value as a change does not write it back.
    const juce::ScopedValueSetter<bool> svs (showingValue, true);
    showValue ((double) p->getAttribute (attributeIndex));
}

juce::UndoManager* MacroControlledObject::getUndoManager() const
{
    auto* p = processor.get();
    return p != nullptr && p->getModuleHost() != nullptr ? p->getModuleHost()->getControlUndoManager() : nullptr;
}

void MacroControlledObject::setAttributeWithUndo (float newValue, bool useCustomOldValue, float customOldValue)
{
    if (showingValue)
        return;

    auto* p = processor.get();

    if (p == nullptr)
        return;

    if (auto* um = getUndoManager(); um != nullptr && useUndoManager)
    {
        // If the attribute already followed a drag from 0.2 to 0.8, reading it now would record
        // 0.8 as the old value and undo would change nothing. The caller then passes 0.2.
        const auto oldValue = useCustomOldValue ? customOldValue : p->getAttribute (attributeIndex);

        // Makes each call an undo step of its own; the event would otherwise join the previous
        // transaction.
        um->beginNewTransaction();

        // The undo manager takes ownership of the event and performs it at once, so the direct
        // write below is skipped.
        um->perform (new UndoableControlEvent (p, attributeIndex, oldValue, newValue));
        return;
    }

    // Notified all the same: another widget of the attribute would go stale otherwise.
    p->setAttribute (attributeIndex, newValue, juce::sendNotificationAsync);
}

// Macros -------------------------------------------------------------------------------------------

void MacroControlledObject::addToMacroController (int macroIndex)
{
    if (macroIndex == shownMacro)
        return;

    if (macroIndex < 0)
    {
        removeFromMacroController();
        return;
    }

    // Macros count from 0 and the tag from 1, which leaves 0 to mean no macro.
    numberTag.setNumber (macroIndex + 1);
    numberTag.setVisible (true);

    // The badge takes the widget's own colours of these ids, so a script look can style it.
    if (auto* c = dynamic_cast<juce::Component*> (this))
        for (const auto id : { 0xff123535, 0xff123533, 0xff123534, 0xff123536 })
            if (c->isColourSpecified (id))
                numberTag.setColour (id, c->findColour (id));

    numberTag.repaint();
    shownMacro = macroIndex;
}

void MacroControlledObject::removeFromMacroController()
{
    if (shownMacro == -1)
        return;

    numberTag.setNumber (0);
    numberTag.setVisible (false);
    shownMacro = -1;
}

int MacroControlledObject::getMacroIndex() const
{
    auto* b = getMacroBroadcaster();

    if (b == nullptr)
        return -1;

    if (customAutomationId.isValid())
        return b->getMacroIndexForCustomAutomation (customAutomationId);

    return b->getMacroIndexForParameter (processor.get(), attributeIndex);
}

bool MacroControlledObject::isReadOnly() const
{
    auto* b = getMacroBroadcaster();
    const auto m = getMacroIndex();

    if (b == nullptr || m == -1)
        return false;

    const auto* c = findConnection (*b, m, processor.get(), getAutomationIndex());
    // A macro without a matching connection counts as read-only, so the control is locked and
    // forwards nothing.
    return c == nullptr || c->isReadOnly();
}

bool MacroControlledObject::isLocked() const
{
    if (!enabledFlag)
        return true;

    return getMacroIndex() != -1 && isReadOnly();
}

// True means the edit went into binding the control and should not reach the attribute;
// comboBoxChanged() and clicked() stop on it. The macro receives the control's range and text
// converter along with its index.
bool MacroControlledObject::checkLearnMode()
{
    auto* p = processor.get();
    auto* b = getMacroBroadcaster();

    if (p == nullptr || b == nullptr)
        return false;

    const auto learnIndex = p->getModuleHost()->getMacroLearnIndex();

    if (learnIndex == -1)
        return false;

    b->addControlledParameter (learnIndex, p->getId(), attributeIndex, name, getValueToTextConverter(),
                               getControlRange());
    return true;
}

bool MacroControlledObject::forwardToMacro (double newValue)
{
    auto* b = getMacroBroadcaster();

    if (b == nullptr)
        return false;

    const auto m = b->getMacroIndexForParameter (processor.get(), attributeIndex);

    if (m == -1 || isReadOnly())
        return false;

    if (auto* data = b->getMacroControlData (m))
    {
        // Snapping also limits the value: in a range of 1 to 5 with step 1, 9 becomes 5 and gives
        // 127, while 2 gives a quarter, 31.75. A range of zero length gives 0 and avoids a
        // division by zero.
        const auto range = getControlRange();
        const auto proportion =
            range.getRange().getLength() > 0.0 ? range.convertTo0to1 (range.snapToLegalValue (newValue)) : 0.0;
        data->setValue ((float) (proportion * 127.0));
        b->sendMacroChangeMessage();
        return true;
    }

    return false;
}

void MacroControlledObject::macroConnectionChanged (int macroIndex, Processor* p, int parameterIndex, bool wasAdded)
{
    if (p == nullptr || p != processor.get() || parameterIndex != getAutomationIndex())
        return;

    // Another kind of binding with the same number: not this control's.
    if (auto* b = getMacroBroadcaster())
        if (const auto* c = findConnection (*b, macroIndex, p, parameterIndex))
            if (c->isCustomAutomation() != customAutomationId.isValid())
                return;

    if (wasAdded)
        addToMacroController (macroIndex);
    else
        removeFromMacroController();

    if (auto* c = dynamic_cast<juce::Component*> (this))
        c->repaint();

    // Needed for more than the value: it also renews the enabled state, which depends on whether
    // the connection is read-only.
    updateValue (juce::dontSendNotification);
}

// Host parameter -----------------------------------------------------------------------------------

void MacroControlledObject::updateHostParameter()
{
    auto* p = processor.get();

    if (p == nullptr || p->getModuleHost() == nullptr)
        return;

    auto* mc = p->getModuleHost()->asMainController();
    const bool custom = customAutomationId.isValid();
    // Kind and index must both match below, because automation slot 3 and attribute 3 carry the
    // same number.
    const int kind = custom ? 1 : 2;
    const int index = custom && mc != nullptr
                          ? hostOf (mc)->getUserPresetHandler().getCustomAutomationIndex (customAutomationId.toString())
                          : attributeIndex;

    // Kept only for the comparison at the end, so that finding the same parameter again does not
    // make the host refresh its display.
    auto* before = hostParameter.get();
    hostParameter = nullptr;

    const auto* front = dynamic_cast<const FrontInterfaceSource*> (p);
    auto* plugin = dynamic_cast<juce::AudioProcessor*> (hostOf (mc));

    if (front == nullptr || !front->isFrontInterface() || plugin == nullptr)
        return;

    // An automation id without a slot links no parameter, but the host still hears of the lost link.
    if (index != -1)
        for (auto* hp : plugin->getParameters())
            if (auto* vp = dynamic_cast<VezuPluginParameterBase*> (hp))
                if (vp->getParameterKind() == kind && vp->getControlledAttributeIndex() == index)
                {
                    hostParameter = vp;
                    break;
                }

    if (hostParameter.get() != before)
        plugin->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withParameterInfoChanged (true));
}

VezuPluginParameterBase* MacroControlledObject::getConnectedHostParameter() const
{
    return hostParameter.get();
}

namespace
{
/** For the length of a gesture call: the host parameter turns away what the host sets. */
struct HostAnswerIgnored
{
    explicit HostAnswerIgnored (VezuPluginParameterBase* p) : parameter (p)
    {
        if (parameter != nullptr)
            parameter->setIgnoreHostValue (true);
    }

    ~HostAnswerIgnored()
    {
        if (auto* p = parameter.get())
            p->setIgnoreHostValue (false);
    }

    // Weak, so that the destructor has nothing to reset if the parameter is deleted during the
    // gesture call.
    juce::WeakReference<VezuPluginParameterBase> parameter;
};
} // namespace

void MacroControlledObject::beginHostGesture (bool ignoreHostAnswer)
{
    // Closes a gesture that is still open, for instance after a press whose release never arrived,
    // so that begins and ends stay paired.
    endHostGesture();

    if (auto* p = dynamic_cast<juce::AudioProcessorParameter*> (hostParameter.get()))
    {
        // Remembered apart from hostParameter: setup() may link another parameter before the
        // release, and the end must reach the one that got the begin.
        gestureParameter = hostParameter.get();
        const HostAnswerIgnored ignored (ignoreHostAnswer ? gestureParameter.get() : nullptr);
        p->beginChangeGesture();
    }
}

// Does nothing when no gesture is open, so it can be called without a matching begin.
void MacroControlledObject::endHostGesture (bool ignoreHostAnswer)
{
    if (auto* p = dynamic_cast<juce::AudioProcessorParameter*> (gestureParameter.get()))
    {
        const HostAnswerIgnored ignored (ignoreHostAnswer ? gestureParameter.get() : nullptr);
        p->endChangeGesture();
    }

    gestureParameter = nullptr;
}

} // namespace vezu
