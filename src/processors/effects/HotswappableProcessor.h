// The exchange interface of modules that host a module chosen by name and swap it while the
// plug-in runs (the effect slot among them).
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

class Processor;

class HotswappableProcessor
{
public:
    virtual ~HotswappableProcessor() = default;

    /** Loads the named module; false when the name is not one this module can load (it then
        hosts nothing). Message, scripting or loading thread: never the audio thread. */
    virtual bool setEffect (const juce::String& name, bool synchronously) = 0;

    /** Exchanges the hosted modules of two modules of the same kind; false for another kind. */
    virtual bool swap (HotswappableProcessor* other) = 0;

    /** Hosts nothing any more. */
    virtual void clearEffect() { setEffect ({}, false); }

    /** The names setEffect accepts. */
    virtual juce::StringArray getModuleList() const = 0;

    /** What is loaded, as a module: the hosted effect, or the module itself when what it loads
        is no module of its own. */
    virtual Processor* getCurrentEffect() = 0;
    virtual const Processor* getCurrentEffect() const = 0;

    /** The name of what is loaded. */
    virtual juce::String getCurrentEffectId() const = 0;

    /** A description of the loaded module's parameters. */
    virtual juce::var getParameterProperties() const = 0;

    /** The module itself. The effect slot's description gives the interface's table, with
        getCurrentEffect after getModuleList; the compiled-network modules' description puts
        getAsProcessor there instead. It stays, after the table: those modules reach their
        processor through it. */
    virtual Processor* getAsProcessor() = 0;
    virtual const Processor* getAsProcessor() const = 0;

    /** Lets go of the compiled network the module runs, before the module itself goes (the
        module tree is being reset). Modules that run no compiled network keep what they host.
        Message or loading thread. */
    virtual void releaseCompiledNetwork() {}
};

} // namespace vezu
