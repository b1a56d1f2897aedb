// The "Processor" value tree of a module: its layout, export and restore, the rebuild of a
// chain's children from their type strings, and helpers that work on such trees.
//
// Layout: "Processor" with the properties "Type", "ID", "Bypassed" (then a subclass's own
// properties) and the children "EditorStates" and "ChildProcessors" (then a subclass's own
// children). The same tree exports to the same XML, byte for byte.
//
// A restore that meets child entries it cannot create (a type no catalogue row lists, a listed
// type whose class is not registered, an entry that is no "Processor") skips those entries,
// rebuilds the rest of the chain and restores every created child from its entry. Each
// skipped entry is written to the console and collected for the caller of restore().
// Stopping at such an entry instead, without a word, would drop the later modules and leave
// every module of the chain at its defaults: a session saved after that loses them all.
//
// Threads: the thread that asks (message thread, sample-loading thread during loads). Callers
// that restore a module the audio thread renders suspend the audio first.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class Chain;
class Processor;

/** A script processor whose interface state the plug-in state stores ("InterfaceData"). */
struct FrontInterfaceSource
{
    virtual ~FrontInterfaceSource() = default;

    /** Set by the interface script's front-interface call. */
    virtual bool isFrontInterface() const = 0;

    /** The script interface's own exported tree. */
    virtual juce::ValueTree exportInterfaceState() const = 0;

    /** The components' stored properties, one child per component (nested as laid out). */
    virtual juce::ValueTree getComponentProperties() const { return {}; }

    /** Sets the interface's values from such a tree; each restored control's callback runs. */
    virtual void restoreInterfaceState (const juce::ValueTree&) {}
};

struct ModuleStateTree
{
    struct Ids
    {
        static const juce::Identifier Processor;
        static const juce::Identifier Type;
        static const juce::Identifier ID;
        static const juce::Identifier Bypassed;
        static const juce::Identifier EditorStates;
        static const juce::Identifier ChildProcessors;
    };

    /** Restores the module (its virtual restore, so subclasses apply their parts) and reports
        every child entry that could not be created anywhere below it. */
    static juce::Result restore (Processor& p, const juce::ValueTree& v);

    /** The base part of Processor::exportAsValueTree. */
    static juce::ValueTree exportBase (const Processor& p);

    /** The base part of Processor::restoreFromValueTree. */
    static void restoreBase (Processor& p, const juce::ValueTree& v);

    /** Replaces the chain's own children with new modules built from the entries' types and
        ids; fixed internal chains stay. Fails when an entry could not be created. */
    static juce::Result restoreChain (Chain& chain, const juce::ValueTree& childList);

    /** The first front-interface script of the root chain's MIDI processor chain, or null. */
    static Processor* findFrontInterface (Processor& rootChain);

    /** Appends "InterfaceData" to the parent: one child per front-interface script of the root
        chain's MIDI processor chain, in chain order, with "Processor" holding the script's id. */
    static void exportInterfaceData (Processor& rootChain, juce::ValueTree& parent);

    /** Hands each front-interface script of the root chain's MIDI processor chain the child of
        "InterfaceData" whose "Processor" is its id; scripts without one keep their values. */
    static void restoreInterfaceData (Processor& rootChain, const juce::ValueTree& interfaceData);

    /** The binary value-tree stream, deflated (level 9, zlib format), as the memory block's
        base-64 text. */
    static juce::String valueTreeToCompressedText (const juce::ValueTree& v);

    /** The counterpart of valueTreeToCompressedText; an invalid tree when the text is no such form. */
    static juce::ValueTree compressedTextToValueTree (const juce::String& text);

    /** Counts modules whose base id (the id without its trailing number) equals the base name,
        walking from the root in tree order up to and including the given module. The unique
        module names of ProcessorHelpers::getUniqueName are built from it; the caller holds the
        iterator lock. The module tree's own description names it so; the user presets'
        summary calls it ProcessorHelpers::countProcessorsWithBaseName. */
    static int countModulesWithBaseName (const Processor& root, const Processor* module, const juce::String& baseName);

    /** The id without its trailing number ("Gain12" -> "Gain"). */
    static juce::String getBaseId (const juce::String& id);
};

} // namespace vezu
