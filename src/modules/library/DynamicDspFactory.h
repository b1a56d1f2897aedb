// A script DSP library loaded from a file: "dll/<name>_x64.so" in the application-data folder,
// driven through four exported C functions, looked up at each use:
//     int initialise (const char* argumentUtf8)          0 when loaded, else an error code
//     DspBaseObject* createDspObject (const char* nameUtf8)   null for an unknown module
//     void destroyDspObject (DspBaseObject*)
//     const char* const* getModuleList()               the module names, ended by a null pointer
// The list is of plain C strings, so that no string type or allocator is shared with the engine.
//
// The name comes from scripts and picks native code to run, so only names made of letters,
// digits, "_" and "-" are looked up, and only inside that folder. A file that does not export
// "initialise" is not kept loaded; the other three are looked for when they are needed.
//
// Modules keep the file they came from loaded: "unloadToRecompile" marks the library unloaded
// at once (it then creates no module), and the file is released when its last module is gone.
#pragma once

#include "modules/library/DspFactory.h"

namespace vezu
{

class DynamicDspFactory final : public DspFactory
{
public:
    enum ErrorCodes
    {
        LoadingSuccessful = 0,
        Uninitialised = 1,
        MissingLibrary = 2,
        NoValidLibrary = 3,
        NoVersionMatch = 4
    };

    /** Opens the library at once; its state is in getErrorCode(). */
    DynamicDspFactory (const juce::String& libraryName, const juce::String& initialisationArgument);
    ~DynamicDspFactory() override;

    /** "dll/" in the application-data folder. */
    static juce::File getLibraryFolder();

    /** The file a name stands for, or no file when the name is not one that may be looked up. */
    static juce::File getLibraryFile (const juce::String& libraryName);

    /** Letters, digits, "_" and "-", at least one. */
    static bool isValidLibraryName (const juce::String& libraryName);

    juce::Identifier getId() const override { return id; }

    DspBaseObject* createModuleObject (const juce::String& moduleName) override;
    void destroyModuleObject (DspBaseObject* module) override;

    /** Undefined while no file is loaded; throws when the file exports no list. */
    juce::var getModuleList() const override;
    juce::var getErrorCode() const override { return errorCode.load(); }

    /** Frees the file now if no module of it lives, else when the last one goes. */
    void unloadLibrary() override;

    /** Scripting thread: "unloadToRecompile" and "reloadAfterRecompile". */
    void unloadToRecompile();
    void reloadAfterRecompile();

    bool isUnloaded() const noexcept { return unloaded.load(); }

    /** Whether the library file is open (also while only old modules keep it open). */
    bool isFileLoaded() const;

protected:
    juce::String getCreationRefusal() const override;
    juce::String getInitialisationError() const override;

private:
    struct Handle;

    void openLibrary();

    std::atomic<bool> unloaded{ false };
    std::atomic<int> errorCode{ Uninitialised };
    juce::String libraryName, initialisationArgument;
    juce::Identifier id;

    // The open file, and which file each live module came from.
    mutable juce::CriticalSection lock;
    juce::ReferenceCountedObjectPtr<Handle> handle;
    std::vector<std::pair<DspBaseObject*, juce::ReferenceCountedObjectPtr<Handle>>> liveModules;
};

} // namespace vezu
