#include "scripting/api/files/ScriptingApiFileSystem.h"
#include "control/ModuleHost.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/files/FrontendHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "engine/userpresets/UserPresetHandler.h"
#include "pools/files/ProjectHandler.h"
#include "pools/references/PoolEntryReference.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/api/content/ScriptUserInteraction.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <juce_cryptography/juce_cryptography.h>

namespace vezu::ScriptingApi
{

std::atomic<bool> FileSystem::dialogPending{ false };

namespace
{
using ScriptingObjects::ScriptFile;

const char* const locationNames[] = { "AudioFiles", "Expansions", "Samples",   "UserPresets",  "AppData", "UserHome",
                                      "Documents",  "Desktop",    "Downloads", "Applications", "Temp",    "Music" };

// Location constants in the order scripts have always seen them.
const int registrationOrder[] = { FileSystem::Samples,      FileSystem::Expansions, FileSystem::AudioFiles,
                                  FileSystem::UserPresets,  FileSystem::AppData,    FileSystem::UserHome,
                                  FileSystem::Documents,    FileSystem::Desktop,    FileSystem::Downloads,
                                  FileSystem::Applications, FileSystem::Temp,       FileSystem::Music };

/** Runs the callback with one argument as a high-priority job of the scripting thread, in the
    engine that asked only (a recompiled script gets nothing). */
void callBackLater (JavascriptProcessor* p, const juce::var& callback, const juce::var& argument)
{
    if (p == nullptr)
        return;

    juce::WeakReference<VezuJavascriptEngine> safeEngine (p->getScriptEngine());

    auto job = [safeEngine, callback, argument] (JavascriptProcessor* jp)
    {
        auto* engine = jp->getScriptEngine();

        if (engine == nullptr || engine != safeEngine.get())
            return juce::Result::ok();

        juce::var args[1] = { argument };
        auto r = juce::Result::ok();
        engine->callExternalFunction (callback, juce::var::NativeFunctionArgs ({}, args, 1), &r);
        return r;
    };

    hostOf (p->getScriptMainController())
        ->getJavascriptThreadPool()
        .enqueue (JavascriptThreadPool::Task (JavascriptThreadPool::Task::HighPriorityCallback, p, job));
}
} // namespace

struct FileSystemMethods
{
    using V = const juce::var&;

    static FileSystem& self (ApiClass* o) { return *static_cast<FileSystem*> (o); }
    static juce::var file (ApiClass* o, const juce::File& f)
    {
        return new ScriptFile (self (o).getScriptProcessor(), f);
    }

    static juce::var getFolder (ApiClass* o, V location)
    {
        const auto f = self (o).getFolderForLocation ((int) location);
        return f.isDirectory() ? file (o, f) : juce::var();
    }

    static juce::var findFiles (ApiClass* o, V directory, V wildcard, V recursive)
    {
        juce::Array<juce::var> result;

        // The toolkit matches a pattern without case in one folder but with case below it: the
        // names are matched here, the same way at every depth.
        juce::StringArray patterns;
        patterns.addTokens (wildcard.toString(), ";,", "\"'");
        patterns.trim();
        patterns.removeEmptyStrings();

        const auto matches = [&patterns] (const juce::String& name)
        {
            for (const auto& p : patterns)
                if (name.matchesWildcard (p, true))
                    return true;

            return false;
        };

        const EngineTimeoutGuard guard (
            self (o).getScriptProcessor() != nullptr ? self (o).getScriptProcessor()->getScriptEngine() : nullptr);

        if (auto* d = ScriptFile::fromVar (directory); d != nullptr && d->getFile().isDirectory())
            for (const auto& f : d->getFile().findChildFiles (
                     juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, (bool) recursive, "*"))
                if (f.getFileName() != ".DS_Store" && matches (f.getFileName()))
                    result.add (file (o, f));

        return result;
    }

    static juce::var fromAbsolutePath (ApiClass* o, V path)
    {
        // Absolute here means from '/': a drive letter or backslash path names no file on Linux.
        const auto text = path.toString();
        return text.startsWithChar ('/') ? file (o, juce::File (text)) : juce::var();
    }

    static juce::var fromReferenceString (ApiClass* o, V referenceStringOrFullPath, V location)
    {
        int kind = FileHandlerBase::numSubDirectories;

        if (location.isInt() || location.isInt64())
        {
            switch ((int) location)
            {
            case FileSystem::AudioFiles:
                kind = FileHandlerBase::AudioFiles;
                break;
            case FileSystem::Samples:
                kind = FileHandlerBase::Samples;
                break;
            case FileSystem::UserPresets:
                kind = FileHandlerBase::UserPresets;
                break;
            default:
                self (o).reportScriptError ("\"", FileSystem::getLocationName ((int) location),
                                            "\" is not a valid locationType");
            }
        }
        else
        {
            self (o).reportScriptError ("You need to pass in a constant from FileSystem (eg. FileSystem.AudioFiles) "
                                        "as locationType)");
        }

        auto* p = self (o).getScriptProcessor();
        auto* mc = p != nullptr ? p->getScriptMainController() : nullptr;
        const PoolReferenceResolver* resolver = mc != nullptr ? hostOf (mc)->getFrontendHandler() : nullptr;
        const PoolEntryReference ref (resolver, referenceStringOrFullPath.toString(), kind);

        switch (ref.getMode())
        {
        case PoolEntryReference::AbsolutePath:
            return file (o, juce::File (referenceStringOrFullPath.toString()));
        case PoolEntryReference::ProjectPath:
        case PoolEntryReference::ExpansionPath:
            return file (o, ref.getFile());
        default:
            return {};
        }
    }

    static juce::var browse (ApiClass* o, V start, V forSaving, V wildcard, V callback)
    {
        auto& fs = self (o);
        fs.browseInternally (fs.readStartFolder (start, false), (bool) forSaving, false, wildcard.toString(), callback,
                             false);
        return juce::var::undefined();
    }
};

FileSystem::FileSystem (JavascriptProcessor* p) : ScriptingObject (p), ApiClass (numSpecialLocations)
{
    using M = FileSystemMethods;
    using V = const juce::var&;

    for (auto location : registrationOrder)
        addConstant (locationNames[location], location);

    addFunction1 ("getFolder", M::getFolder);
    addFunction3 ("findFiles", M::findFiles);
    addFunction1 ("descriptionOfSizeInBytes", [] (ApiClass*, V bytes)
                  { return juce::var (juce::File::descriptionOfSizeInBytes ((juce::int64) bytes)); });
    addFunction4 ("browse", M::browse);
    addFunction2 ("browseForDirectory",
                  [] (ApiClass* o, V start, V callback)
                  {
                      auto& fs = M::self (o);
                      fs.browseInternally (fs.readStartFolder (start, false), false, true, "", callback, false);
                      return juce::var::undefined();
                  });
    addFunction1 ("fromAbsolutePath", M::fromAbsolutePath);
    addFunction2 ("fromReferenceString", M::fromReferenceString);
    addFunction1 ("getBytesFreeOnVolume", [] (ApiClass* o, V folder)
                  { return juce::var (M::self (o).readStartFolder (folder, false).getBytesFreeOnVolume()); });
    addFunction2 ("encryptWithRSA",
                  [] (ApiClass* o, V dataToEncrypt, V privateKey)
                  {
                      juce::String error;
                      const auto result = encryptWithRSA (dataToEncrypt.toString(), privateKey.toString(), &error);
                      if (error.isNotEmpty())
                          M::self (o).reportScriptError (error);
                      return juce::var (result);
                  });
    addFunction2 ("decryptWithRSA", [] (ApiClass*, V dataToDecrypt, V publicKey)
                  { return juce::var (decryptWithRSA (dataToDecrypt.toString(), publicKey.toString())); });
    addFunction0 ("findFileSystemRoots",
                  [] (ApiClass* o)
                  {
                      juce::Array<juce::File> roots;
                      juce::File::findFileSystemRoots (roots);
                      juce::Array<juce::var> result;

                      for (const auto& r : roots)
                          result.add (M::file (o, r));

                      return juce::var (result);
                  });
    addFunction0 ("loadExampleAssets", [] (ApiClass*) { return juce::var::undefined(); });
    addFunction2 ("browseForMultipleDirectories",
                  [] (ApiClass* o, V start, V callback)
                  {
                      auto& fs = M::self (o);
                      fs.browseInternally (fs.readStartFolder (start, true), false, true, "", callback, true);
                      return juce::var::undefined();
                  });
    addFunction3 ("browseForMultipleFiles",
                  [] (ApiClass* o, V start, V wildcard, V callback)
                  {
                      auto& fs = M::self (o);
                      fs.browseInternally (fs.readStartFolder (start, true), false, false, wildcard.toString(),
                                           callback, true);
                      return juce::var::undefined();
                  });
}

FileSystem::~FileSystem()
{
    masterReference.clear();
}

juce::String FileSystem::getLocationName (int location)
{
    return juce::isPositiveAndBelow (location, (int) numSpecialLocations) ? locationNames[location] : "";
}

juce::File FileSystem::getFolderForLocation (int location) const
{
    return getFolderForLocation (getScriptProcessor(), location);
}

juce::String FileSystem::getPathFromValue (const juce::var& value, MainController* mc)
{
    // Scripts have named the folder by a location number too: it stays a way in.
    if (value.isInt() || value.isInt64())
        return folderForLocationOf (mc, (int) value).getFullPathName();

    if (auto* f = ScriptFile::fromVar (value))
        return f->getFile().getFullPathName();

    if (value.isString() && juce::File::isAbsolutePath (value.toString()))
        return juce::File (value.toString()).getFullPathName();

    return {};
}

juce::File FileSystem::getFileFromArgument (JavascriptProcessor* p, const juce::var& value)
{
    const auto path = getPathFromValue (value, p != nullptr ? p->getScriptMainController() : nullptr);
    return path.isEmpty() ? juce::File() : juce::File (path);
}

juce::File FileSystem::getFolderForLocation (JavascriptProcessor* p, int location)
{
    return folderForLocationOf (p != nullptr ? p->getScriptMainController() : nullptr, location);
}

juce::File FileSystem::folderForLocationOf (MainController* mc, int location)
{
    using SL = juce::File::SpecialLocationType;

    switch (location)
    {
    case Samples:
        return mc != nullptr && hostOf (mc)->getFrontendHandler() != nullptr
                   ? hostOf (mc)->getFrontendHandler()->getSampleLocation()
                   : juce::File();
    case Expansions:
        return mc != nullptr && hostOf (mc)->getFrontendHandler() != nullptr
                   ? hostOf (mc)->getFrontendHandler()->getExpansionFolder()
                   : juce::File();
    case AudioFiles:
        return mc != nullptr && hostOf (mc)->getFrontendHandler() != nullptr
                   ? hostOf (mc)->getFrontendHandler()->getAudioFilesFolder()
                   : juce::File();
    case UserPresets:
        return mc != nullptr ? hostOf (mc)->getUserPresetHandler().getUserPresetFolder() : juce::File();
    case AppData:
        return ProjectHandler::getAppDataDirectory();
    case UserHome:
        return juce::File::getSpecialLocation (SL::userHomeDirectory);
    case Documents:
        return juce::File::getSpecialLocation (SL::userDocumentsDirectory);
    case Desktop:
        return juce::File::getSpecialLocation (SL::userDesktopDirectory);
    case Downloads:
        return juce::File::getSpecialLocation (SL::userHomeDirectory).getChildFile ("Downloads");
    case Applications:
        return juce::File::getSpecialLocation (SL::globalApplicationsDirectory);
    case Temp:
        return juce::File::getSpecialLocation (SL::tempDirectory);
    case Music:
        return juce::File::getSpecialLocation (SL::userMusicDirectory);
    default:
        return {};
    }
}

juce::File FileSystem::readStartFolder (const juce::var& v, bool extended) const
{
    if (v.isInt() || v.isInt64())
        return getFolderForLocation ((int) v);

    if (auto* f = ScriptFile::fromVar (v))
        return f->getFile();

    if (extended && !v.isUndefined() && !v.isVoid())
        if (const auto text = v.toString(); text.startsWithChar ('/'))
            return juce::File (text);

    return {};
}

namespace
{
// The framework's key asserts on a text that is no "hex,hex" pair: outside input, refused here.
juce::RSAKey parseKey (const juce::String& text)
{
    return text.containsChar (',') ? juce::RSAKey (text) : juce::RSAKey();
}
} // namespace

juce::String FileSystem::encryptWithRSA (const juce::String& dataToEncrypt, const juce::String& privateKey,
                                         juce::String* error)
{
    const auto key = parseKey (privateKey);

    // Nothing rather than the plain text in hex, which a caller would take as encrypted.
    if (!key.isValid())
    {
        if (error != nullptr)
            *error = "encryptWithRSA: the key is not valid";

        return {};
    }

    // Unpadded on purpose: other parties read this form.
    juce::BigInteger value;
    const auto utf8 = dataToEncrypt.toUTF8();
    value.loadFromMemoryBlock (juce::MemoryBlock (utf8.getAddress(), utf8.sizeInBytes() - 1));
    key.applyToValue (value);
    return value.toString (16);
}

juce::String FileSystem::decryptWithRSA (const juce::String& dataToDecrypt, const juce::String& publicKey)
{
    const auto key = parseKey (publicKey);

    if (!key.isValid())
        return {};

    juce::BigInteger value;
    value.parseString (dataToDecrypt, 16);
    key.applyToValue (value);

    const auto mb = value.toMemoryBlock();
    const auto numBytes = (size_t) ((value.getHighestBit() + 8) / 8);

    if (numBytes == 0 || numBytes > mb.getSize() ||
        !juce::CharPointer_UTF8::isValidString ((const char*) mb.getData(), (int) numBytes))
        return {};

    return juce::String::fromUTF8 ((const char*) mb.getData(), (int) numBytes);
}

void FileSystem::browseInternally (const juce::File& start, bool forSaving, bool directories,
                                   const juce::String& wildcard, const juce::var& callback, bool multiple)
{
    auto* p = getScriptProcessor();

    if (p == nullptr)
        return;

    bool expected = false;

    if (!dialogPending.compare_exchange_strong (expected, true))
        return;

    using FB = juce::FileBrowserComponent;
    int flags;
    juce::String title;

    if (directories)
    {
        title = "Browse for directory";
        flags = FB::openMode | FB::canSelectDirectories | (multiple ? FB::canSelectMultipleItems : 0);
    }
    else if (forSaving)
    {
        title = "Save file";
        flags = FB::saveMode | FB::canSelectFiles | FB::warnAboutOverwriting;
    }
    else
    {
        title = "Open file";
        flags = FB::openMode | FB::canSelectFiles | (multiple ? FB::canSelectMultipleItems : 0);
    }

    const auto filter = wildcard.trim().isEmpty() ? juce::String ("*") : wildcard;
    juce::WeakReference<JavascriptProcessor> safeProcessor (p);

    auto chosen = [safeProcessor, callback, directories, multiple] (const juce::Array<juce::File>& files)
    {
        dialogPending.store (false);
        auto* jp = safeProcessor.get();

        if (jp == nullptr || files.isEmpty())
            return;

        if (!multiple)
        {
            callBackLater (jp, callback, new ScriptFile (jp, files.getFirst()));
            return;
        }

        juce::Array<juce::var> result;

        for (const auto& f : files)
            if (!directories || f.isDirectory())
                result.add (new ScriptFile (jp, f));

        callBackLater (jp, callback, result);
    };

    // A dropped request (the instance is gone) must not keep every later dialog away.
    struct PendingReset
    {
        ~PendingReset()
        {
            if (!handedOn)
                dialogPending.store (false);
        }
        bool handedOn = false;
    };

    auto reset = std::make_shared<PendingReset>();

    ScriptUserInteraction::postToMessageThread (
        p->getScriptMainController(),
        [reset, title, start, filter, flags, chosen] (ScriptUserInteraction::Desktop& d)
        {
            reset->handedOn = true;
            d.browseForFiles (title, start, filter, flags, chosen);
        });
}

} // namespace vezu::ScriptingApi
