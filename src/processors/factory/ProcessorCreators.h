// The registry that turns a module type string into a new module.
//
// The catalogue's type lists are fixed tables of type strings and display names; the classes
// behind them live in many areas above this one (effects, modulators, script processors ...).
// Each area registers one creator per type here when the engine starts, so a factory creates
// any listed type without depending on its header. A listed type that has no creator yet is,
// to every factory, an unknown type: creation gives null.
#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace vezu
{

class ModuleHost;
class Processor;

/** What a factory hands to a creator. Which numbers a type uses is fixed by its catalogue row;
    the others carry the factory's values and are ignored. */
struct ProcessorCreationArgs
{
    ModuleHost* mainController = nullptr;
    juce::String id;
    int numVoices = 0;
    int modulationMode = 0;

    /** The module that owns the creating chain (a MIDI processor binds itself to this synth). */
    Processor* owner = nullptr;
};

using ProcessorCreator = std::function<Processor*(const ProcessorCreationArgs&)>;

struct ProcessorCreators
{
    /** Replaces any creator registered for the type. Any thread. */
    static void add (const juce::Identifier& type, ProcessorCreator creator);

    /** Forgets the creator of the type. Any thread. */
    static void remove (const juce::Identifier& type);

    static bool contains (const juce::Identifier& type);

    /** A new module owned by the caller, or null when the type has no creator. Any thread that
        may build modules; the creator runs outside the registry's lock. */
    static Processor* create (const juce::Identifier& type, const ProcessorCreationArgs& args);

    /** Registers a creator for its lifetime and puts back what was registered before. */
    class ScopedRegistration
    {
    public:
        ScopedRegistration (const juce::Identifier& type, ProcessorCreator creator);
        ~ScopedRegistration();

    private:
        juce::Identifier type;
        ProcessorCreator previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedRegistration)
    };

private:
    static ProcessorCreator get (const juce::Identifier& type);
};

} // namespace vezu
