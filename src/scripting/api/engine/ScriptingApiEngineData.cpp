// The Engine's undo, JSON and compression, regular-expression, project and system methods.

#include "scripting/api/engine/ScriptingApiEngineMethods.h"
#include "runtime/text/ObjectWithJSONConverter.h"
#include "scripting/api/files/ScriptExpansion.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/api/data/ScriptRingBuffer.h"
#include "scripting/api/engine/ScriptUndoableAction.h"
#include "scripting/api/core/ValueTreeConverters.h"

#include "control/ModuleHost.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "pools/compression/ZCompressor.h"
#include "processors/core/Processor.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/data/ProcessorWithExternalData.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/ProjectInfo.h"
#include "runtime/text/JSONReader.h"
#include "runtime/text/RegexHelpers.h"
#include "runtime/text/TextReaders.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <zstd.h>

namespace vezu::ScriptingApi
{

// Undo ------------------------------------------------------------------------------------------------------

namespace
{
// Carries out script calls that undo and redo steps, write and read JSON, search text with
// patterns, describe the project and the computer, and hand out references to a module's data.
// Each EngineMethods function gets the Engine as a plain ApiClass pointer, takes the engine, host
// or script processor from it where needed, and answers with a juce::var. The Engine functions for
// compressed JSON work without an object, so their callers do the reporting. The undo history
// lives in the host's manager, and an undo or redo step is the one piece of work that may finish
// after its call has returned.
void stepUndoHistory (ModuleHost* m, Processor* processor, bool redo)
{
    // The description is read before the step is taken: it decides where the step runs, and
    // afterwards it would name the next transaction.
    auto* um = m->getControlUndoManager();
    const auto description = redo ? um->getRedoDescription() : um->getUndoDescription();

    // A script's own transaction is undone where the script runs; anything else (control
    // changes, preset loads) on the message thread, as the interface does it.
    if (description == ScriptUndoableAction::transactionName)
    {
        redo ? um->redo() : um->undo();
        return;
    }

    // The step belongs to the script that asked for it: it is dropped when that module went.
    juce::WeakReference<ModuleHost> safe (m);
    // A null processor gives an empty reference from the start, so a step that is not a script's
    // own is then dropped, just as for a deleted module.
    juce::WeakReference<Processor> asker (processor);

    // The lambda carries two weak references and a bool, because both the host and the asking
    // module can be deleted before the message thread gets to it.
    juce::MessageManager::callAsync (
        [safe, asker, redo]
        {
            auto* controller = safe.get();

            if (controller != nullptr && asker.get() != nullptr)
            {
                // The manager is fetched again from the host just found alive; the pointer used
                // for the description is not carried across the wait.
                auto* manager = controller->getControlUndoManager();
                redo ? manager->redo() : manager->undo();
            }
        });
}
// Finds the module whose script made the call, for stepUndoHistory to watch. The dynamic_cast goes
// from the script module's type to Processor and gives null if the module is not one.
Processor* undoAskerOf (ApiClass* o)
{
    auto* p = static_cast<Engine*> (o)->getScriptProcessor();
    return p != nullptr ? dynamic_cast<Processor*> (p->getScriptModule()) : nullptr;
}
} // namespace

juce::var EngineMethods::undo (ApiClass* o)
{
    if (auto* m = host (o))
        stepUndoHistory (m, undoAskerOf (o), false);

    return juce::var::undefined();
}

juce::var EngineMethods::redo (ApiClass* o)
{
    if (auto* m = host (o))
        stepUndoHistory (m, undoAskerOf (o), true);

    return juce::var::undefined();
}

juce::var EngineMethods::clearUndoHistory (ApiClass* o)
{
    auto* m = host (o);

    if (m == nullptr)
        return juce::var::undefined();

    // Cleared from inside an undo, the manager would go on with a transaction it has deleted.
    if (m->getControlUndoManager()->isPerformingUndoRedo())
        self (o).reportScriptError ("You can't clear the undo history while performing an undoable operation");
    else
        m->getControlUndoManager()->clearUndoHistory();

    return juce::var::undefined();
}

// Wraps the function and its this object in an action and lets the undo manager perform it at
// once. The result is the manager's own: true if the action was carried out, false if it was not
// or if there is no host or script processor.
juce::var EngineMethods::performUndoAction (ApiClass* o, const juce::var& thisObject, const juce::var& function)
{
    auto* m = host (o);
    auto* p = self (o).getScriptProcessor();

    if (m == nullptr || p == nullptr)
        return false;

    // The manager takes ownership of the new action. The transaction name is the mark by which
    // stepUndoHistory later recognises the step as a script's own and runs it in place.
    return m->getControlUndoManager()->perform (new ScriptUndoableAction (p, thisObject, function),
                                                ScriptUndoableAction::transactionName);
}

// JSON and compression ---------------------------------------------------------------------------------------

namespace
{
// A relative name stays inside the user preset folder, as a preset name does: one that climbs
// out is reported and gives no file.
juce::File resolveJsonFile (ApiClass* o, const juce::var& fileName, bool& reported)
{
    // An empty file alone is ambiguous: it also stands for an empty name or a missing host, which
    // pass silently. The flag is true only when an error has already been reported, so callers can
    // tell the cases apart.
    reported = false;

    const auto path = ScriptingObjects::ScriptFile::getPathFromVar (fileName);

    if (path.isEmpty())
        return {};

    // This has to come before the folder check: getChildFile returns an absolute path unchanged,
    // so one that points elsewhere would be refused as leading outside.
    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    auto* m = EngineMethods::host (o);

    if (m == nullptr)
        return {};

    // getChildFile resolves parent steps, so "../a.json" gives a file next to the preset folder.
    // The check therefore looks at the resulting file and not at the text of the name;
    // "sub/../a.json" still ends inside and is accepted.
    auto& handler = m->getUserPresetHandler();
    const auto file = handler.getUserPresetFolder().getChildFile (path);

    if (!handler.isInsidePresetFolder (file))
    {
        EngineMethods::self (o).reportFailure ("The file name \"" + path +
                                               "\" leads outside the user preset folder: nothing was done");
        reported = true;
        return {};
    }

    return file;
}
} // namespace

// Writes the value as JSON text, compresses it without a dictionary and encodes the bytes. A
// failed compression gives an empty string and no report.
juce::String Engine::compressJSONText (const juce::var& value)
{
    juce::MemoryBlock packed;

    if (zstd::ZCompressor<zstd::NoDictionaryProvider<void>>()
            .compress (ObjectWithJSONConverter::toJSONString (value, true, 15), packed)
            .failed())
        return {};

    // JUCE's own encoding puts the byte count and a dot before the characters, so a 40 byte block
    // starts with "40.". A general Base64 decoder does not read this form.
    return packed.toBase64Encoding();
}

// Reverses compressJSONText: decode, check the size, expand, parse. A frame that states no size,
// or data that is no frame, makes zstd return one of its two highest unsigned values, so the size
// check turns these away as well. Each failure gives an empty var, and refusal is written only
// when the parser passed a limit.
juce::var Engine::uncompressJSONText (const juce::String& base64, juce::String* refusal)
{
    juce::MemoryBlock packed;

    if (!readBase64Block (base64.trim(), packed, ValueTreeConverters::maxUnpackedBytes))
        return {};

    // The frame's claimed size is checked before anything grows to it.
    if (ZSTD_getFrameContentSize (packed.getData(), packed.getSize()) > ValueTreeConverters::maxUnpackedBytes)
        return {};

    juce::String text;

    if (zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().expand (packed, text).failed())
        return {};

    juce::var value;
    const auto parsed = JSONReader::parse (text, value);

    if (parsed.passedALimit() && refusal != nullptr)
        *refusal = parsed.message;

    // The parse result decides, not the content of value: after a failed parse the caller gets an
    // empty var.
    return parsed.wasOk() ? value : juce::var();
}

// Takes objects and arrays only; a plain number or string is a script error. The script gets
// undefined whether or not a file was written.
juce::var EngineMethods::dumpAsJSON (ApiClass* o, const juce::var& object, const juce::var& fileName)
{
    if (!object.isObject() && !object.isArray())
    {
        self (o).reportScriptError ("Only objects can be exported as JSON");
        return juce::var::undefined();
    }

    // Resolved before any text is made, so a refused name costs no conversion and leaves the disk
    // untouched.
    bool reported = false;
    const auto file = resolveJsonFile (o, fileName, reported);

    if (reported)
        return juce::var::undefined();

    // Through a temporary sibling: a failed write leaves the old file as it was, quietly.
    if (file != juce::File() && !file.isDirectory() && file.getParentDirectory().createDirectory().wasOk())
        file.replaceWithText (ObjectWithJSONConverter::toJSONString (object, false, 8), false, false, "\n");

    return juce::var::undefined();
}

// A missing file, a directory and an empty name all give an empty var without a message, so a
// script can use the call to test for a file that may not exist yet.
juce::var EngineMethods::loadFromJSON (ApiClass* o, const juce::var& fileName)
{
    bool reported = false;
    const auto file = resolveJsonFile (o, fileName, reported);

    if (file == juce::File() || !file.existsAsFile())
        return {};

    juce::var value;
    const auto parsed = JSONReader::parseFile (file, value);

    // The limit refuses text that is valid JSON (it would overflow the stack): unlike a syntax
    // error, the author has no way to see why the value is empty.
    if (parsed.passedALimit())
        self (o).reportFailure ("Engine.loadFromJSON: " + file.getFullPathName() + ": " + parsed.message);

    return parsed.wasOk() ? value : juce::var();
}

juce::var EngineMethods::compressJSON (ApiClass*, const juce::var& object)
{
    return Engine::compressJSONText (object);
}

juce::var EngineMethods::uncompressJSON (ApiClass* o, const juce::var& base64)
{
    // The static function has no engine to report through, so it hands the message back in this
    // string; it stays empty on success and on ordinary failures.
    juce::String refusal;
    auto value = Engine::uncompressJSONText (base64.toString(), &refusal);

    // As for loadFromJSON: only the limit's refusal of valid JSON is reported.
    if (refusal.isNotEmpty())
        self (o).reportFailure ("Engine.uncompressJSON: " + refusal);

    return value;
}

// Turns a stored tree into XML text for reading. Data that gives no valid tree yields an empty
// string and not undefined, so the result can be used as text in each case.
juce::var EngineMethods::decodeBase64ValueTree (ApiClass*, const juce::var& base64)
{
    const auto tree = ValueTreeConverters::convertStoredBase64ToValueTree (base64.toString());

    if (!tree.isValid())
        return juce::String();

    if (auto xml = tree.createXml())
        return xml->toString();

    return juce::String();
}

// Regular expressions ---------------------------------------------------------------------------------------

namespace
{
constexpr int maxRegexMatches = 99999;

// The search stops once the script running it has passed its time limit.
RegexHelpers::StopQuery scriptTimeLimitOf (ApiClass* o)
{
    // The query keeps a plain pointer to the processor, so it must not outlive the call it is made
    // for. Without a processor it answers false each time and the search is bound only by its own
    // limits.
    auto* p = EngineMethods::self (o).getScriptProcessor();
    return [p] { return p != nullptr && p->hasScriptTimedOut(); };
}

// Runs after each search, before its result is used. A stopped search leaves through the
// exception, so the caller's return is not reached; an exceeded limit is reported and the caller
// goes on with what the search gave.
void reportRegexLimit (ApiClass* o, const char* method, RegexHelpers::Failure failure)
{
    // As the interpreter ends a script past its time limit.
    if (failure == RegexHelpers::Failure::stopped)
        throw juce::String ("Execution timeout");

    if (failure == RegexHelpers::Failure::limitExceeded)
        EngineMethods::self (o).reportFailure (juce::String (method) +
                                               ": the pattern needs too much work on this text");
}
} // namespace

juce::var EngineMethods::matchesRegex (ApiClass* o, const juce::var& text, const juce::var& regex)
{
    auto failure = RegexHelpers::Failure::none;
    const auto found = RegexHelpers::search (regex.toString(), text.toString(), &failure, scriptTimeLimitOf (o));
    reportRegexLimit (o, "matchesRegex", failure);
    return found;
}

// Gives one array entry per match, up to maxRegexMatches. The script passes the text first, the
// helper wants the pattern first, so the two are swapped here.
juce::var EngineMethods::getRegexMatches (ApiClass* o, const juce::var& stringToMatch, const juce::var& regex)
{
    auto failure = RegexHelpers::Failure::none;
    const auto matches = RegexHelpers::getAllMatchesWithGroups (regex.toString(), stringToMatch.toString(),
                                                                maxRegexMatches, &failure, scriptTimeLimitOf (o));
    reportRegexLimit (o, "getRegexMatches", failure);

    // No match is told as undefined, not as an empty array: a script has to test the result before
    // asking for its length.
    if (matches.isEmpty())
        return juce::var::undefined();

    juce::Array<juce::var> list;
    list.ensureStorageAllocated (matches.size());

    for (const auto& m : matches)
        list.add (m);

    return list;
}

// Project, system and module information ----------------------------------------------------------------------

juce::String Engine::getBuildDateFromCompilerDate (const juce::String& compilerDate)
{
    // The compiler pads a day below ten with a second space: "Jan  5 2000" splits into "Jan", an
    // empty part, "5" and "2000". Without removing the empty part the count would be four and the
    // text would be returned unchanged.
    auto parts = juce::StringArray::fromTokens (compilerDate, " ", "");
    parts.removeEmptyStrings();

    // getIntValue gives 0 for text that does not start with a number, so three words in some other
    // form are passed through as they came. The example above becomes "5 Jan 2000".
    if (parts.size() != 3 || parts[1].getIntValue() <= 0)
        return compilerDate;

    return juce::String (parts[1].getIntValue()) + " " + parts[0] + " " + parts[2];
}

namespace
{
juce::var newObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The object is reference counted: the var made at the end takes hold of it, and it is deleted
    // with the last var that refers to it.
    auto* object = new juce::DynamicObject();

    for (const auto& [name, value] : properties)
        object->setProperty (name, value);

    return juce::var (object);
}
} // namespace

juce::var EngineMethods::getProjectInfo (ApiClass*)
{
    // The build date is that of the last compilation of this source file. A build that recompiles
    // only other files keeps the older date.
    return newObject ({ { "Company", project::makerName },
                        { "CompanyURL", project::makerWebsite },
                        { "CompanyCopyright", project::legalNotice },
                        { "ProjectName", project::productName },
                        { "ProjectVersion", project::productVersion },
                        { "VEZUBuild", project::getFrameworkVersion() },
                        { "BuildDate", Engine::getBuildDateFromCompilerDate (__DATE__) } });
}

juce::var EngineMethods::getSystemStats (ApiClass*)
{
    using S = juce::SystemStats;
    // Both can come back empty, so they are read once here and replaced by "en" and "US" below;
    // scripts get a usable text in either case.
    const auto language = S::getUserLanguage();
    const auto region = S::getUserRegion();

    // The desktop's scheme is asked on the message thread only; elsewhere it is not known.
    const auto darkMode =
        juce::MessageManager::existsAndIsCurrentThread() && juce::Desktop::getInstance().isDarkModeActive();

    return newObject ({ { "OperatingSystemName", S::getOperatingSystemName() },
                        { "OperatingSystem64Bit", true },
                        { "LogonName", S::getLogonName().substring (0, 255) },
                        { "FullUserName", S::getLogonName().substring (0, 255) },
                        { "ComputerName", S::getComputerName().substring (0, 127) },
                        { "UserLanguage", language.isNotEmpty() ? language : juce::String ("en") },
                        { "UserRegion", region.isNotEmpty() ? region : juce::String ("US") },
                        { "DisplayLanguage", S::getDisplayLanguage() },
                        { "NumCpus", S::getNumCpus() },
                        { "NumPhysicalCpus", S::getNumPhysicalCpus() },
                        { "CpuSpeedInMegahertz", S::getCpuSpeedInMegahertz() },
                        { "CpuVendor", S::getCpuVendor() },
                        { "CpuModel", S::getCpuModel().trim() },
                        { "MemorySizeInMegabytes", S::getMemorySizeInMegabytes() },
                        { "isDarkMode", darkMode } });
}

juce::var EngineMethods::isControllerUsedByAutomation (ApiClass* o, const juce::var& controller)
{
    auto* m = host (o);

    if (m == nullptr || m->getMidiAutomationHandler() == nullptr)
        return -1;

    // [channel, number]: the channel does not narrow the search. The operation's own step-by-step
    // description walks the any-channel assignments only; the call table's line that matches the
    // channel is a summary of it, so the walk holds.
    const auto number = controller.isArray() ? (int) controller[1] : (int) controller;
    auto* handler = m->getMidiAutomationHandler();

    // The running index walks the any-channel assignments by controller number, then list order.
    for (int i = 0; i < handler->getNumActiveConnections(); ++i)
        if (handler->getDataFromIndex (i).key.controller == number)
            return i;

    return -1;
}

// Searches the module tree for the ID, checks type and index, then wraps the data slot in a new
// script object. An unknown module or type is a script error, while an index out of range quietly
// gives an empty var.
juce::var EngineMethods::getComplexDataReference (ApiClass* o, const juce::var& dataType, const juce::var& moduleId,
                                                  const juce::var& index)
{
    auto& e = self (o);
    auto* m = host (o);
    Processor* root = m != nullptr ? m->getMainSynthChain() : nullptr;

    // Only asked when there is a host but no main synth chain: the module form of the chain then
    // supplies the root. If both are missing, root stays null and the call ends as module not
    // found.
    if (auto* rootModule = m != nullptr && root == nullptr ? m->getMainSynthChainModule() : nullptr)
        root = rootModule->getProcessor();
    ProcessorWithExternalData* holder = nullptr;

    // A module with the right ID that holds no external data does not end the search; the walk
    // goes on until one with both is found. The entries are references that can be null, hence the
    // test before getId.
    if (root != nullptr)
        for (auto& p : ProcessorHelpers::getListOfAllProcessors (root))
            if (p != nullptr && p->getId() == moduleId.toString())
                if ((holder = dynamic_cast<ProcessorWithExternalData*> (p.get())) != nullptr)
                    break;

    if (holder == nullptr)
    {
        e.reportScriptError ("Can't find module with ID ", moduleId);
        return {};
    }

    // The position in this list is cast to DataType below, so the order must match that enum.
    // "AudioFile" gives 2, and the comparison is case sensitive: "table" gives -1.
    static const juce::StringArray typeNames{ "Table", "SliderPack", "AudioFile", "FilterCoefficients",
                                              "DisplayBuffer" };
    const auto type = typeNames.indexOf (dataType.toString());

    if (type < 0)
        e.reportScriptError ("Illegal data type. Must be Table, SliderPack, AudioFile or DisplayBuffer");

    using DataType = diza::ExternalData::DataType;

    // The type is tested first so that -1 is not cast and passed to the holder. With three slots,
    // the indexes 0 to 2 pass.
    if (type < 0 || !juce::isPositiveAndBelow ((int) index, holder->getNumDataObjects ((DataType) type)))
        return {};

    auto* p = e.getScriptProcessor();

    // FilterCoefficients is in the list to keep the positions right but has no script object here,
    // so it falls to the default and gives an empty var.
    switch ((DataType) type)
    {
    case DataType::Table:
        return juce::var (new ScriptingObjects::ScriptTableData (p, (int) index, holder));
    case DataType::SliderPack:
        return juce::var (new ScriptingObjects::ScriptSliderPackData (p, (int) index, holder));
    case DataType::AudioFile:
        return juce::var (new ScriptingObjects::ScriptAudioFile (p, (int) index, holder));
    case DataType::DisplayBuffer:
        return juce::var (new ScriptingObjects::ScriptRingBuffer (p, (int) index, holder));
    default:
        return {};
    }
}

juce::var EngineMethods::getExpansionList (ApiClass* o)
{
    // A handler object for this one call, as Engine.createExpansionHandler() makes it.
    const juce::var handler (createExpansionHandler (o));
    // The local var keeps the handler alive while its list is built. Should the object be of
    // another type, the script still gets an array, an empty one, that it can loop over.
    auto* h = dynamic_cast<ScriptExpansionHandler*> (handler.getObject());
    return h != nullptr ? h->getExpansionList() : juce::var (juce::Array<juce::var>());
}

} // namespace vezu::ScriptingApi
