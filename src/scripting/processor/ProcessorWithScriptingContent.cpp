#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "scripting/content/ContentConnectionProvider.h"

#include "control/ModuleHost.h"
#include "engine/CodeHandler.h"
#include "engine/debug/DebugLogger.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/scripting/ScriptComponentEditBroadcaster.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "pools/ids/SharedIdentifiers.h"
#include "processors/core/Processor.h"
#include "processors/modulators/Modulation.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/threading/AudioThreadMark.h"
#include "runtime/realtime/LockfreeAsyncUpdater.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/content/ScriptPanel.h"

#include <array>
#include <cmath>

namespace vezu
{

namespace
{
float sanitisedFloat (const juce::var& v)
{
    const auto f = (float) (double) v;
    return std::isnormal (f) ? f : 0.0f;
}

int countNodes (const juce::ValueTree& v)
{
    int n = 0;

    for (const auto& child : v)
        n += 1 + countNodes (child);

    return n;
}

/** Script callbacks get five seconds whichever thread runs them. */
constexpr double processorWithScriptingContentCallbackSeconds = 5.0;
} // namespace

/** Control values set on the audio thread (MIDI learn, a macro, a module attribute): script
    code never runs there. Each control has a fixed slot, so storing is two atomic writes; the
    message thread's tick hands the set slots to the scripting thread, which applies the latest
    value of each as if it had been set there. */
struct ProcessorWithScriptingContent::AudioThreadValues final : LockfreeAsyncUpdater
{
    static constexpr int maxControls = 4096;
    static constexpr int bitsPerWord = 64;

    explicit AudioThreadValues (ProcessorWithScriptingContent& o) : owner (o) {}
    ~AudioThreadValues() override { cancelPendingUpdate(); }

    /** Audio thread. False for an index beyond the slots. */
    bool store (int index, float value) noexcept
    {
        if (!juce::isPositiveAndBelow (index, maxControls))
            return false;

        values[(size_t) index].store (value, std::memory_order_relaxed);
        pending[(size_t) (index / bitsPerWord)].fetch_or (std::uint64_t (1) << (index % bitsPerWord),
                                                          std::memory_order_release);
        triggerAsyncUpdate();
        return true;
    }

    /** Message thread. */
    void handleAsyncUpdate() override
    {
        auto* mc = owner.contentMainController;
        auto* jp = owner.getScriptProcessorOfContent();

        if (mc == nullptr || jp == nullptr)
        {
            apply();
            return;
        }

        hostOf (mc)->getJavascriptThreadPool().addJob (JavascriptThreadPool::Task::HighPriorityCallback, jp,
                                                       [] (JavascriptProcessor* p)
                                                       {
                                                           if (auto* host =
                                                                   dynamic_cast<ProcessorWithScriptingContent*> (p))
                                                               if (host->audioThreadValues != nullptr)
                                                                   host->audioThreadValues->apply();

                                                           return juce::Result::ok();
                                                       });
    }

    /** Scripting thread (the message thread without a pool). A slot set again meanwhile is
        raised again and waits for the next tick. */
    void apply()
    {
        for (size_t w = 0; w < pending.size(); ++w)
        {
            auto bits = pending[w].exchange (0, std::memory_order_acquire);

            for (int b = 0; bits != 0; ++b, bits >>= 1)
                if ((bits & 1) != 0)
                {
                    const auto index = (int) w * bitsPerWord + b;
                    owner.setControlValue (index, values[(size_t) index].load (std::memory_order_relaxed));
                }
        }
    }

    ProcessorWithScriptingContent& owner;
    std::array<std::atomic<float>, maxControls> values{};
    std::array<std::atomic<std::uint64_t>, maxControls / bitsPerWord> pending{};
};

ProcessorWithScriptingContent::ProcessorWithScriptingContent (MainController* mc)
    : contentMainController (mc), audioThreadValues (std::make_unique<AudioThreadValues> (*this))
{
}

ProcessorWithScriptingContent::~ProcessorWithScriptingContent()
{
    audioThreadValues = nullptr;
    releaseContent();
    connectionProvider = nullptr;
    restoredValues = {};
    masterReference.clear();
}

void ProcessorWithScriptingContent::releaseContent()
{
    if (content != nullptr)
        content->clearComponents();

    content = nullptr;
}

void ProcessorWithScriptingContent::createContent()
{
    content = new ScriptingApi::Content (this);

    if (connectionProvider == nullptr && contentMainController != nullptr)
        connectionProvider = std::make_unique<ContentConnectionProvider> (contentMainController);

    content->setConnectionProvider (connectionProvider.get());
}

JavascriptProcessor* ProcessorWithScriptingContent::getScriptProcessorOfContent() const
{
    if (scriptProcessor == nullptr)
        scriptProcessor = dynamic_cast<JavascriptProcessor*> (const_cast<ProcessorWithScriptingContent*> (this));

    return scriptProcessor;
}

// Controls -------------------------------------------------------------------------------------

int ProcessorWithScriptingContent::getNumControlDefinitions() const
{
    return content != nullptr ? countNodes (content->getComponentTree()) : 0;
}

std::optional<juce::Range<double>>
ProcessorWithScriptingContent::ContentParameterHandler::getParameterRange (int index) const
{
    if (auto* content = host.getContent())
        if (auto* c = content->getComponentByIndex (index))
            return c->getValueLimits();

    return std::nullopt;
}

float ProcessorWithScriptingContent::getControlValue (int index) const
{
    if (content != nullptr)
        if (auto* c = content->getComponentByIndex (index))
            return (float) (double) c->getValue();

    return 1.0f;
}

void ProcessorWithScriptingContent::setControlValue (int index, float newValue)
{
    // Inside a block render the value waits for the scripting thread (the script would take
    // the script lock, allocate and run beside the scripting thread here).
    if (AudioThreadMark::isCurrentThreadAudio())
    {
        if (audioThreadValues != nullptr)
            audioThreadValues->store (index, newValue);

        return;
    }

    if (content == nullptr || !juce::isPositiveAndBelow (index, content->getNumComponents()))
        return;

    auto* c = content->getComponentByIndex (index);
    static const juce::Identifier linkedTo ("linkedTo"), radioGroup ("radioGroup");

    // Most controls link nowhere: an empty name is no identifier to look up.
    const auto linkName = c->getScriptObjectProperty (linkedTo).toString();

    if (linkName.isNotEmpty())
        if (auto* linked = content->getComponent (linkName))
            c = linked;

    c->setValue (newValue);

    const auto group = (int) c->getScriptObjectProperty (radioGroup);

    if (group != 0 && newValue > 0.5f && c->getObjectName() == juce::Identifier ("ScriptButton"))
    {
        for (int i = 0; i < content->getNumComponents(); ++i)
        {
            auto* other = content->getComponentByIndex (i);

            if (i != index && other != c && other->getObjectName() == c->getObjectName() &&
                (int) other->getScriptObjectProperty (radioGroup) == group)
                other->setValue (0);
        }
    }

    controlCallback (c, newValue);
}

int ProcessorWithScriptingContent::getControlIndex (const juce::Identifier& id) const
{
    if (content != nullptr)
        for (int i = 0; i < content->getNumComponents(); ++i)
            if (content->getComponentByIndex (i)->getName() == id)
                return i;

    return -1;
}

juce::Identifier ProcessorWithScriptingContent::getControlId (int index) const
{
    if (content == nullptr)
        return {};

    if (auto* c = content->getComponentByIndex (index))
        return c->getName();

    const auto child = content->getComponentTree().getChild (index);
    const auto id = child["id"].toString();
    return id.isNotEmpty() ? juce::Identifier (id) : juce::Identifier();
}

juce::String ProcessorWithScriptingContent::getControlText (int index) const
{
    static const juce::Identifier textId ("text");

    if (content != nullptr)
        if (auto* c = content->getComponentByIndex (index))
            return c->getScriptObjectProperty (textId).toString();

    return {};
}

juce::var ProcessorWithScriptingContent::getSavedValue (const juce::Identifier& id) const
{
    // By the child's "id", not by its type as the description words it: every saved child is a
    // "Control", so a lookup by type would never find a component's name and no value would
    // come back.
    const auto control = restoredValues.getChildWithProperty ("id", id.toString());
    return control.isValid() && control.hasProperty ("value") ? control["value"] : juce::var::undefined();
}

// Dispatch ---------------------------------------------------------------------------------------

void ProcessorWithScriptingContent::controlCallback (ScriptComponent* component, const juce::var& controllerValue)
{
    auto* jp = getScriptProcessorOfContent();

    if (component == nullptr || jp == nullptr)
        return;

    // Whoever follows the attribute of a control (its host parameter) hears the new value. Its
    // synchronous listeners hear it now: the asynchronous flush runs on the interface's timer,
    // which pauses while no editor shows, and the host must still learn of the change.
    if (auto* self = dynamic_cast<Processor*> (this))
        if (const auto index = component->getIndex(); juce::isPositiveAndBelow (index, 65536))
            self->getDispatcher().sendAttributeChange ((juce::uint16) index,
                                                       dispatch::DispatchType::sendNotificationSync);

    auto* mc = contentMainController;

    // 1. A macro-controlled component sets its macro (the component's own value, 0 ... 127).
    // A macro connected to this component's own attribute comes back here while it is set: that
    // call goes on to the other steps instead of recursing without end.
    if (component->macroIndex >= 0 && !component->settingMacro)
    {
        if (auto* chain = mc != nullptr ? hostOf (mc)->getMainSynthChain() : nullptr)
        {
            if (juce::isPositiveAndBelow (component->macroIndex, MacroControlBroadcaster::numMacros))
            {
                const auto v = (double) component->getValue();
                const juce::ScopedValueSetter<bool> guard (component->settingMacro, true);
                chain->setMacroControl (component->macroIndex,
                                        (float) juce::jlimit (0.0, 127.0, std::isnan (v) ? 0.0 : v),
                                        dispatch::sendNotificationAsync);
                return;
            }
        }
    }

    // 2. A component connected to a module parameter sets it.
    if (auto* target = component->connectedProcessor.get();
        target != nullptr && component->connectedParameterIndex != -1)
    {
        const auto v = sanitisedFloat (controllerValue);

        switch (component->connectedParameterIndex)
        {
        case -3:
            target->setBypassed (v > 0.5f, juce::sendNotification);
            break;
        case -4:
            target->setBypassed (v < 0.5f, juce::sendNotification);
            break;
        case -2:
            if (auto* m = dynamic_cast<Modulation*> (target))
                m->setIntensity (v);
            break;
        default:
            // Synchronous: the module's own followers hear the value now, not on a timer that
            // pauses while no editor shows.
            target->setAttribute (component->connectedParameterIndex, v, juce::sendNotificationSync);
            break;
        }

        // A panel that stands for the parameter draws its new state.
        if (auto* panel = dynamic_cast<ScriptingApi::Content::ScriptPanel*> (component))
            panel->repaintAfterValueChange();

        return;
    }

    // A restore and a script's changed() run the callback here, also on the message thread
    // (where a headless host runs its scripts): changed() returns after its callback, a restore
    // holds the script lock. A deferred own callback is a job whatever the thread.
    const auto thisThread = juce::Thread::getCurrentThreadId();
    const bool runsHere = restoringThread.load() == thisThread || changedCallbackThread.load() == thisThread;
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread() && !runsHere;
    const bool defer = component->deferControlCallbackJob;
    juce::ReferenceCountedObjectPtr<ScriptComponent> keep (component);
    auto* pool = mc != nullptr ? &hostOf (mc)->getJavascriptThreadPool() : nullptr;

    auto queue = [&] (bool custom)
    {
        component->setPendingCallback (true);
        const auto serial = component->nextCallbackSerial();

        pool->addJob (JavascriptThreadPool::Task::HighPriorityCallback, jp,
                      [keep, controllerValue, custom, serial] (JavascriptProcessor* p)
                      {
                          auto* host = dynamic_cast<ProcessorWithScriptingContent*> (p);

                          // The engine that owned the component went before the job ran; or a
                          // later value waits in a job behind this one, which runs it instead.
                          if (host == nullptr || !keep->hasPendingCallback() || !keep->isLatestCallback (serial))
                              return juce::Result::ok();

                          keep->setPendingCallback (false);
                          auto r = p->getLastResult();

                          if (custom)
                              host->runCustomControlCallback (keep.get(), controllerValue, r);
                          else
                              host->runControlCallback (keep.get(), controllerValue, r);

                          return r;
                      });
    };

    // A callback run here, now, is newer than one still queued for this control: the queued
    // one must not run after it with its older value (a restore followed by a host value's job).
    auto supersedeQueued = [&]
    {
        if (component->hasPendingCallback())
        {
            component->nextCallbackSerial();
            component->setPendingCallback (false);
        }
    };

    // 3. A component connected to a custom automation slot sets the slot.
    if (component->sendValueToCustomAutomation (controllerValue))
        return;

    // 4. The component's own callback.
    if (component->getCustomControlCallback() != nullptr)
    {
        if (pool != nullptr && (onMessageThread || defer))
            queue (true);
        else
        {
            supersedeQueued();
            auto r = jp->getLastResult();
            runCustomControlCallback (component, controllerValue, r);
            jp->setLastResult (r);
        }

        return;
    }

    // 5. A component connected to a global cable sends to it.
    if (component->sendValueToGlobalCable (controllerValue))
        return;

    // 6. The module's control callback, when it has content.
    logParameterChange (component, controllerValue);
    auto* snippet = jp->getSnippet (getControlCallbackIndex());

    if (snippet == nullptr || !snippet->isSnippetActive())
        return;

    if (pool != nullptr && onMessageThread)
        queue (false);
    else
    {
        supersedeQueued();
        auto r = jp->getLastResult();
        runControlCallback (component, controllerValue, r);
        jp->setLastResult (r);
    }
}

bool ProcessorWithScriptingContent::runChangedCallback (ScriptComponent* component)
{
    auto* jp = getScriptProcessorOfContent();

    if (component == nullptr || jp == nullptr)
        return true;

    juce::ReferenceCountedObjectPtr<ScriptComponent> keep (component);
    auto* host = contentMainController != nullptr ? hostOf (contentMainController) : nullptr;

    // Only this call's result counts: an older error is not this callback's.
    const auto before = jp->getLastResult();
    jp->setLastResult (juce::Result::ok());

    const auto previousThread = changedCallbackThread.exchange (juce::Thread::getCurrentThreadId());
    const auto wasInside = host != nullptr && host->isInsideChangedCallback();

    if (host != nullptr)
        host->setInsideChangedCallback (true);

    controlCallback (component, component->getValue());

    if (host != nullptr)
        host->setInsideChangedCallback (wasInside);

    changedCallbackThread.store (previousThread);

    const auto after = jp->getLastResult();

    if (after.wasOk())
    {
        jp->setLastResult (before);
        return true;
    }

    // On the message thread the error is told before the call goes on, as a direct call's would be.
    if (juce::MessageManager::existsAndIsCurrentThread())
        jp->errorBroadcaster.sendMessage (juce::sendNotificationSync, after.getErrorMessage());
    else
        jp->reportScriptJobError (after.getErrorMessage());

    if (host != nullptr)
        host->writeToConsole ("Aborting script execution after error occured during changed() callback",
                              CodeHandler::Error, jp->getScriptModule());

    return false;
}

namespace
{
ScriptComponentEditBroadcaster* editBroadcasterOf (MainController* mc)
{
    return mc != nullptr ? hostOf (mc)->getScriptCompileBroadcaster().getScriptComponentEditBroadcaster() : nullptr;
}
} // namespace

void ProcessorWithScriptingContent::setLearnTarget (ScriptComponent* target)
{
    if (auto* edits = editBroadcasterOf (contentMainController))
        edits->setPendingLinkTarget (target);
}

ProcessorWithScriptingContent::ScriptComponent* ProcessorWithScriptingContent::getLearnTarget() const
{
    auto* edits = editBroadcasterOf (contentMainController);
    auto* c = edits != nullptr ? dynamic_cast<ScriptComponent*> (edits->getPendingLinkTarget()) : nullptr;

    // One pending component per controller: another processor's knobs must not take it.
    if (c == nullptr || c->getOwningProcessor() != dynamic_cast<const Processor*> (this))
        return nullptr;

    return c;
}

void ProcessorWithScriptingContent::handleLearn (const LearnData& data)
{
    const ScriptComponent::Ptr target (getLearnTarget());

    if (target == nullptr)
        return;

    ScriptComponentEditBroadcaster::ParameterDescription d;
    d.processorId = data.processorId;
    d.parameterId = data.parameterId;
    d.displayName = data.name;
    d.sliderMode = data.text;
    d.value = data.value;
    d.minimum = data.range.start;
    d.maximum = data.range.end;
    d.skew = data.range.skew;
    d.valueNames = data.items;
    editBroadcasterOf (contentMainController)->linkPendingComponentToParameter (d);
}

void ProcessorWithScriptingContent::logParameterChange (ScriptComponent* component, const juce::var& value)
{
    if (contentMainController != nullptr && component != nullptr)
        hostOf (contentMainController)
            ->getDebugLogger()
            .logParameterChange (dynamic_cast<Processor*> (this), component->getName(), value);
}

void ProcessorWithScriptingContent::runControlCallback (ScriptComponent* component, const juce::var& controllerValue,
                                                        juce::Result& r)
{
    const auto wasExecuting = executing;
    executing = true;

    auto* jp = getScriptProcessorOfContent();

    if (auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr)
    {
        LockHelper sl (contentMainController, LockHelpers::Type::ScriptLock);
        const auto index = getControlCallbackIndex();
        engine->setCallbackTimeLimit (processorWithScriptingContentCallbackSeconds);
        engine->setCallbackParameter (index, 0, juce::var (component));
        engine->setCallbackParameter (index, 1, controllerValue);
        engine->executeCallback (index, &r);
    }

    executing = wasExecuting;
}

void ProcessorWithScriptingContent::runCustomControlCallback (ScriptComponent* component,
                                                              const juce::var& controllerValue, juce::Result& r)
{
    logParameterChange (component, controllerValue);
    const auto wasExecuting = executing;
    executing = true;

    auto* jp = getScriptProcessorOfContent();
    auto* callback = component->getCustomControlCallback();

    if (auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr; engine != nullptr && callback != nullptr)
    {
        LockHelper sl (contentMainController, LockHelpers::Type::ScriptLock);
        juce::var args[2] = { juce::var (component), controllerValue };
        engine->setCallbackTimeLimit (processorWithScriptingContentCallbackSeconds);
        r = callback->callSyncWithArgs (args, 2);
    }

    executing = wasExecuting;
}

// State ----------------------------------------------------------------------------------------

void ProcessorWithScriptingContent::saveContent (juce::ValueTree& moduleState) const
{
    if (content != nullptr)
        moduleState.addChild (content->exportAsValueTree(), -1, nullptr);
}

namespace
{
UserPresetHandler* persistentCustomStateHandler (MainController* mc)
{
    auto* host = mc != nullptr ? hostOf (mc) : nullptr;

    if (host == nullptr || !host->getUserPresetHandler().isUsingPersistentObject())
        return nullptr;

    return &host->getUserPresetHandler();
}
} // namespace

void ProcessorWithScriptingContent::restoreContent (const juce::ValueTree& moduleState)
{
    if (usesCustomDataModel())
    {
        if (auto* handler = persistentCustomStateHandler (contentMainController))
        {
            restoredValues = moduleState;
            handler->restoreStateManagerFromTree (restoredValues, UserPresetIds::CustomJSON);
        }

        return;
    }

    const auto stored = moduleState.getChildWithName ("Content");
    restoredValues = stored.isValid() ? stored.createCopy() : juce::ValueTree ("Content");

    if (content != nullptr)
        content->restoreFromValueTree (restoredValues);
}

void ProcessorWithScriptingContent::saveContentValues()
{
    if (usesCustomDataModel())
    {
        if (auto* handler = persistentCustomStateHandler (contentMainController))
        {
            restoredValues = juce::ValueTree ("Content");
            handler->exportStateManagers (restoredValues, UserPresetIds::CustomJSON);
        }

        return;
    }

    if (content != nullptr)
        restoredValues = content->exportAsValueTree();
}

int ProcessorWithScriptingContent::getNumRestorableContentControls() const
{
    return content != nullptr ? content->getNumComponents() : 0;
}

void ProcessorWithScriptingContent::restoreContentControl (int index)
{
    auto* c = content != nullptr ? content->getComponentByIndex (index) : nullptr;

    // The custom data restores the values; each component only links to its automation slot again.
    if (c != nullptr && usesCustomDataModel())
    {
        if (const auto id = c->getIdFor ((int) ScriptComponent::automationID); !id.isNull())
            c->setPropertyWithChangeMessage (id, c->getScriptObjectProperty (id), 3);

        return;
    }

    if (c == nullptr || !c->isSavedInPreset() || getSavedValue (c->getName()).isUndefined())
        return;

    controlCallback (c, c->getValue());
}

void ProcessorWithScriptingContent::restoreCustomContentState()
{
    if (!usesCustomDataModel())
        return;

    if (auto* handler = persistentCustomStateHandler (contentMainController))
        handler->restoreStateManagerFromTree (restoredValues, UserPresetIds::CustomJSON);
}

juce::ValueTree ProcessorWithScriptingContent::exportScriptContentState() const
{
    return content != nullptr ? content->exportAsValueTree() : juce::ValueTree();
}

void ProcessorWithScriptingContent::restoreAllControlsFromPreset (const juce::ValueTree& presetContent)
{
    if (content == nullptr)
        return;

    // Scripting jobs run under the script lock: one that applies a waiting host value either
    // ends before the restore sets a control or sees the new serial and drops its value.
    restoreSerial.fetch_add (1);
    LockHelper sl (contentMainController, LockHelpers::Type::ScriptLock);

    const auto previous = restoringThread.exchange (juce::Thread::getCurrentThreadId());
    content->restoreAllControlsFromPreset (presetContent);
    restoringThread.store (previous);
}

void ProcessorWithScriptingContent::suspendStateChanged (bool shouldBeSuspended)
{
    if (content != nullptr)
        content->suspendPanelTimers (shouldBeSuspended);
}

// Modulation queries ---------------------------------------------------------------------------

bool ProcessorWithScriptingContent::InterfaceQueryFunction::onDrag (Processor*, bool begin, double delta)
{
    auto* p = processor.get();
    return p != nullptr && function != nullptr && function->onDrag (p, begin, delta);
}

ModulationDisplayValue
ProcessorWithScriptingContent::InterfaceQueryFunction::getDisplayValue (Processor*, double value,
                                                                        juce::NormalisableRange<double> range)
{
    if (auto* p = processor.get(); p != nullptr && function != nullptr)
        return function->getDisplayValue (p, value, range);

    return {};
}

void ProcessorWithScriptingContent::registerInterfaceQueryFunction (int index, Processor* p,
                                                                    ModulationDisplayValue::QueryFunction::Ptr f)
{
    ModulationDisplayValue::QueryFunction::Ptr previous;

    {
        const juce::ScopedLock sl (queryLock);
        auto& slot = queryFunctions[index];
        previous = slot;
        slot = f != nullptr ? new InterfaceQueryFunction (p, std::move (f)) : nullptr;
    }

    // The previous function is released here, outside the lock.
}

ModulationDisplayValue::QueryFunction::Ptr ProcessorWithScriptingContent::getInterfaceQueryFunction (int index) const
{
    const juce::ScopedLock sl (queryLock);
    const auto it = queryFunctions.find (index);
    return it != queryFunctions.end() ? it->second : nullptr;
}

} // namespace vezu
