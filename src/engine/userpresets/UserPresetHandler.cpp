/*
 * Moves a whole user preset between a file or tree and the running plugin, in both directions. A
 * load, whether it comes from a file, a tree, a step to the next preset or an undo action, goes
 * through loadPresetTree, which records the new current file, lets the listeners rewrite the tree,
 * stores it as pending and hands the restore to the loading thread. A save collects the interface
 * or custom data, the state managers and the macros in one tree and writes it as XML. The
 * handler's lock guards the shared lists, paths and pending tree; listeners and managers are
 * called on copies of their lists, without that lock held.
 */
#include "engine/userpresets/UserPresetHandler.h"
#include "control/ModuleHost.h"
#include "engine/CodeHandler.h"
#include "engine/KillStateHandler.h"
#include "engine/MainController.h"
#include "engine/LockFreeDispatcher.h"
#include "engine/SampleManager.h"
#include "engine/automation/CustomAutomationData.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "control/LockHelpers.h"
#include "engine/files/FrontendHandler.h"
#include "engine/userpresets/UserPresetHelpers.h"
#include "pools/ids/SharedIdentifiers.h"
#include "runtime/text/JSONReader.h"
#include "runtime/updaters/UpdateDispatcher.h"
#include "processors/core/Processor.h"
#include "processors/state/ModuleStateTree.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

namespace
{

const auto& customJsonId = UserPresetIds::CustomJSON;
const auto& midiAutomationId = UserPresetIds::MidiAutomation;
const auto& mpeDataId = UserPresetIds::MPEData;
const auto& modulesId = UserPresetIds::Modules;

// These four states each have their own step when a preset is saved or restored, so the pass for
// AdditionalStates skips them. An id that gains a step of its own has to be added here too, or its
// manager would run twice per preset.
bool isCoreStateId (const juce::Identifier& id)
{
    return id == midiAutomationId || id == mpeDataId || id == customJsonId || id == modulesId;
}

} // namespace

// The custom data model: the listeners hand over and take back the preset's data.
class UserPresetHandler::CustomStateManager final : public UserPresetStateManager
{
public:
    // Registration lasts exactly as long as the object: the constructor enters it in the handler's
    // manager list and the destructor takes it out again. The handler therefore has to outlive it.
    explicit CustomStateManager (UserPresetHandler& h) : handler (h) { handler.addStateManager (this); }
    ~CustomStateManager() override { handler.removeStateManager (this); }

    juce::ValueTree exportAsValueTree() const override
    {
        // The first listener that answers with an object supplies the data and the ones after it
        // are not asked. The order in which listeners registered thus decides whose data is saved
        // when several could answer.
        for (auto& l : handler.getListeners())
        {
            if (auto* listener = l.get())
            {
                const auto data = listener->saveCustomUserPreset ("Unused");

                if (data.isObject())
                    return toTree (data);
            }
        }

        // Without data the tree is still valid but has no properties, so a later restore without a
        // converter finds no JSON text and hands nothing to the listeners.
        return juce::ValueTree (customJsonId);
    }

    void restoreFromValueTree (const juce::ValueTree& v) override
    {
        juce::var data;

        // A converter takes over completely: when one is set, the JSON property is not looked at.
        // Otherwise a missing or empty property leaves data void, which ends the restore below
        // without a console message.
        if (handler.customToVar)
            data = handler.customToVar (v);
        else if (const auto text = v["JSON"].toString(); text.isNotEmpty())
        {
            if (const auto r = JSONReader::parse (text, data); r.failed())
                handler.getModuleHost()->writeToConsole ("The preset's custom data is refused: " + r.message, 1);
        }

        // Data that is neither an object nor an array is dropped. The text "5", for instance, may
        // parse as a number, but the listeners are not called with it.
        if (!data.isObject() && !data.isArray())
            return;

        // Unlike the export, which stops at the first answer, the restore hands the same data to
        // each living listener.
        for (auto& l : handler.getListeners())
            if (auto* listener = l.get())
                listener->loadCustomUserPreset (data);
    }

    juce::Identifier getUserPresetStateId() const override { return customJsonId; }
    // Empty, so a reset leaves the data the listeners hold as it is.
    void resetUserPresetState() override {}

private:
    juce::ValueTree toTree (const juce::var& data) const
    {
        if (handler.customToTree)
            return handler.customToTree (data, customJsonId);

        // The fallback format is a tree with the whole data as one line of JSON in a single
        // property. restoreFromValueTree reads the same property name, so the two have to change
        // together.
        juce::ValueTree v (customJsonId);
        v.setProperty ("JSON", juce::JSON::toString (data, true), nullptr);
        return v;
    }

    UserPresetHandler& handler;
};

// Undo -------------------------------------------------------------------------------------------

UserPresetHandler::UndoableUserPresetLoad::UndoableUserPresetLoad (MainController* mc, const juce::File& oldFile_,
                                                                   const juce::File& newFile_,
                                                                   const juce::ValueTree& newPreset_,
                                                                   const juce::ValueTree& oldPreset_)
    : ControlledObject (mc),
      oldPreset (oldPreset_.isValid() ? oldPreset_ : hostOf (mc)->getUserPresetHandler().createPresetTree()),
      newPreset (newPreset_), oldFile (oldFile_), newFile (newFile_)
{
}

// Runs for the first load and again for a redo. The constructor has already captured the old
// state, from createPresetTree when no old preset was passed, so that happens before the load
// changes anything. The last argument is false because a load with undo would wrap itself in
// another action.
bool UserPresetHandler::UndoableUserPresetLoad::perform()
{
    getModuleHost()->getUserPresetHandler().loadPresetTree (newPreset, oldFile, newFile, false);
    return true;
}

// The two files trade places: the file that was loaded becomes the previous one, and the old file
// becomes current again along with its state.
bool UserPresetHandler::UndoableUserPresetLoad::undo()
{
    getModuleHost()->getUserPresetHandler().loadPresetTree (oldPreset, newFile, oldFile, false);
    return true;
}

// Joins two loads into one step that keeps the start of the first and the end of the second. A
// load from A to B followed by one from B to C becomes A to C: undo restores the state before B
// was loaded, and B's own tree is dropped.
juce::UndoableAction* UserPresetHandler::UndoableUserPresetLoad::createCoalescedAction (juce::UndoableAction* next)
{
    if (auto* other = dynamic_cast<UndoableUserPresetLoad*> (next))
        return new UndoableUserPresetLoad (getMainController(), oldFile, other->newFile, other->newPreset, oldPreset);

    // Null tells the undo manager that the two actions cannot be joined, here because the next one
    // is no preset load.
    return nullptr;
}

namespace
{
/** The script module whose controls a preset holds: in the tree, else the one outside it. */
Processor* findFrontInterfaceOf (ModuleHost& host)
{
    // With a module tree present the answer comes from that tree alone, even when it is null. The
    // interface outside the tree is asked only when there is no tree at all.
    if (auto* chain = host.getMainSynthChain())
        return ModuleStateTree::findFrontInterface (*chain);

    return host.getFrontInterfaceOutsideTree();
}
} // namespace

// Default preset ---------------------------------------------------------------------------------

UserPresetHandler::DefaultPresetManager::DefaultPresetManager (MainController* mc) : ControlledObject (mc) {}

void UserPresetHandler::DefaultPresetManager::init (const juce::ValueTree& preset)
{
    auto* host = getModuleHost();
    auto* fh = host->getFrontendHandler();

    // A project that names no default preset has nothing to set up, and the state of the plugin
    // stays untouched.
    if (fh == nullptr || fh->getDefaultUserPreset().isEmpty())
        return;

    // The copy keeps later changes to the caller's tree out of the defaults. An invalid tree keeps
    // the default taken earlier, so calling init without one loads that default again.
    if (preset.isValid())
        defaultPreset = preset.createCopy();

    if (defaultPreset.isValid())
    {
        auto& h = host->getUserPresetHandler();
        // The default belongs to no file, so the current file becomes an empty one, and the load
        // adds no undo step.
        h.loadPresetTree (defaultPreset, h.getCurrentlyLoadedFile(), {}, false);
    }
}

juce::var UserPresetHandler::DefaultPresetManager::getDefaultValue (const juce::String& controlId) const
{
    // Both lookups give an invalid tree when nothing matches, so a missing default preset, a
    // missing Content child and an unknown control all end in a void value. Only the first Content
    // child is searched.
    const auto control = defaultPreset.getChildWithName ("Content").getChildWithProperty ("id", controlId);
    return control.isValid() ? control["value"] : juce::var();
}

// The interface is kept once found; the search runs again only while the kept reference is null.
// The result may still be null when there is no interface, so callers have to check it.
Processor* UserPresetHandler::DefaultPresetManager::getInterfaceProcessor() const
{
    // The lookup changes nothing; the tree is only reached through the non-const controller.
    if (interfaceProcessor == nullptr)
        interfaceProcessor = findFrontInterfaceOf (*const_cast<ModuleHost*> (getModuleHost()));

    return interfaceProcessor.get();
}

juce::var UserPresetHandler::DefaultPresetManager::getDefaultValue (int controlIndex) const
{
    auto* p = getInterfaceProcessor();

    // The index counts the interface's parameters from 0 up to one less than their number.
    // Anything else, a negative index included, gives a void value.
    if (p == nullptr || !juce::isPositiveAndBelow (controlIndex, p->getNumParameters()))
        return {};

    // The preset stores controls by id and not by position, so the index is first turned into the
    // parameter's identifier.
    const auto id = p->getIdentifierForParameterIndex (controlIndex);
    return id.isValid() ? getDefaultValue (id.toString()) : juce::var();
}

UserPresetHandler::Listener::~Listener() = default;

// The slots as MIDI learn drives them.
struct UserPresetHandler::MidiTarget final : public MidiControllerAutomationHandler::CustomAutomationTarget
{
    explicit MidiTarget (UserPresetHandler& h) : handler (h) {}

    bool isUsingCustomDataModel() const noexcept override { return handler.isUsingCustomDataModel(); }
    int getNumCustomAutomationSlots() const override { return handler.getNumCustomAutomationData(); }

    juce::String getCustomAutomationSlotId (int index) const override
    {
        // An index past the end gives an empty id. The slot is fetched through the handler's lock,
        // unlike in setCustomAutomationValue below.
        auto slot = handler.getCustomAutomationDataAt (index);
        return slot != nullptr ? slot->getId() : juce::String();
    }

    // Takes no handler lock, since it runs inside the render. The lookup gives null for an index
    // outside the list, so a value for a slot that no longer exists is dropped.
    void setCustomAutomationValue (int index, float value) noexcept override
    {
        // The render holds the audio lock, under which alone the list changes.
        if (auto* slot = handler.customAutomationData.getObjectPointer (index))
            slot->setValueAndCallConnections (value, dispatch::sendNotificationSync);
    }

    bool isInternalPresetLoad() const noexcept override { return handler.isInternalPresetLoad(); }

    UserPresetHandler& handler;
};

UserPresetHandler::UserPresetHandler (MainController* mc)
    : ControlledObject (mc),
      customAutomationSources (
          std::make_unique<dispatch::library::CustomAutomationSourceManager> (hostOf (mc)->getRootDispatcher())),
      midiTarget (std::make_unique<MidiTarget> (*this))
{
}

// The handler keeps ownership; the pointer is valid as long as the handler lives.
MidiControllerAutomationHandler::CustomAutomationTarget* UserPresetHandler::getCustomAutomationTarget() noexcept
{
    return midiTarget.get();
}

UserPresetHandler::~UserPresetHandler()
{
    // The order matters. The list lets go of its slots while the source manager still exists, and
    // the custom state manager goes while the lock and the manager list are still there, because
    // its destructor unregisters itself. Clearing the master reference makes the weak references
    // held by queued loads and saves read null.
    customAutomationData.clear();
    customAutomationSources = nullptr;
    customStateManager = nullptr;
    masterReference.clear();
}

// A folder set by hand wins over the project's own. The lock is released before the frontend
// handler is asked, and without either source the result is an empty file, which callers treat as
// "no folder".
juce::File UserPresetHandler::getUserPresetFolder() const
{
    {
        const juce::ScopedLock sl (lock);

        if (folderOverride != juce::File())
            return folderOverride;
    }

    if (auto* fh = getModuleHost()->getFrontendHandler())
        return fh->getPresetRootFolder();

    return {};
}

void UserPresetHandler::setUserPresetFolder (const juce::File& folder)
{
    const juce::ScopedLock sl (lock);
    folderOverride = folder;
}

// The folder itself does not count as inside, and without a preset folder the answer is false for
// each file.
bool UserPresetHandler::isInsidePresetFolder (const juce::File& file) const
{
    const auto folder = getUserPresetFolder();
    return folder != juce::File() && file.isAChildOf (folder);
}

juce::File UserPresetHandler::getCurrentlyLoadedFile() const
{
    const juce::ScopedLock sl (lock);
    return currentFile;
}

void UserPresetHandler::setCurrentlyLoadedFile (const juce::File& f)
{
    const juce::ScopedLock sl (lock);
    currentFile = f;
}

juce::Array<juce::File> UserPresetHandler::getPresetFiles() const
{
    // Searches the sub-folders too. The result is neither sorted nor checked for valid presets,
    // which stepList does for stepping.
    const auto folder = getUserPresetFolder();
    return folder.isDirectory()
               ? folder.findChildFiles (juce::File::findFiles, true, juce::String ("*") + fileExtension)
               : juce::Array<juce::File>();
}

void UserPresetHandler::setTagList (const juce::StringArray& tags)
{
    tagDatabase->setTagNames (tags);
}

juce::StringArray UserPresetHandler::getTagList() const
{
    return tagDatabase->getTagNames();
}

// A manager registered twice is kept once, so it is not saved or restored twice per preset.
// Listeners are treated differently, see addListener.
void UserPresetHandler::addStateManager (UserPresetStateManager* m)
{
    const juce::ScopedLock sl (lock);
    stateManagers.addIfNotAlreadyThere (m);
}

void UserPresetHandler::removeStateManager (UserPresetStateManager* m)
{
    const juce::ScopedLock sl (lock);
    stateManagers.removeAllInstancesOf (m);
}

// Counts the managers still alive: an entry whose manager went without unregistering stays in the
// list as null until getManagers removes it.
int UserPresetHandler::getNumStateManagers() const
{
    const juce::ScopedLock sl (lock);
    int n = 0;

    for (const auto& m : stateManagers)
        n += m != nullptr ? 1 : 0;

    return n;
}

// The listeners form a chain in the order they registered: each gets the tree the one before it
// returned, and the last result is what gets loaded. The file they see is already the new one,
// because loadPresetTree sets it before calling this.
juce::ValueTree UserPresetHandler::preprocessPresetTree (const juce::ValueTree& preset)
{
    auto tree = preset;
    const auto file = getCurrentlyLoadedFile();

    for (auto& l : getListeners())
        if (auto* listener = l.get())
            tree = listener->prePresetLoad (tree, file);

    return tree;
}

// Loading ------------------------------------------------------------------------------------------

// A missing or damaged preset, or a step with no preset to go to, is said on the console: a
// load that did nothing without a word would look to the user like one that worked.
juce::Result UserPresetHandler::reportFailure (const juce::Result& r)
{
    if (r.failed())
        getModuleHost()->writeToConsole (r.getErrorMessage(), 1);

    return r;
}

juce::Result UserPresetHandler::loadUserPreset (const juce::File& presetFile)
{
    juce::ValueTree tree;

    // A file that does not parse changes nothing: the current file stays and no listener is
    // called.
    if (auto r = UserPresetHelpers::parsePresetFile (presetFile, tree); r.failed())
        return reportFailure (r);

    // The ok below says that the file was read and the load was started. The restore itself may
    // still be waiting for the loading thread.
    loadPresetTree (tree, getCurrentlyLoadedFile(), presetFile, true);
    return juce::Result::ok();
}

// Adds no undo step, whatever the undo setting says.
void UserPresetHandler::loadUserPresetFromValueTree (const juce::ValueTree& preset, const juce::File& presetFile)
{
    loadPresetTree (preset, getCurrentlyLoadedFile(), presetFile, false);
}

bool UserPresetHandler::loadPresetTree (const juce::ValueTree& preset, const juce::File& previousFile,
                                        const juce::File& newFile, bool useUndo)
{
    auto* mc = getMainController();

    // With undo, this call only creates the action. Performing it comes back into this method with
    // useUndo false, and that inner call does the work and sets lastLoadRanSynchronously, which is
    // why the flag is cleared first and returned afterwards.
    if (useUndo && useUndoForPresetLoad)
    {
        auto* um = hostOf (mc)->getControlUndoManager();
        // A new transaction keeps this load apart from control changes made before it, so one undo
        // does not take back both.
        um->beginNewTransaction();
        lastLoadRanSynchronously = false;
        um->perform (new UndoableUserPresetLoad (mc, previousFile, newFile, preset));
        return lastLoadRanSynchronously;
    }

    setCurrentlyLoadedFile (newFile);

    // The listeners may change the tree they are given. The copy keeps those changes out of the
    // trees held by undo actions and by the default preset, which are loaded again later.
    auto tree = preprocessPresetTree (preset.createCopy());

    {
        // The loading thread picks the tree up from here. When another load arrives before the job
        // has run, its tree replaces this one and the job restores the newer preset.
        const juce::ScopedLock sl (lock);
        pendingPreset = tree;
    }

    MainController::setChanged (this);

    auto* root = hostOf (mc)->getMainSynthChainModule();
    // The job may run after this call has returned, so it holds a weak reference and does nothing
    // once the handler is gone.
    const juce::WeakReference<UserPresetHandler> safeThis (this);

    auto apply = [safeThis] (Processor*)
    {
        auto* h = safeThis.get();

        if (h == nullptr)
            return SafeFunctionCall::OK;

        // A step that throws ends the load there: what was restored stays and the error is
        // reported; applyPresetOnLoadingThread still ends the preload deferral and the loading mark.
        try
        {
            h->applyPresetOnLoadingThread();
            return SafeFunctionCall::OK;
        }
        catch (const std::exception& e)
        {
            h->getModuleHost()->writeToConsole (juce::String ("Loading the user preset failed: ") + e.what(), 1);
        }
        catch (...)
        {
            h->getModuleHost()->writeToConsole ("Loading the user preset failed", 1);
        }

        return SafeFunctionCall::cancelled;
    };

    // Also while the audio is held by another job: the load then waits for the loading thread
    // instead of running beside it.
    if (root != nullptr)
        lastLoadRanSynchronously = hostOf (mc)->killVoicesAndCall (root, apply, KillStateTypes::SampleLoadingThread);
    else
    {
        // Without a main synth chain there are no voices to end first, so the preset is applied
        // right here on the calling thread.
        apply (nullptr);
        lastLoadRanSynchronously = true;
    }

    return lastLoadRanSynchronously;
}

// True only on the thread that is applying a preset. Other threads get false even while a load is
// running, so code can tell changes made by the load from changes made elsewhere at the same time.
bool UserPresetHandler::isCurrentlyLoadingPreset() const noexcept
{
    return loadingThread.load() == juce::Thread::getCurrentThreadId();
}

double UserPresetHandler::getSecondsSinceLastPresetLoad() const noexcept
{
    // Measured from the start of the last restore, not from its end. With a start at 10000 ms, a
    // call at 12500 ms gives 2.5.
    return (double) (juce::Time::getMillisecondCounter() - timeOfLastPresetLoad.load()) / 1000.0;
}

// Restores the pending preset in a fixed order: module loader, macro connections, modules,
// interface or custom data, MIDI automation, MPE, macro values, then the remaining managers. The
// end object is set up before the first step so that its destructor covers each way out.
void UserPresetHandler::applyPresetOnLoadingThread()
{
    juce::ValueTree preset;
    ModuleLoader loader;

    {
        // Both are copied so that the lock is free again before the loader and the managers run,
        // and so that a load arriving meanwhile cannot swap the tree halfway through this one.
        const juce::ScopedLock sl (lock);
        preset = pendingPreset;
        loader = moduleLoader;
    }

    auto& samples = getModuleHost()->getSampleManager();

    // Ends the load on every way out, a throwing step included: the listeners hear of what was
    // restored, the preload deferral ends and the thread is no longer marked as loading.
    struct LoadEnd
    {
        ~LoadEnd()
        {
            ++handler.loadsApplied;

            // The old sound faded out while the load held the audio: the new one fades in from
            // its own values instead of gliding there from the old ones, once the values the
            // interface script hands on later are in place too.
            auto& ksh = handler.getModuleHost()->getKillStateHandler();

            // The fresh start is the fallback, asked for only when the kill state handler does not
            // take the duck request.
            if (!ksh.requestDuck())
                ksh.requestFreshStart();
            handler.postPresetLoadedNotification();
            samples.refreshPendingPreloads();
            // The mark goes last, so this thread still counts as loading while the notification is
            // posted and the preloads are refreshed. Putting back the previous id, instead of
            // clearing it, keeps an outer load marked when one restore runs inside another.
            handler.loadingThread.store (previousThread);
        }

        UserPresetHandler& handler;
        SampleManager& samples;
        juce::Thread::ThreadID previousThread;
    } end{ *this, samples, loadingThread.exchange (juce::Thread::getCurrentThreadId()) };

    timeOfLastPresetLoad.store (juce::Time::getMillisecondCounter());
    // From here on, sample preloads asked for by the steps below are held back until the
    // destructor above refreshes them together.
    samples.setDeferPreloadRefresh (true);

    // Called before the validity check, so a loader also sees the invalid tree of a load without a
    // preset and has to cope with it.
    if (loader)
        loader (preset);

    // No preset at all (an undo step taken without an interface script): nothing to restore,
    // and no manager is reset for want of its state.
    if (!preset.isValid())
        return;

    auto* chain = getModuleHost()->getMainSynthChain();
    const auto macros = chain != nullptr && chain->isUsingFrontendMacros();

    // With their connections; the values come later in this load (the macros' own description
    // holds over the main controller's "without their connections").
    if (macros)
        chain->loadMacrosFromValueTree (preset, false);

    // The module states and the interface are restored for the interface script; a module tree
    // without one keeps them as they are.
    // A text thrown here (a module refusing its state) ends only this part: the automation, MPE,
    // macro and additional states of the preset still apply.
    if (chain == nullptr || ModuleStateTree::findFrontInterface (*chain) != nullptr)
    {
        // Only a thrown juce::String is caught here. Any other exception leaves this method, ends
        // the load and is reported by the job in loadPresetTree.
        try
        {
            restoreStateManager (preset, modulesId);

            // Mirrors createPresetTree: a project with the custom data model stores its own data
            // in place of the interface's controls, so just one of the two is restored.
            if (isUsingCustomDataModel())
                restoreStateManager (preset, customJsonId);
            else
                restoreInterface (preset);
        }
        catch (const juce::String& error)
        {
            getModuleHost()->writeToConsole ("Restoring the preset's modules failed: " + error, 1);
        }
    }

    restoreStateManager (preset, midiAutomationId);
    restoreStateManager (preset, mpeDataId);

    // Comes after the interface and the automation, while the macro connections were loaded before
    // them.
    if (macros)
        chain->loadMacroValuesFromValueTree (preset);

    // Reaches each manager whose id is not one of the four core ids, whatever that id is.
    restoreStateManager (preset, UserPresetIds::AdditionalStates);
}

void UserPresetHandler::restoreInterface (const juce::ValueTree& preset)
{
    auto* processor = findFrontInterfaceOf (*getModuleHost());

    if (processor == nullptr)
        return;

    // Finds the first child whose Processor property equals the interface's id, whatever its type,
    // hence the type check below. createPresetTree writes that property when it saves, so renaming
    // the interface module makes older presets miss here.
    const auto content = preset.getChildWithProperty (ModuleStateTree::Ids::Processor, processor->getId());

    if (!content.isValid() || !content.hasType ("Content"))
    {
        // The interface stays as it is. Saved by an interface of another id, nothing of it fits:
        // only a development reader of the console hears whose controls it holds.
        if (!getModuleHost()->getConsoleHandler().showsScriptReports())
            return;

        juce::StringArray others;

        // Collects the ids of the interfaces the preset does hold controls for, each named once,
        // for the message below.
        for (const auto& child : preset)
            if (child.hasType ("Content") && child.hasProperty (ModuleStateTree::Ids::Processor))
                others.addIfNotAlreadyThere (child[ModuleStateTree::Ids::Processor].toString());

        getModuleHost()->writeToConsole (
            "The preset holds no controls for the interface \"" + processor->getId() + "\"" +
                (others.isEmpty() ? juce::String() : "; it holds those of: " + others.joinIntoString (", ")),
            1);
        return;
    }

    // The rest of the preset still applies and the listeners still hear of the load.
    try
    {
        // The cast to a reference throws std::bad_cast when the processor is no
        // FrontInterfaceSource. The handlers below report that like any other failure of the
        // restore.
        dynamic_cast<FrontInterfaceSource&> (*processor).restoreInterfaceState (content);
    }
    catch (const std::exception& e)
    {
        getModuleHost()->writeToConsole (juce::String ("Restoring the interface failed: ") + e.what(), 1);
    }
    catch (...)
    {
        getModuleHost()->writeToConsole ("Restoring the interface failed", 1);
    }
}

namespace
{
// The valid presets in a folder (or below it), by full path ignoring case.
juce::Array<juce::File> stepList (MainController* mc, const juce::File& folder, bool recursive)
{
    // A folder that does not exist gives an empty list, not an error.
    auto files = folder.isDirectory() ? folder.findChildFiles (juce::File::findFiles, recursive, "*.preset")
                                      : juce::Array<juce::File>();
    UserPresetHelpers::removeInvalidPresetFiles (mc, files);

    struct ByPathIgnoringCase
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        }
    } order;

    // Paths that differ only in case compare as equal; the stable sort keeps them in the order
    // they were found.
    files.sort (order, true);
    return files;
}
} // namespace

// Lists the presets, finds the current one among them and loads its neighbour, wrapping around at
// both ends. Without an existing current file it loads the first preset of the user folder in
// either direction, and expansions are not searched then.
juce::Result UserPresetHandler::incPreset (bool next, bool stayInFolder)
{
    auto* mc = getMainController();
    const auto current = getCurrentlyLoadedFile();
    auto files = stepList (mc, getUserPresetFolder(), true);

    auto* expansions = getModuleHost()->getExpansionHandler();
    const auto withExpansions = expansions != nullptr && expansions->isEnabled() && expansions->getNumExpansions() > 0;
    const auto expansionRoot = withExpansions ? expansions->getExpansionFolder() : juce::File();
    const auto wasInExpansion = expansionRoot != juce::File() && current.isAChildOf (expansionRoot);
    juce::File target;

    if (current != juce::File() && current.existsAsFile())
    {
        // Staying in the folder replaces the list by the files directly beside the current one.
        // Otherwise the presets of each expansion are added behind those of the user folder. Each
        // part is sorted by itself and the whole is not sorted again, so stepping walks through
        // the user folder first and then through one expansion after another.
        if (stayInFolder)
            files = stepList (mc, current.getParentDirectory(), false);
        else if (withExpansions)
            for (int i = 0; i < expansions->getNumExpansions(); ++i)
                if (auto* e = expansions->getExpansion (i))
                    files.addArray (stepList (mc, e->getSubDirectory (FileHandlerBase::UserPresets), true));

        // Stepping from the only preset there is would only load it again.
        if (files.size() == 1)
            return juce::Result::ok();

        int index = -1;

        for (int i = 0; i < files.size() && index < 0; ++i)
            if (files[i].getFullPathName().equalsIgnoreCase (current.getFullPathName()))
                index = i;

        // Stepping back adds the size less one, which keeps the sum from going negative. With 5
        // files, back from index 0 gives (0 + 4) % 5 = 4, the last, and forward from index 4 gives
        // 5 % 5 = 0, the first.
        if (index < 0) // not listed: forward gives the first, back the last
            target = next ? files.getFirst() : files.getLast();
        else
            target = files[(index + (next ? 1 : files.size() - 1)) % files.size()];
    }
    else
    {
        target = files.getFirst(); // in either direction
    }

    // An empty list ends here too: getFirst and getLast then give an empty file, and the modulo
    // above is not reached because index is still -1.
    if (target == juce::File())
        return reportFailure (juce::Result::fail ("No user presets found"));

    // The stepped-to file is the current one before it loads: a file that does not parse loads
    // nothing but still counts, so the next step goes on past it.
    setCurrentlyLoadedFile (target);

    // Makes the expansion that owns the target current. Leaving the expansions for the user folder
    // clears the current one, while a step between two presets outside the expansion folder does
    // not touch it. This happens before parsing, so it applies to a file that turns out to be
    // damaged as well.
    if (withExpansions)
    {
        Expansion* owner = nullptr;

        if (expansionRoot != juce::File() && target.isAChildOf (expansionRoot))
            for (int i = 0; i < expansions->getNumExpansions() && owner == nullptr; ++i)
                if (auto* e = expansions->getExpansion (i); e != nullptr && target.isAChildOf (e->getRootFolder()))
                    owner = e;

        if (owner != nullptr)
            expansions->setCurrentExpansion (owner, juce::sendNotificationAsync);
        else if (wasInExpansion)
            expansions->setCurrentExpansion (nullptr, juce::sendNotificationAsync);
    }

    juce::ValueTree tree;

    if (auto r = UserPresetHelpers::parsePresetFile (target, tree); r.failed())
        return reportFailure (r);

    // Undone, the step goes back to the file it left.
    loadPresetTree (tree, current, target, true);
    return juce::Result::ok();
}

// Saving -------------------------------------------------------------------------------------------

juce::ValueTree UserPresetHandler::createPresetTree() const
{
    // Exporting reads the modules; nothing is changed.
    auto* mc = const_cast<MainController*> (getMainController());
    auto* chain = hostOf (mc)->getMainSynthChain();
    auto* processor = findFrontInterfaceOf (*hostOf (mc));

    // A preset belongs to an interface: a module tree without one has nothing to save.
    if (chain != nullptr && processor == nullptr)
        return {};

    // Also reached without a module tree and without an interface; the preset then holds no
    // Content child but still gets its version and manager states.
    juce::ValueTree preset ("Preset");

    preset.setProperty ("Version", UserPresetHelpers::getCurrentVersionNumber(), nullptr);
    UserPresetHelpers::addRequiredExpansions (mc, preset);

    // With the custom data model the listeners' data stands in for the controls, and no Content
    // child is written.
    if (isUsingCustomDataModel())
    {
        saveStateManager (preset, customJsonId);
    }
    else if (processor != nullptr)
    {
        auto content = dynamic_cast<FrontInterfaceSource&> (*processor).exportInterfaceState();
        // Ties the controls to this interface. restoreInterface looks for this id and leaves the
        // interface alone when it finds no match.
        content.setProperty (ModuleStateTree::Ids::Processor, processor->getId(), nullptr);
        preset.addChild (content, -1, nullptr);
    }

    // Each call adds the state of the managers that carry exactly this id; an id without a manager
    // adds nothing.
    for (const auto& id : { modulesId, midiAutomationId, mpeDataId })
        saveStateManager (preset, id);

    if (auto* chain = hostOf (mc)->getMainSynthChain(); chain != nullptr && chain->isUsingFrontendMacros())
        chain->saveMacrosToValueTree (preset);

    saveStateManager (preset, UserPresetIds::AdditionalStates);

    return preset;
}

// Turns a name into a file without touching the disk. A name with folders starts at the preset
// folder, while a plain name lands beside the current preset. With Bass/Old current, "New" becomes
// Bass/New, but "Lead/New" becomes Lead/New and not Bass/Lead/New. The target is set only when the
// result is ok.
juce::Result UserPresetHandler::getSaveTarget (const juce::String& presetName, juce::File& target) const
{
    // A path names its sub-folders from the preset folder, as a load's does.
    const auto parts = juce::StringArray::fromTokens (presetName, "/", {});

    if (parts.isEmpty() || presetName.startsWithChar ('/') || presetName.endsWithChar ('/'))
        return juce::Result::fail ("\"" + presetName + "\" is no user preset name");

    for (const auto& part : parts)
        if (!UserPresetHelpers::isPlainPresetName (part))
            return juce::Result::fail ("\"" + presetName + "\" is no user preset name");

    // Read once, so the checks and the parent folder below refer to the same file even if another
    // load changes the current one meanwhile.
    const auto current = getCurrentlyLoadedFile();
    auto folder = getUserPresetFolder();

    // Beside the current file only while that lies in the preset folder: a save never writes
    // outside it, and a current file from elsewhere (a script's file object) would let a plain
    // name write into any folder on the disk.
    if (parts.size() == 1 && current != juce::File() && isInsidePresetFolder (current))
        folder = current.getParentDirectory();

    if (folder == juce::File())
        return juce::Result::fail ("There is no user preset folder");

    target = folder.getChildFile (presetName + fileExtension);
    return juce::Result::ok();
}

juce::Result UserPresetHandler::savePreset (const juce::String& presetName)
{
    // No name: the current file is written again (an error without one).
    if (presetName.isEmpty())
        return saveUserPresetToFile (getCurrentlyLoadedFile(), true);

    juce::File target;

    if (const auto r = getSaveTarget (presetName, target); r.failed())
        return reportFailure (r);

    return saveUserPresetToFile (target, true);
}

void UserPresetHandler::savePresetLater (const juce::String& presetName)
{
    // The start may be posted to the message thread and run later, so it carries a weak reference
    // and a copy of the name.
    const juce::WeakReference<UserPresetHandler> handler (this);
    const auto start = [handler, presetName]
    {
        if (auto* h = handler.get())
            h->pendingSaves.add (new PendingSave (*h, presetName));
    };

    // Pending saves are timers, so they are created on the message thread: at once when already
    // there, otherwise through an asynchronous call.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        start();
    else
        juce::MessageManager::callAsync (start);
}

void UserPresetHandler::PendingSave::timerCallback()
{
    stopTimer();
    // Removing the object from the list deletes it, so the handler and the name are taken into
    // locals first. After the removal, no member may be used.
    auto& handler = owner;
    const auto name = presetName;
    handler.pendingSaves.removeObject (this); // deletes this
    handler.savePreset (name);
}

// Writes the current state to a file. Each way out calls sendSaved, a refused or failed save
// included, so listeners must not take presetSaved as proof that something was written. The file
// they get is the current one, which differs from the target when the save failed or makeCurrent
// was false.
juce::Result UserPresetHandler::saveUserPresetToFile (const juce::File& file, bool makeCurrent)
{
    auto result = juce::Result::ok();
    const auto sendSaved = [this]
    {
        const auto current = getCurrentlyLoadedFile();

        for (auto& l : getListeners())
            if (auto* listener = l.get())
                listener->presetSaved (current);
    };

    if (file == juce::File() || file.isDirectory())
    {
        sendSaved();
        return reportFailure (juce::Result::fail ("No file to save the user preset in"));
    }

    juce::String notes;
    juce::StringArray tags;

    if (file.existsAsFile())
    {
        // Refusing to overwrite is the user's choice and not an error: the result stays ok and
        // nothing is said on the console.
        if (overwriteCheck && !overwriteCheck (file))
        {
            sendSaved();
            return result;
        }

        // Notes and tags live in the preset file and not in the tree built below, so they are read
        // before the file is overwritten and put back into the new XML. Without this, each save
        // over an existing preset would lose them.
        notes = UserPresetHelpers::readNotes (file);
        tags = UserPresetHelpers::readTags (file);
    }

    const auto preset = createPresetTree();
    auto xml = preset.isValid() ? preset.createXml() : nullptr;

    // The folder is created last, once the tree and its XML exist, so a preset that cannot be
    // built leaves no empty folder behind.
    if (!preset.isValid())
        result = juce::Result::fail ("There is no interface script to save a user preset of");
    else if (xml == nullptr)
        result = juce::Result::fail ("Cannot create the user preset " + file.getFullPathName());
    else if (!file.getParentDirectory().createDirectory())
        result = juce::Result::fail ("Cannot create the folder of " + file.getFullPathName());
    else
    {
        if (notes.isNotEmpty())
            xml->setAttribute ("Notes", notes);

        // Several tags share one attribute, separated by semicolons: "Bass" and "Dark" are stored
        // as "Bass;Dark".
        if (!tags.isEmpty())
            xml->setAttribute ("Tags", tags.joinIntoString (";"));

        result = UserPresetHelpers::writePresetXml (*xml, file);
    }

    // Done before sendSaved so that the listeners already get the new file. A failed write keeps
    // the previous current file.
    if (result.wasOk() && makeCurrent)
    {
        setCurrentlyLoadedFile (file);
        sendRebuildMessage();
    }

    sendSaved();
    return reportFailure (result);
}

// The one loop behind saving and restoring. The tree is passed by value, but a juce::ValueTree
// refers to shared data, so what a manager adds to it while saving arrives in the caller's tree.
bool UserPresetHandler::processStateManagers (bool save, juce::ValueTree presetRoot, const juce::Identifier& id) const
{
    const auto additional = id == UserPresetIds::AdditionalStates;

    for (auto& m : getManagers())
    {
        auto* manager = m.get();

        if (manager == nullptr)
            continue;

        const auto own = manager->getUserPresetStateId();

        // The id AdditionalStates stands for a group: it takes each manager outside the core four.
        // Any other id has to match the manager's own, so Modules reaches only managers that
        // report Modules.
        if (additional ? isCoreStateId (own) : own != id)
            continue;

        if (save)
            manager->saveUserPreset (presetRoot);
        else
            manager->restoreUserPreset (presetRoot);
    }

    return true;
}

void UserPresetHandler::saveStateManager (juce::ValueTree& target, const juce::Identifier& id) const
{
    processStateManagers (true, target, id);
}

void UserPresetHandler::restoreStateManager (const juce::ValueTree& source, const juce::Identifier& id)
{
    processStateManagers (false, source, id);
}

void UserPresetHandler::addListener (Listener* l)
{
    // Twice added, twice told: removeListener takes every entry.
    const juce::ScopedLock sl (lock);
    listeners.add (l);
}

void UserPresetHandler::removeListener (Listener* l)
{
    const juce::ScopedLock sl (lock);
    listeners.removeAllInstancesOf (l);
}

// Returns a copy so that managers can be called without the lock, and can register or unregister
// while a caller goes through them.
juce::Array<juce::WeakReference<UserPresetStateManager>> UserPresetHandler::getManagers() const
{
    const juce::ScopedLock sl (lock);

    // A manager that went without unregistering leaves an empty entry: it goes here.
    for (int i = stateManagers.size(); --i >= 0;)
        if (stateManagers.getReference (i) == nullptr)
            stateManagers.remove (i);

    return stateManagers;
}

juce::Array<juce::WeakReference<UserPresetHandler::Listener>> UserPresetHandler::getListeners() const
{
    const juce::ScopedLock sl (lock);
    // Also a copy, for the same reason. Entries of deleted listeners are not removed here and read
    // as null, so callers test each one.
    return listeners;
}

// Tells the listeners in a dispatched job instead of inside the restore. The job reads the current
// file when it runs, so if another load has begun by then, the listeners get that newer file.
void UserPresetHandler::postPresetLoadedNotification()
{
    getModuleHost()->dispatchJob (this,
                                  [] (Dispatchable* d)
                                  {
                                      auto* h = static_cast<UserPresetHandler*> (d);
                                      const auto f = h->getCurrentlyLoadedFile();

                                      for (auto& l : h->getListeners())
                                          if (auto* listener = l.get())
                                              listener->presetChanged (f);

                                      // Sent after the listeners have been told, so whoever
                                      // receives this message comes after their reaction to the
                                      // new preset.
                                      h->getModuleHost()->getLockFreeDispatcher().sendPresetLoadMessage();
                                      return Status::OK;
                                  });
}

// Announces that the list of presets may have changed, as after a save that made its file current.
void UserPresetHandler::sendRebuildMessage()
{
    getModuleHost()->dispatchJob (this,
                                  [] (Dispatchable* d)
                                  {
                                      for (auto& l : static_cast<UserPresetHandler*> (d)->getListeners())
                                          if (auto* listener = l.get())
                                              listener->presetListUpdated();

                                      return Status::OK;
                                  });
}

void UserPresetHandler::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    for (auto& l : getListeners())
        if (auto* listener = l.get())
            listener->parameterGestureChanged (true, index);
}

void UserPresetHandler::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    for (auto& l : getListeners())
        if (auto* listener = l.get())
            listener->parameterGestureChanged (false, index);
}

// Custom automation slots ---------------------------------------------------------------------------

bool UserPresetHandler::setCustomAutomationData (juce::ReferenceCountedArray<CustomAutomationData>& newList)
{
    // Slots exist only with the custom data model. Otherwise the caller's list is emptied, which
    // lets go of the slots it made, and the installed slots stay.
    if (!isUsingCustomDataModel())
    {
        newList.clear();
        return false;
    }

    // Takes over the previous slots so that their last references can go after both locks are
    // released. Destroying them under the audio lock would hold up the render.
    juce::ReferenceCountedArray<CustomAutomationData> old;

    {
        // The list has two kinds of readers: the render reads it under the audio lock alone, the
        // getters below under the handler's lock alone. Replacing it therefore needs both.
        LockHelper audioLock (getMainController(), LockHelpers::Type::AudioLock);
        const juce::ScopedLock sl (lock);
        old = customAutomationData;
        customAutomationData = newList;
    }

    old.clear();

    // Called with both locks released and the new list in place, so the callback can use the slot
    // getters. The deferred connections follow after it.
    if (customAutomationChanged)
        customAutomationChanged();

    customAutomationDeferredConnect.sendMessage (juce::sendNotificationSync, true);
    return true;
}

// An index outside the list gives null.
UserPresetHandler::CustomAutomationPtr UserPresetHandler::getCustomAutomationDataAt (int index) const
{
    const juce::ScopedLock sl (lock);
    return customAutomationData[index];
}

// Searches in list order, so of two slots with the same id the first is found. An unknown id gives
// null.
UserPresetHandler::CustomAutomationPtr UserPresetHandler::getCustomAutomationData (const juce::String& id) const
{
    const juce::ScopedLock sl (lock);

    for (auto* d : customAutomationData)
        if (d->getId() == id)
            return d;

    return nullptr;
}

// Returns -1 for an unknown id. An index stays meaningful only until setCustomAutomationData
// installs another list.
int UserPresetHandler::getCustomAutomationIndex (const juce::String& id) const
{
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < customAutomationData.size(); ++i)
        if (customAutomationData.getUnchecked (i)->getId() == id)
            return i;

    return -1;
}

int UserPresetHandler::getNumCustomAutomationData() const
{
    const juce::ScopedLock sl (lock);
    return customAutomationData.size();
}

juce::StringArray UserPresetHandler::getCustomAutomationIds() const
{
    const juce::ScopedLock sl (lock);
    juce::StringArray ids;

    for (auto* d : customAutomationData)
        ids.add (d->getId());

    return ids;
}

void UserPresetHandler::setPluginParameterGroupNames (const juce::StringArray& names)
{
    const juce::ScopedLock sl (lock);
    parameterGroupNames = names;
}

juce::StringArray UserPresetHandler::getPluginParameterGroupNames() const
{
    const juce::ScopedLock sl (lock);
    return parameterGroupNames;
}

// Default preset and custom data model -----------------------------------------------------------

void UserPresetHandler::initDefaultPresetManager (const juce::ValueTree& defaultPresetTree)
{
    // Created on the first call and kept; later calls just run init again with the new tree.
    if (defaultPresetManager == nullptr)
        defaultPresetManager = std::make_unique<DefaultPresetManager> (getMainController());

    defaultPresetManager->init (defaultPresetTree);
}

juce::var UserPresetHandler::getDefaultValue (const juce::String& controlId) const
{
    return defaultPresetManager != nullptr ? defaultPresetManager->getDefaultValue (controlId) : juce::var();
}

// The return value says whether a default preset exists, not whether it holds this control.
// Without one, value is left untouched and the result is false; with one, a control it does not
// mention gets 0 and the result is still true.
bool UserPresetHandler::getDefaultValueFromPreset (int componentIndex, float& value) const
{
    if (defaultPresetManager == nullptr || !defaultPresetManager->getDefaultPreset().isValid())
        return false;

    const auto v = defaultPresetManager->getDefaultValue (componentIndex);
    const auto number = v.isVoid() || v.isUndefined() ? 0.0 : (double) v;
    // A stored value that is not a number or is infinite becomes 0, so neither reaches the caller.
    value = std::isfinite (number) ? (float) number : 0.0f;
    return true;
}

bool UserPresetHandler::isControlDataTree (const juce::ValueTree& v)
{
    static const juce::Identifier controlData ("ControlData");
    return v.hasType (controlData);
}

void UserPresetHandler::setUseCustomDataModel (bool shouldUsePersistentObject)
{
    // Created on the first call, even when the argument is false, and registered from then on
    // until the handler is destroyed. Later calls change the flag alone.
    if (customStateManager == nullptr)
        customStateManager = std::make_unique<CustomStateManager> (*this);

    usePersistentObject = shouldUsePersistentObject;
}

// The two converters belong together: what toTree writes, toVar has to read. With an empty
// function the matching direction falls back to the JSON property.
void UserPresetHandler::setCustomDataConverters (VarToTree toTree, TreeToVar toVar)
{
    const juce::ScopedLock sl (lock);
    customToTree = std::move (toTree);
    customToVar = std::move (toVar);
}

} // namespace vezu
