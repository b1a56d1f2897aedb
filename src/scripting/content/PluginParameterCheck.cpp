/*
 * Tests an interface's plug-in parameters from the outside, through their properties and values.
 * The name check works on a list that the caller carries from one component to the next, so one
 * run over an interface needs one list that starts empty. The meta check records the other stored
 * parameters, moves one control through its processor, waits, and compares the current values with
 * the record.
 */
#include "scripting/content/PluginParameterCheck.h"

#include "scripting/content/ScriptControls.h"
#include "scripting/content/ScriptPanel.h"
#include "scripting/content/ScriptSlider.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu
{

namespace
{

bool isStoredPluginParameter (const PluginParameterCheck::Component& c)
{
    return (bool) c.getScriptObjectProperty ("saveInPreset") && (bool) c.getScriptObjectProperty ("isPluginParameter");
}

} // namespace

juce::Result PluginParameterCheck::checkParameterName (juce::StringArray& namesSoFar, const Component& c)
{
    const auto name = c.getScriptObjectProperty ("pluginParameterName").toString();
    const auto componentName = c.getName().toString();

    if (name.isEmpty())
        return juce::Result::fail (componentName +
                                   " has undefined pluginParameterName property but is defined as plugin parameter");

    // The comparison is case-sensitive, so "Gain" and "gain" count as two different names.
    if (namesSoFar.contains (name))
        return juce::Result::fail (componentName + " has a duplicate plugin parameter ID");

    // Added only after both tests have passed, so a failing component leaves the list as it was.
    namesSoFar.add (name);
    return juce::Result::ok();
}

double PluginParameterCheck::createRandomValue (const Component& c, juce::Random& r)
{
    using Content = ScriptingApi::Content;

    if (dynamic_cast<const Content::ScriptSlider*> (&c) != nullptr ||
        dynamic_cast<const Content::ScriptPanel*> (&c) != nullptr)
    {
        // A stored max below min collapses the range instead of turning it round: min 5 and max 2
        // make max 5, so the result is 5. With min 0 and max 10, a draw of 0.25 gives 2.5.
        const auto min = (double) c.getScriptObjectProperty ("min");
        const auto max = juce::jmax (min, (double) c.getScriptObjectProperty ("max"));
        return min + r.nextDouble() * (max - min);
    }

    if (dynamic_cast<const Content::ScriptButton*> (&c) != nullptr)
        return 1.0 - (double) c.getValue();

    if (dynamic_cast<const Content::ScriptComboBox*> (&c) != nullptr)
    {
        const auto max = (int) c.getScriptObjectProperty ("max");
        return max < 2 ? 1.0 : (double) (1 + r.nextInt (max - 1));
    }

    return 0.0;
}

juce::Result PluginParameterCheck::checkMetaParameter (ScriptingApi::Content& content, Component& c)
{
    if ((bool) c.getScriptObjectProperty ("isMetaParameter"))
        return juce::Result::ok();

    juce::DynamicObject::Ptr snapshot (new juce::DynamicObject());
    juce::Array<Component*> others;

    for (int i = 0; i < content.getNumComponents(); ++i)
    {
        auto* other = content.getComponentByIndex (i);

        // The tested component is left out because it is meant to change. Controls that are not
        // stored plug-in parameters may follow it freely.
        if (other != nullptr && other != &c && isStoredPluginParameter (*other))
        {
            snapshot->setProperty (other->getName(), other->getValue());
            others.add (other);
        }
    }

    const auto value = createRandomValue (c, juce::Random::getSystemRandom());
    snapshot->setProperty (c.getName(), value);

    if (auto* processor = content.getScriptProcessor())
        processor->setControlValue (c.getIndex(), (float) value);

    // The control callback may run on the scripting thread.
    juce::Thread::sleep (300);

    for (auto* other : others)
        if (other->getValue() != snapshot->getProperty (other->getName()))
            return juce::Result::fail (c.getName().toString() + " changed " + other->getName().toString() +
                                       " without being marked as meta parameter");

    return juce::Result::ok();
}

} // namespace vezu
