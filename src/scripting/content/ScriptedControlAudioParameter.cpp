#include "scripting/content/ScriptedControlAudioParameter.h"
#include "runtime/text/TextReaders.h"

#include "control/ModuleHost.h"
#include "engine/KillStateHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "runtime/math/RangeSkew.h"

#include <cmath>
#include <mutex>

namespace vezu
{

namespace
{
// Normalised values this close are one value: the float a host stores of a step, read back.
constexpr float sameValueTolerance = 1.0e-6f;

// A host value this near its step shows as the step (a knob of 0.01 steps): telling the host the
// step would change nothing it shows, and a telling can cross the host's next value.
constexpr float offStepTolerance = 1.0e-3f;
} // namespace

// Hears the script processor's attribute of the component, synchronously.
struct ScriptedControlAudioParameter::AttributeWatcher final : Processor::AttributeListener
{
    AttributeWatcher (ScriptedControlAudioParameter& p, dispatch::RootObject& root)
        : Processor::AttributeListener (root), owner (p)
    {
    }

    void attributeChanged (Processor* p, int index) override { owner.onAttributeChange (p, index); }

    ScriptedControlAudioParameter& owner;
};

void ScriptedControlAudioParameter::onAttributeChange (Processor* p, int index)
{
    if (p != nullptr && index == componentIndex)
        sendValueToHost (-1, p->getAttribute (index));
}

ScriptedControlAudioParameter::Type ScriptedControlAudioParameter::getType (const ScriptComponent& c)
{
    const auto& t = c.getObjectName();

    if (t == juce::Identifier ("ScriptSlider"))
        return Slider;

    if (t == juce::Identifier ("ScriptComboBox"))
        return ComboBox;

    if (t == juce::Identifier ("ScriptButton"))
        return Button;

    if (t == juce::Identifier ("ScriptPanel"))
        return Panel;

    return Other;
}

juce::String ScriptedControlAudioParameter::getParameterName (const ScriptComponent& c)
{
    const auto name = c.getPropertyValue ("pluginParameterName").toString();
    return name.isEmpty() ? c.getName().toString() : name;
}

ScriptedControlAudioParameter::ScriptedControlAudioParameter (ScriptComponent& c, juce::AudioProcessor* p,
                                                              Processor* sp, int parameterIndex, int index)
    : juce::AudioProcessorParameterWithID (c.getName().toString(), getParameterName (c)),
      VezuPluginParameterBase (sp->getMainController(), parameterIndex), plugin (p), scriptProcessor (sp),
      contentHost (dynamic_cast<ProcessorWithScriptingContent*> (sp)), componentIndex (index)
{
    setup (c);

    attributeWatcher = std::make_unique<AttributeWatcher> (*this, sp->getModuleHost()->getRootDispatcher());
    attributeWatcher->registerAt (sp, { (juce::uint16) componentIndex }, dispatch::DispatchType::sendNotificationSync);

    takeCurrentValueSilently();

    // Not the interface's timer: that one pauses while no editor shows, and host values must
    // still arrive then.
    startTimer (30);
}

void ScriptedControlAudioParameter::takeCurrentValueSilently()
{
    auto* p = scriptProcessor.get();

    if (p == nullptr)
        return;

    // The current value, as the last one the host knows, without telling it.
    setSendToHost (false);
    sendValueToHost (-1, p->getAttribute (componentIndex));
    setSendToHost (true);
}

ScriptedControlAudioParameter::~ScriptedControlAudioParameter()
{
    stopTimer();
    attributeWatcher = nullptr;
}

void ScriptedControlAudioParameter::setup (ScriptComponent& c)
{
    type = getType (c);
    converter = c.getValueToTextConverter();
    isMeta = (bool) c.getPropertyValue ("isMetaParameter");
    group = c.getPropertyValue ("pluginParameterGroup").toString();

    auto finite = [] (const juce::var& v, double fallback)
    {
        const auto d = (double) v;
        return std::isfinite (d) ? d : fallback;
    };

    const auto lo = finite (c.getPropertyValue ("min"), 0.0);
    const auto hi = finite (c.getPropertyValue ("max"), 1.0);
    float interval = 0.0f;
    float skew = 1.0f;

    switch (type)
    {
    case Slider:
    {
        interval = (float) juce::jmax (0.0, finite (c.getPropertyValue ("stepSize"), 0.0));
        const auto m = finite (c.getPropertyValue ("middlePosition"), lo - 1.0);

        skew = (float) RangeSkew::fromMiddleOr (lo, hi, m);

        suffix = c.getPropertyValue ("suffix").toString();
        break;
    }
    case Button:
        interval = 1.0f;

        // A radio-group button changes the other buttons of its group.
        if ((int) c.getPropertyValue ("radioGroup") != 0)
            isMeta = true;

        break;
    case ComboBox:
        interval = 1.0f;
        items = juce::StringArray::fromLines (c.getPropertyValue ("items").toString());
        items.removeEmptyStrings (false);
        break;
    case Panel:
        interval = (float) juce::jmax (0.001, finite (c.getPropertyValue ("stepSize"), 0.0));
        break;
    case Other:
        break;
    }

    // An empty or reversed range has no normalised form: it reads as 0 everywhere.
    emptyRange = !(hi > lo);
    const auto end = emptyRange ? lo + 1.0 : hi;

    range = juce::NormalisableRange<float> ((float) lo, (float) end, 0.0f, skew, false);
    range.interval = interval;
}

float ScriptedControlAudioParameter::normalise (float plainValue) const
{
    if (emptyRange || !std::isfinite (plainValue))
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (juce::jlimit (range.start, range.end, plainValue)));
}

juce::NormalisableRange<double> ScriptedControlAudioParameter::getParameterRange() const
{
    juce::NormalisableRange<double> r (range.start, range.end, range.interval, range.skew, range.symmetricSkew);
    return r;
}

float ScriptedControlAudioParameter::toLegalPlainValue (float x) const
{
    x = juce::jlimit (0.0f, 1.0f, std::isfinite (x) ? x : 0.0f);
    return range.snapToLegalValue (range.convertFrom0to1 (x));
}

juce::uint32 ScriptedControlAudioParameter::getRestoreSerial() const noexcept
{
    return scriptProcessor.get() != nullptr && contentHost != nullptr ? contentHost->getRestoreSerial() : 0u;
}

bool ScriptedControlAudioParameter::isHostValuePending() const noexcept
{
    return hostValueNumber.load() != appliedHostValueNumber.load() && pendingRestoreSerial.load() == getRestoreSerial();
}

bool ScriptedControlAudioParameter::getPendingHostValue (float& plainValue) const noexcept
{
    // The number first (in isHostValuePending): the value read after it is at least as new.
    if (!isHostValuePending())
        return false;

    plainValue = pendingPlainValue.load();
    return true;
}

void ScriptedControlAudioParameter::markHostValuesApplied (juce::uint32 n) noexcept
{
    auto applied = appliedHostValueNumber.load();

    // Only forwards (with wrap-around): the message thread and a job may both get here.
    while ((juce::int32) (n - applied) > 0 && !appliedHostValueNumber.compare_exchange_weak (applied, n))
    {
    }
}

float ScriptedControlAudioParameter::getValue() const
{
    if (isHostValuePending())
        return pendingNormalisedValue.load();

    auto* p = scriptProcessor.get();
    return p != nullptr ? normalise (p->getAttribute (componentIndex)) : 0.0f;
}

void ScriptedControlAudioParameter::setValue (float x)
{
    if (isNotifyingHost() || isIgnoringHostValue() || isDisconnected())
        return;

    auto* p = scriptProcessor.get();

    if (p == nullptr || !std::isfinite (x))
        return;

    x = juce::jlimit (0.0f, 1.0f, x);
    const auto v = toLegalPlainValue (x);
    const auto stepped = normalise (v);

    // Raised after the value is stored: the tick that sees it sees the value waiting too.
    const auto offStep = std::abs (stepped - x) > offStepTolerance;

    // The host repeating the value it read changes nothing: the control keeps its exact value
    // rather than the one the host's float gives back.
    if (std::abs (stepped - getValue()) <= sameValueTolerance)
    {
        if (offStep)
            hostHoldsOffStepValue.store (true);

        return;
    }

    auto* host = getModuleHost();
    const auto onAudioThread = host != nullptr && host->getCurrentThread() == KillStateTypes::AudioThread;

    // While the audio plays, a value from the message thread waits for the scripting thread as
    // well: a host that sets a snapshot control by control there would play each value as it
    // comes (see jumpHoldMs).
    const auto audioPlays = host != nullptr && host->getKillStateHandler().isAudioTicking();

    if (onAudioThread || audioPlays || !juce::MessageManager::existsAndIsCurrentThread())
    {
        // A jump told between blocks waits for the rest of a snapshot it may start; told with a
        // block, the snapshot's other values come with it. Held already, it keeps its deadline.
        const auto applied = normalise (p->getAttribute (componentIndex));
        const auto jump = !onAudioThread && std::abs (stepped - applied) > snapshotJumpSize;

        if (!jump)
            jumpHeldUntilMs.store (0);
        else if (!isHostValuePending() || jumpHeldUntilMs.load() == 0)
            jumpHeldUntilMs.store (juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter() + jumpHoldMs));

        // Script code runs under the script lock: never here. The timer hands it on.
        pendingPlainValue.store (v);
        pendingNormalisedValue.store (stepped);
        pendingRestoreSerial.store (getRestoreSerial());
        hostValueNumber.fetch_add (1);

        if (offStep)
            hostHoldsOffStepValue.store (true);

        return;
    }

    // Supersedes the values stored so far, not one the audio thread stores meanwhile.
    markHostValuesApplied (hostValueNumber.load());
    applyHostValue (v);

    if (offStep)
        hostHoldsOffStepValue.store (true);
}

void ScriptedControlAudioParameter::applyHostValue (float v)
{
    auto* p = scriptProcessor.get();

    if (p == nullptr)
        return;

    // The value came from the host: it is not sent back.
    const ModuleHost::ScopedHostParameterFeedbackOff feedbackOff (getModuleHost());
    setSendToHost (false);
    p->setAttribute (componentIndex, v, juce::sendNotificationSync);
    setSendToHost (true);
}

void ScriptedControlAudioParameter::timerCallback()
{
    auto* p = scriptProcessor.get();

    if (!isHostValuePending())
    {
        if (p == nullptr)
            return;

        // The value is read and told with no restore between: one on the host's thread now
        // leaves this to the next tick.
        const std::unique_lock<std::recursive_mutex> exchange (
            p->getModuleHost()->getKillStateHandler().getHostExchangeLock(), std::try_to_lock);

        if (!exchange.owns_lock())
            return;

        // Every change reaches the host, also one made on another thread without the attribute's
        // notice (a callback on the scripting thread that corrects its control), and the step a
        // value set between steps went to.
        const auto before = getLastValue();
        sendValueToHost (-1, p->getAttribute (componentIndex));

        // The step is told once the host's value is the control's: one set since this tick began
        // waits, and so does a change just told, for the next tick.
        if (hostHoldsOffStepValue.exchange (false))
        {
            if (isHostValuePending() || getLastValue() != before)
                hostHoldsOffStepValue.store (true);
            else
                resendLastValue();
        }

        return;
    }

    auto* jp = dynamic_cast<JavascriptProcessor*> (p);

    if (p == nullptr || jp == nullptr)
    {
        markHostValuesApplied (hostValueNumber.load());
        return;
    }

    // A held jump goes in once its time is up, or at once when a duck covers it (the snapshot
    // it belongs to was recognised).
    if (const auto until = jumpHeldUntilMs.load(); until != 0)
    {
        if ((juce::int32) (juce::Time::getMillisecondCounter() - until) < 0 &&
            !p->getModuleHost()->getKillStateHandler().isDucking())
            return;

        jumpHeldUntilMs.store (0);
    }

    // The number first: the value and serial read after it are at least as new as it.
    const auto n = hostValueNumber.load();
    const auto serial = pendingRestoreSerial.load();
    const auto v = pendingPlainValue.load();
    juce::WeakReference<VezuPluginParameterBase> weak (this);

    p->getModuleHost()->getJavascriptThreadPool().addJob (
        JavascriptThreadPool::Task::HighPriorityCallback, jp,
        [weak, n, serial, v] (JavascriptProcessor*)
        {
            // Under the script lock, as a restore sets its values: a restore since then wins, and
            // so does a value the message thread applied since. A newer host value keeps its
            // number pending for the next tick.
            if (auto* self = dynamic_cast<ScriptedControlAudioParameter*> (weak.get());
                self != nullptr && serial == self->getRestoreSerial() &&
                (juce::int32) (n - self->appliedHostValueNumber.load()) > 0)
            {
                self->applyHostValue (v);
                self->markHostValuesApplied (n);
            }

            return juce::Result::ok();
        });
}

float ScriptedControlAudioParameter::getDefaultValue() const
{
    // The default preset is where the plug-in starts: its value is the one a host resets to,
    // and a control it does not hold starts at 0.
    // The lookup changes nothing; the handler is only reached through the non-const host.
    if (auto* host = const_cast<ModuleHost*> (getModuleHost()))
        if (float fromPreset = 0.0f; host->getUserPresetHandler().getNumericDefaultValue (componentIndex, fromPreset))
            return normalise (fromPreset);

    auto* p = scriptProcessor.get();

    if (p != nullptr && type == Slider)
        return normalise (p->getDefaultValue (componentIndex));

    return 0.0f;
}

int ScriptedControlAudioParameter::getNumSteps() const
{
    const auto span = (double) juce::jmax (range.end, range.start) - (double) range.start;
    const auto interval = (double) range.interval;
    const auto continuous = juce::AudioProcessor::getDefaultNumParameterSteps();

    // A button has its two states and a combo box its items whatever the range says; only the
    // kinds that count their steps over the range have none over an empty one.
    if (type == Button)
        return 2;

    if (type == ComboBox)
        return items.size();

    if (emptyRange)
        return 0;

    switch (type)
    {
    case Slider:
    {
        // Both ends count: a step of 0.01 over 24 dB gives 2401 values. The host wrapper takes
        // this count less one as the intervals, so the quotient alone (10 for 0 ... 10 by 1)
        // would put the host's steps between the slider's. A quotient a hair off a whole number
        // is float rounding of the range.
        const auto n = interval > 0.0 ? span / interval : 0.0;

        if (!(n >= 1.0 && n < 1.0e8))
            return continuous;

        const auto whole = std::abs (n - std::round (n)) < 1.0e-3 ? std::round (n) : std::floor (n);
        return (int) whole + 1;
    }
    case Panel:
        return interval > 0.0 ? (int) (span / interval) : (int) span;
    case Button:
    case ComboBox:
    case Other:
        break;
    }

    return continuous;
}

bool ScriptedControlAudioParameter::isDiscrete() const
{
    if (emptyRange)
        return false;

    switch (type)
    {
    case Button:
    case ComboBox:
        return true;
    case Slider:
        return getNumSteps() != juce::AudioProcessor::getDefaultNumParameterSteps();
    case Panel:
    case Other:
        break;
    }

    return false;
}

juce::String ScriptedControlAudioParameter::getText (float x, int maximumLength) const
{
    juce::String text;

    if (!std::isfinite (x))
        x = 0.0f;

    const auto clamped = juce::jlimit (0.0f, 1.0f, x);

    if (converter.active)
    {
        auto v = (double) range.convertFrom0to1 (x);

        // Combo box values count from 1, converter items from 0.
        if (type == ComboBox)
            v -= 1.0;

        text = converter.getTextForValue (v);
    }
    else
    {
        switch (type)
        {
        case Slider:
            text = juce::String (range.convertFrom0to1 (clamped), 1);
            break;
        case Button:
            text = x > 0.5f ? "On" : "Off";
            break;
        case ComboBox:
            if (!items.isEmpty())
                text = items[juce::jlimit (0, items.size() - 1, (int) ((float) items.size() * x))];
            break;
        case Panel:
            text = juce::String ((int) range.convertFrom0to1 (clamped));
            break;
        case Other:
            break;
        }
    }

    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

// Normalised, not in the control's own units, and an unknown item keeps the current value
// rather than -1: the plug-in's host wrapper sets what this returns as the parameter's 0..1
// value, so a plain value (a 440 Hz text) would pin the parameter to its end.
float ScriptedControlAudioParameter::getValueForText (const juce::String& text) const
{
    double plain = 0.0;

    if (type == ComboBox && !items.contains (text))
        return getValue();

    if (converter.active)
    {
        plain = converter.getValueForText (text);

        if (type == ComboBox)
            plain += 1.0;
    }
    else
    {
        switch (type)
        {
        case Slider:
            plain = readDoubleValue (text);
            break;
        case Button:
            plain = text == "On" ? 1.0 : 0.0;
            break;
        case ComboBox:
        {
            const auto index = items.indexOf (text);

            if (index < 0)
                return getValue();

            plain = index + 1;
            break;
        }
        case Panel:
            plain = text.getIntValue();
            break;
        case Other:
            break;
        }
    }

    return normalise ((float) plain);
}

void ScriptedControlAudioParameter::disconnect()
{
    attributeWatcher = nullptr;
    stopTimer();
    VezuPluginParameterBase::disconnect();
}

} // namespace vezu
