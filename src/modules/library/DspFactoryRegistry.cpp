/*
 * Keeps the shared list of DSP libraries and gives scripts the object that loads from it. A
 * script's load() passes through LibraryLoader to getFactory(), which looks among the compiled-in
 * factories, then among those already created from files, and creates a new one only when both
 * fail. One lock guards both lists.
 */
#include "modules/library/DspFactoryRegistry.h"

#include "modules/library/DynamicDspFactory.h"
#include "processors/core/Processor.h"

namespace vezu
{

namespace
{
using Args = juce::var::NativeFunctionArgs;

DspFactory::LibraryLoader* loaderOf (const Args& a)
{
    return dynamic_cast<DspFactory::LibraryLoader*> (a.thisObject.getDynamicObject());
}

// A missing argument becomes an empty string, so scripts may call load() with the name alone.
juce::String textArgument (const Args& a, int index)
{
    return index < a.numArguments ? a.arguments[index].toString() : juce::String();
}
} // namespace

// Registry ---------------------------------------------------------------------------------------

DspFactory::Registry::Holder::Holder() : registry (slot->getOrCreate<Registry> ([] { return new Registry(); })) {}

DspFactory::Registry::Registry()
{
    staticFactories.add (new VezuCoreDspFactory());
}

DspFactory::Registry::~Registry()
{
    const juce::ScopedLock sl (lock);
    dynamicFactories.clear();
    staticFactories.clear();
}

// The argument counts only when the factory is created; a later call that finds the name gets the
// existing factory and its argument is ignored. A compiled-in id hides a file library of the same
// name. Search and insertion share one lock, so no other thread can add a factory in between.
DspFactory::Ptr DspFactory::Registry::getFactory (const juce::String& name, const juce::String& argument)
{
    const juce::ScopedLock sl (lock);

    for (auto* f : staticFactories)
        if (f->getId().toString() == name)
            return f;

    for (auto* f : dynamicFactories)
        if (f->getId().toString() == name)
            return f;

    DspFactory::Ptr f (new DynamicDspFactory (name, argument));
    dynamicFactories.add (f.get());
    return f;
}

juce::StringArray DspFactory::Registry::getStaticIds() const
{
    const juce::ScopedLock sl (lock);
    juce::StringArray ids;

    for (auto* f : staticFactories)
        ids.add (f->getId().toString());

    return ids;
}

juce::StringArray DspFactory::Registry::getDynamicIds() const
{
    const juce::ScopedLock sl (lock);
    juce::StringArray ids;

    for (auto* f : dynamicFactories)
        ids.add (f->getId().toString());

    return ids;
}

// LibraryLoader ----------------------------------------------------------------------------------

DspFactory::LibraryLoader::LibraryLoader (Processor* p) : processor (p)
{
    // Without a processor no script methods are bound, and the loader offers neither load nor
    // list.
    if (p == nullptr)
        return;

    mainController = p->getMainController();

    setMethod ("load",
               [] (const Args& a) -> juce::var
               {
                   if (auto* l = loaderOf (a))
                       return l->load (textArgument (a, 0), textArgument (a, 1));

                   return juce::var::undefined();
               });
    setMethod ("list",
               [] (const Args& a) -> juce::var
               {
                   if (auto* l = loaderOf (a))
                       return l->list();

                   return juce::var::undefined();
               });
}

DspFactory::LibraryLoader::~LibraryLoader() = default;

juce::var DspFactory::LibraryLoader::load (const juce::String& name, const juce::String& argument)
{
    auto f = registry.get().getFactory (name, argument);
    // The factory is shared, so each load replaces the processor set by the one before.
    f->setOwningProcessor (processor.get());
    return juce::var (f.get());
}

juce::String DspFactory::LibraryLoader::list() const
{
    const auto& r = registry.get();
    // Each getter locks for itself, so the two lists are taken one after the other, not as one
    // snapshot. With only the core library present, "core" stands under the first heading and
    // nothing follows the second.
    return "Available static libraries: \n" + r.getStaticIds().joinIntoString ("\n") +
           "\nAvailable dynamic libraries: " + "\n" + r.getDynamicIds().joinIntoString ("\n");
}

} // namespace vezu
