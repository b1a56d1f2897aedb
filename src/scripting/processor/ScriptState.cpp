// The script-related part of a script module's state: the script text, the interface data per
// device type, the complex data counts and the DSP networks.

#include "scripting/processor/JavascriptProcessor.h"
#include "control/ModuleHost.h"

#include "engine/CodeHandler.h"
#include "processors/core/Processor.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"

namespace vezu
{

namespace
{
// A stored script that starts with this marker is not code: what follows the marker is the
// reference of an external script.
const juce::String externalScriptMarker ("{EXTERNAL_SCRIPT}");
const juce::Identifier scriptId ("Script"), uiDataId ("UIData"), contentPropertiesId ("ContentProperties"),
    deviceTypeId ("DeviceType");

juce::String getDeviceName (int /*deviceIndex*/)
{
    // Only the desktop device exists on this platform.
    return "Desktop";
}

// Counts at any depth, also below nodes of other types: a component that holds two others gives 3.
int countComponents (const juce::ValueTree& v)
{
    int n = 0;

    for (const auto& child : v)
        n += (child.hasType ("Component") ? 1 : 0) + countComponents (child);

    return n;
}
} // namespace

void JavascriptProcessor::saveScriptState (juce::ValueTree& v) const
{
    saveComplexDataCounts (v);
    saveNetworks (v);

    juce::String script;

    // With a connected file only the reference is saved, so a restore fetches the script text anew
    // and edits made in the callbacks are not part of the state.
    if (connectedFileReference.isNotEmpty())
        script = externalScriptMarker + connectedFileReference;
    else
        joinCallbacks (script, {});

    // A copy, because a ValueTree node can have only one parent: the module's own tree must not
    // become a child of the saved state.
    if (interfaceData.isValid())
        v.addChild (interfaceData.createCopy(), -1, nullptr);

    v.setProperty (scriptId, script, nullptr);
}

// Data counts, networks and interface data are restored before the script text, and compiling
// comes last, so that the compilation finds them in place.
void JavascriptProcessor::restoreScriptState (const juce::ValueTree& v)
{
    restoreComplexDataCounts (v);
    restoreNetworks (v);

    const auto script = v.getProperty (scriptId, juce::String()).toString();
    const auto oldProperties = v.getChildWithName (contentPropertiesId);
    const auto uiData = v.getChildWithName (uiDataId);

    // State with a single property tree is wrapped into the per-device form as its "Desktop"
    // entry. If the state holds both forms, the block below runs second and its data replaces
    // this.
    if (oldProperties.isValid())
    {
        interfaceData = juce::ValueTree (uiDataId);
        auto copy = oldProperties.createCopy();
        ScriptingApi::Content::sanitizeNumberProperties (copy);
        copy.setProperty (deviceTypeId, "Desktop", nullptr);
        interfaceData.appendChild (copy, nullptr);
        applyContentProperties (copy);
    }

    if (uiData.isValid())
    {
        interfaceData = uiData;
        ScriptingApi::Content::sanitizeNumberProperties (interfaceData);
        applyDeviceContentProperties (0);
    }

    if (!script.startsWith (externalScriptMarker))
        splitScriptIntoCallbacks (script);
    else
        loadExternalScript (script.fromFirstOccurrenceOf (externalScriptMarker, false, false), false);

    // A module outside a tree (being built, or a copy) compiles once it is added.
    auto* p = dynamic_cast<Processor*> (this);

    if (p == nullptr || p->getParentProcessor() == nullptr)
        return;

    if (hostOf (scriptMainController)->isRestoringModules())
    {
        // The compilation that ends the tree restore applies these values.
        if (auto* host = dynamic_cast<ProcessorWithScriptingContent*> (this))
        {
            // The host gets a copy of the values, or an empty "Content" tree when the state has
            // none, so it is never handed an invalid tree.
            const auto values = v.getChildWithName ("Content");
            host->setRestoredValues (values.isValid() ? values.createCopy() : juce::ValueTree ("Content"));
        }

        setInterfaceValuesPending (true);
    }
    else
    {
        compileScript();
    }
}

juce::ValueTree JavascriptProcessor::getContentPropertiesForDevice (int deviceIndex) const
{
    const auto found = interfaceData.getChildWithProperty (deviceTypeId, getDeviceName (deviceIndex));
    return found.isValid() ? found : interfaceData.getChildWithProperty (deviceTypeId, "Desktop");
}

void JavascriptProcessor::applyDeviceContentProperties (int deviceIndex)
{
    auto properties = getContentPropertiesForDevice (deviceIndex);

    // Without a matching device entry the first child is used. If there is no child either,
    // getChild() gives an invalid tree and the attribute count set below becomes 0.
    if (!properties.isValid())
        properties = interfaceData.getChild (0);

    applyContentProperties (properties);
}

void JavascriptProcessor::applyContentProperties (const juce::ValueTree& properties)
{
    if (auto* host = dynamic_cast<ProcessorWithScriptingContent*> (this))
        if (auto* content = host->getContent())
            content->setContentProperties (properties, !hostOf (scriptMainController)->isRestoringModules());

    if (auto* p = dynamic_cast<Processor*> (this))
        p->getDispatcher().setNumAttributes (countComponents (properties));
}

} // namespace vezu
