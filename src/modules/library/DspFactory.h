// Script DSP libraries: the factory base that scripts call ("createModule", "getModuleList",
// "getErrorCode"), the factories of modules compiled into the engine, and the built-in library
// "core" with its twelve modules.
//
// Factories live in the process-wide registry (DspFactoryRegistry.h) and are shared by every
// plug-in instance; an instance a factory created keeps it alive.
#pragma once

#include "modules/library/DspBaseObject.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace vezu
{

class Processor;

class DspFactory : public juce::DynamicObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DspFactory>;

    class Registry;
    class LibraryLoader;

    DspFactory();
    ~DspFactory() override;

    virtual juce::Identifier getId() const = 0;

    /** A new script module instance (a DspInstance) of the module with that id; throws the
        reason as text when there is none. Scripting thread. */
    virtual juce::var createModule (const juce::String& moduleName);

    /** A new module, or null for an unknown id. */
    virtual DspBaseObject* createModuleObject (const juce::String& moduleName) = 0;

    /** Destroys a module this factory created; null is ignored. Any thread but the audio thread. */
    virtual void destroyModuleObject (DspBaseObject* module) = 0;

    /** The module ids as an array of strings. */
    virtual juce::var getModuleList() const = 0;

    virtual juce::var getErrorCode() const { return 0; }

    /** Frees what the factory loaded; only libraries from files load anything. */
    virtual void unloadLibrary() {}

    /** The processor whose loader last handed the factory out: its debug logger reports what
        new instances find. Null until then, and once that processor is gone. */
    Processor* getOwningProcessor() const;
    void setOwningProcessor (Processor* p);

protected:
    /** Why createModule() refuses now (empty when it does not). */
    virtual juce::String getCreationRefusal() const { return {}; }

    /** Why a new instance cannot have a module (empty when it can). */
    virtual juce::String getInitialisationError() const { return {}; }

    friend class DspInstance;

private:
    juce::WeakReference<Processor> owningProcessor;
};

/** A factory whose modules are compiled in: ids and creators registered side by side. */
class StaticDspFactory : public DspFactory
{
public:
    DspBaseObject* createModuleObject (const juce::String& moduleName) override;
    void destroyModuleObject (DspBaseObject* module) override { delete module; }
    juce::var getModuleList() const override;

    virtual void registerModules() = 0;

protected:
    template <typename ModuleType> void registerModule (const juce::Identifier& id)
    {
        registerModule (id, []() -> DspBaseObject* { return new ModuleType(); });
    }

    void registerModule (const juce::Identifier& id, std::function<DspBaseObject*()> creator);

private:
    std::vector<juce::Identifier> ids;
    std::vector<std::function<DspBaseObject*()>> creators;
};

/** The library "core": the twelve modules of vezu::ScriptingDsp. */
class VezuCoreDspFactory final : public StaticDspFactory
{
public:
    VezuCoreDspFactory();

    juce::Identifier getId() const override { return "core"; }
    void registerModules() override;
};

} // namespace vezu
