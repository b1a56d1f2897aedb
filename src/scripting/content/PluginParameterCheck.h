// Consistency checks of the interface's plug-in parameters, for a developer looking over an
// interface: names must be set and unique, and a control that is no meta parameter must not
// move other plug-in parameters.
#pragma once

#include "scripting/content/ScriptingContent.h"

namespace vezu
{

struct PluginParameterCheck
{
    using Component = ScriptingApi::Content::ScriptComponent;

    /** Fails for an empty "pluginParameterName" or one already in the list; else adds it. */
    static juce::Result checkParameterName (juce::StringArray& namesSoFar, const Component& c);

    /** Gives a component that is no meta parameter a random new value through its processor's
        control path, waits 300 ms and fails when another stored plug-in parameter changed.
        Message thread; the component's value stays changed. */
    static juce::Result checkMetaParameter (ScriptingApi::Content& content, Component& c);

    /** The value the meta-parameter check gives the component. */
    static double createRandomValue (const Component& c, juce::Random& r);
};

} // namespace vezu
