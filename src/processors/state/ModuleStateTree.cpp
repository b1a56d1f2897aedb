/*
 * Turns a module and the modules below it into a "Processor" tree and back. Export and restore
 * both recurse through each child's own export or restore call, with exportBase and restoreBase
 * handling one level at a time. For a chain, restoreBase first has restoreChain rebuild the
 * children from their type strings, then hands each child the entry with its id. Problems found
 * while building travel through a thread-local list, so restore() can return them from any depth.
 * Separate helpers carry the interface scripts' state and work out base names for module ids.
 */
#include "processors/state/ModuleStateTree.h"

#include "control/ModuleHost.h"
#include "control/ScopedModuleListLock.h"
#include "processors/chains/Chain.h"
#include "processors/chains/ChainTypeRecords.h"
#include "pools/compression/ValueTreeFileHelpers.h"
#include "processors/core/Processor.h"
#include "processors/modulators/GlobalModulator.h"

namespace vezu
{

const juce::Identifier ModuleStateTree::Ids::Processor ("Processor");
const juce::Identifier ModuleStateTree::Ids::Type ("Type");
const juce::Identifier ModuleStateTree::Ids::ID ("ID");
const juce::Identifier ModuleStateTree::Ids::Bypassed ("Bypassed");
const juce::Identifier ModuleStateTree::Ids::EditorStates ("EditorStates");
const juce::Identifier ModuleStateTree::Ids::ChildProcessors ("ChildProcessors");

namespace
{
// The problems of the restore() running on this thread; null outside one.
thread_local juce::StringArray* currentReport = nullptr;

// Makes its own list the current one for the lifetime of a restore() call and puts the previous
// one back at the end, so restores can nest on one thread. It must live on the stack of the thread
// that restores, as currentReport points into it.
struct ScopedReport
{
    ScopedReport() : previous (currentReport) { currentReport = &problems; }

    ~ScopedReport()
    {
        // A restore inside another one reports to both callers.
        if (previous != nullptr)
            previous->addArray (problems);

        currentReport = previous;
    }

    juce::StringArray problems;
    juce::StringArray* previous;
};

// Adds the text to the running restore's list, if there is one, and writes it to the console, if
// the module has a host. A restoreBase called outside restore() therefore still reaches the
// console.
void reportProblem (Processor& chainModule, const juce::String& text)
{
    if (currentReport != nullptr)
        currentReport->add (text);

    if (auto* mc = chainModule.getModuleHost())
        mc->writeToConsole (text, 1, &chainModule);
}

/** Visits the front interface scripts of the root's first MIDI chain, in order, while visit
    returns true. */
template <typename Visit> void forEachFrontInterface (Processor& rootChain, Visit visit)
{
    static const auto midiChainType = ChainTypeRecords::midiProcessorChain.getType();

    for (int i = 0; i < rootChain.getNumChildProcessors(); ++i)
    {
        auto* midiChain = rootChain.getChildProcessor (i);

        // Children of another type are passed over, so the MIDI chain need not sit at a fixed
        // index.
        if (midiChain == nullptr || midiChain->getType() != midiChainType)
            continue;

        for (int c = 0; c < midiChain->getNumChildProcessors(); ++c)
        {
            auto* p = midiChain->getChildProcessor (c);
            // The cast gives null for a null child too, so the test below needs no separate check
            // of p.
            auto* script = dynamic_cast<FrontInterfaceSource*> (p);

            if (script != nullptr && script->isFrontInterface() && !visit (*p, *script))
                return;
        }

        // Ends after the first MIDI chain even when it held no front interface; later chains of
        // that type are not searched.
        return;
    }
}
} // namespace

// The report has to exist before the module is restored, as restoreChain adds to it from any level
// below. The result's text is built before the report goes out of scope, so an enclosing restore
// gets the same problems afterwards.
juce::Result ModuleStateTree::restore (Processor& p, const juce::ValueTree& v)
{
    ScopedReport report;
    p.restoreFromValueTree (v);

    // A global modulator restored before its container connects now that the whole tree is there.
    GlobalModulator::connectPendingModulators (p);

    if (report.problems.isEmpty())
        return juce::Result::ok();

    return juce::Result::fail (report.problems.joinIntoString ("\n"));
}

juce::ValueTree ModuleStateTree::exportBase (const Processor& p)
{
    juce::ValueTree v (Ids::Processor);

    // The order of these calls is the order of the attributes in the XML, so changing it changes
    // the exported bytes.
    v.setProperty (Ids::Type, p.getType().toString(), nullptr);
    v.setProperty (Ids::ID, p.getId(), nullptr);
    v.setProperty (Ids::Bypassed, p.isBypassed(), nullptr);

    // Written through XML attributes, so every editor state is stored as text.
    juce::XmlElement editorStates (Ids::EditorStates.toString());
    p.getEditorStateValues().copyToXmlAttributes (editorStates);
    v.addChild (juce::ValueTree::fromXml (editorStates), -1, nullptr);

    // Added even when the module has no children, so the layout stays the same for each module.
    juce::ValueTree children (Ids::ChildProcessors);

    for (int i = 0; i < p.getNumChildProcessors(); ++i)
        if (auto* c = p.getChildProcessor (i))
            children.addChild (c->exportAsValueTree(), -1, nullptr);

    v.addChild (children, -1, nullptr);
    return v;
}

// Children are built before any child state is applied, since the loop below can only restore
// modules that exist. Without a "ChildProcessors" child the list is an invalid tree with no
// entries: a chain is then still cleared, but nothing is built.
void ModuleStateTree::restoreBase (Processor& p, const juce::ValueTree& v)
{
    // A tree without "Bypassed" restores the module as not bypassed.
    p.setBypassed ((bool) v.getProperty (Ids::Bypassed, false), juce::dontSendNotification);

    const auto childList = v.getChildWithName (Ids::ChildProcessors);

    // Entries that could not be created are reported by restoreChain; the children that were
    // created still get their states. Stopping silently at the first one, the later modules and
    // every child's saved state would be lost to one type this build does not know (a preset of
    // a newer version, a damaged file), and nobody would learn why.
    if (auto* chain = dynamic_cast<Chain*> (&p))
        restoreChain (*chain, childList);

    // Matches by id and not by position, because a skipped entry shifts the children after it.
    // With entries A, X, C and X unknown, C is child 1 but its state is entry 2. The first entry
    // with the id is taken, and a child without an entry is left as it is.
    for (int i = 0; i < p.getNumChildProcessors(); ++i)
    {
        auto* child = p.getChildProcessor (i);

        if (child == nullptr)
            continue;

        const auto childId = child->getId();

        for (const auto& entry : childList)
        {
            if (entry.getProperty (Ids::ID).toString() == childId)
            {
                child->restoreFromValueTree (entry);
                break;
            }
        }
    }
}

// Works in three steps: clear the handler, bring back the audio-active flag if clearing changed
// it, then build the entries in order. An entry that can't be built is noted and the loop goes on,
// so one unknown type doesn't cost the modules after it.
juce::Result ModuleStateTree::restoreChain (Chain& chain, const juce::ValueTree& childList)
{
    auto* chainModule = chain.getParentProcessor();
    auto* handler = chain.getHandler();

    if (chainModule == nullptr || handler == nullptr)
        return juce::Result::fail ("The chain has no module or no handler");

    // Read before the clear, as it is compared with the state the clear leaves behind.
    const bool wasActive = chainModule->isAudioActive();
    handler->clearAsync (nullptr);

    if (chainModule->isAudioActive() != wasActive)
    {
        auto* mc = chainModule->getModuleHost();
        ScopedModuleListLock listLock (mc, wasActive);

        // Returns before any entry has been built.
        if (listLock.mustStop())
            return juce::Result::fail ("The audio lock was refused: " + chainModule->getId() + " was not restored");

        // Done before the loop, so the new modules are added to a chain that has its earlier
        // active state back.
        chainModule->setAudioActiveRecursive (wasActive);
    }

    auto* factory = chain.getFactoryType();
    juce::StringArray problems;

    for (int i = 0; i < childList.getNumChildren(); ++i)
    {
        const auto entry = childList.getChild (i);

        // Slots taken by fixed internal chains are restored by id, not rebuilt.
        if (i < chainModule->getNumChildProcessors())
            continue;

        const auto id = entry.getProperty (Ids::ID).toString();

        if (!entry.hasType (Ids::Processor))
        {
            problems.add ("Skipped the child entry \"" + entry.getType().toString() + "\" of " + chainModule->getId() +
                          ": it is no module state");
            continue;
        }

        const auto typeText = entry.getProperty (Ids::Type).toString();
        // A juce::Identifier must not be made from an empty string, so a missing type becomes the
        // null identifier.
        const auto type = typeText.isNotEmpty() ? juce::Identifier (typeText) : juce::Identifier();

        Processor* p = nullptr;

        // Without a factory p stays null, and the entry is reported like one of an unknown type.
        if (factory != nullptr)
            p = factory->createProcessor (factory->getProcessorTypeIndex (type), id);

        if (p == nullptr)
        {
            problems.add ("Unknown module type \"" + typeText + "\" for " + id + " in " + chainModule->getId());
            continue;
        }

        handler->add (p, nullptr);
    }

    // The direct caller gets these texts in the Result; the console and an enclosing restore() get
    // them here.
    for (const auto& text : problems)
        reportProblem (*chainModule, text);

    return problems.isEmpty() ? juce::Result::ok() : juce::Result::fail (problems.joinIntoString ("\n"));
}

Processor* ModuleStateTree::findFrontInterface (Processor& rootChain)
{
    Processor* found = nullptr;

    forEachFrontInterface (rootChain,
                           [&found] (Processor& p, FrontInterfaceSource&)
                           {
                               found = &p;
                               // Returning false ends the walk, so the first match is kept.
                               return false;
                           });

    return found;
}

void ModuleStateTree::exportInterfaceData (Processor& rootChain, juce::ValueTree& parent)
{
    static const juce::Identifier interfaceData ("InterfaceData");

    juce::ValueTree data (interfaceData);

    forEachFrontInterface (rootChain,
                           [&data] (Processor& p, FrontInterfaceSource& script)
                           {
                               auto state = script.exportInterfaceState();
                               // The id is the key by which restoreInterfaceData finds this state
                               // again, so scripts may change their order between export and
                               // restore.
                               state.setProperty (Ids::Processor, p.getId(), nullptr);
                               data.addChild (state, -1, nullptr);
                               return true;
                           });

    // Appended even when no script was found, as an empty "InterfaceData".
    parent.addChild (data, -1, nullptr);
}

void ModuleStateTree::restoreInterfaceData (Processor& rootChain, const juce::ValueTree& interfaceData)
{
    forEachFrontInterface (rootChain,
                           [&interfaceData] (Processor& p, FrontInterfaceSource& script)
                           {
                               if (const auto state = interfaceData.getChildWithProperty (Ids::Processor, p.getId());
                                   state.isValid())
                                   script.restoreInterfaceState (state);

                               return true;
                           });
}

juce::String ModuleStateTree::valueTreeToCompressedText (const juce::ValueTree& v)
{
    return ValueTreeFileHelpers::toCompressedBase64 (v);
}

juce::ValueTree ModuleStateTree::compressedTextToValueTree (const juce::String& text)
{
    return ValueTreeFileHelpers::fromBase64Text (text);
}

// "Gain12" gives the number 12, found last at position 4, so "Gain" is left. "Gain0" also gives 0,
// but ends in that digit and is cut to "Gain".
juce::String ModuleStateTree::getBaseId (const juce::String& id)
{
    const auto number = id.getTrailingIntValue();

    // An id that ends in no digit is its own base: cutting at the last "0" it holds elsewhere
    // would make "Mix0er" and "Mix" one name, and a new "Mix0er" would be renamed "Mix1".
    if (number == 0 && !id.endsWithChar ('0'))
        return id;

    const auto numberText = juce::String (number);
    const auto position = id.lastIndexOf (numberText);

    return position >= 0 ? id.substring (0, position) : id;
}

// Counts a module before its children and includes the given module itself. With "Gain1" followed
// by "Gain2", asking for "Gain2" and the base "Gain" gives 2. A null module never matches, so the
// whole tree is counted.
int ModuleStateTree::countModulesWithBaseName (const Processor& root, const Processor* module,
                                               const juce::String& baseName)
{
    int count = 0;
    bool found = false;

    // A std::function, because the lambda has to call itself by name.
    std::function<void (const Processor&)> visit = [&] (const Processor& p)
    {
        if (getBaseId (p.getId()) == baseName)
            ++count;

        if (&p == module)
        {
            found = true;
            return;
        }

        // Testing found here stops the loops at each outer level too, so nothing after the module
        // is counted.
        for (int i = 0; i < p.getNumChildProcessors() && !found; ++i)
            if (auto* c = p.getChildProcessor (i))
                visit (*c);
    };

    visit (root);
    return count;
}

} // namespace vezu
