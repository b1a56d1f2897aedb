// What the engine asks of a script module. The script modules live in an area above the engine,
// so the main controller and the module tree reach them only through this interface: a script
// module derives from Processor and from CompilableScript, and the engine finds it in the
// module tree by a cross cast.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class CompilableScript
{
public:
    virtual ~CompilableScript() = default;

    /** Compiles the current script again with no completion callback. The compilation goes
        through the kill-state handler: it runs at once on the calling thread while audio has not
        started, else on the scripting thread after the fade-out. */
    virtual void compileScriptAgain() = 0;

    /** Whether the script is kept in an external file, and re-reading the script from it (no
        compilation). */
    virtual bool refersToExternalFile() const { return false; }
    virtual void reloadFromExternalFile() {}

    /** Around a recompilation of the whole tree: holds back the interface's tree-update
        notifications and prepares the interface content for a rebuild; the end sends one
        update when something changed in between. */
    virtual void prepareForFullRecompile() {}
    virtual void fullRecompileFinished() {}

    /** Whether errors of this script (and of its engine) carry a call stack. */
    virtual void setCallStackEnabled (bool /*shouldBeEnabled*/) {}

    /** The "pluginParameterName" property of the interface component at the index; empty
        without such a component. Message thread. */
    virtual juce::String getPluginParameterName (int /*componentIndex*/) const { return {}; }

    /** True for the script that builds the front interface. */
    virtual bool isFrontInterfaceScript() const { return false; }
};

} // namespace vezu
