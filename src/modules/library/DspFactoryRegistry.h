// The process-wide list of script DSP libraries and the script object "Libraries" that loads
// them by name.
//
// Every plug-in instance in the process shares one registry: it is made by its first holder and
// deleted with its last one (the loaders of the script modules, and each main controller's
// script-compile broadcaster, which holds it for its whole life so that opened libraries stay
// loaded across recompilations). Scripting threads of several instances may look libraries up at
// once, so the lists are guarded.
#pragma once

#include "engine/scripting/SharedRegistrySlot.h"
#include "modules/library/DspFactory.h"

#include <memory>

namespace vezu
{

class MainController;

class DspFactory::Registry
{
public:
    /** Keeps the registry alive while it exists. */
    class Holder
    {
    public:
        Holder();
        Registry& get() const noexcept { return *registry; }

    private:
        SharedDspFactoryRegistry::Ptr slot;
        std::shared_ptr<Registry> registry;
    };

    ~Registry();

    /** The static library of that name, else the loaded one, else a library newly loaded from
        its file (whose state "getErrorCode" tells). The argument of a later call for a library
        already loaded is ignored. Scripting or message thread: loading a file is slow. */
    DspFactory::Ptr getFactory (const juce::String& name, const juce::String& initialisationArgument);

    juce::StringArray getStaticIds() const;
    juce::StringArray getDynamicIds() const;

private:
    Registry();

    mutable juce::CriticalSection lock;
    juce::ReferenceCountedArray<DspFactory> staticFactories, dynamicFactories;
};

/** "Libraries": "load" (name, argument) and "list". Only a loader made for a processor has the
    methods; one without is an empty object that keeps the registry alive. */
class DspFactory::LibraryLoader final : public juce::DynamicObject
{
public:
    explicit LibraryLoader (Processor* p);
    ~LibraryLoader() override;

    /** The library, handed out for this loader's processor. */
    juce::var load (const juce::String& name, const juce::String& initialisationArgument);

    /** The static and then the loaded library ids, one a line under their headings. */
    juce::String list() const;

    void writeAsJSON (juce::OutputStream& out, int, bool, int) override { out << "\"Libraries\""; }

private:
    Registry::Holder registry;
    juce::WeakReference<Processor> processor;
    MainController* mainController = nullptr;
};

} // namespace vezu
