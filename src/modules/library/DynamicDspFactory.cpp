#include "modules/library/DynamicDspFactory.h"

#include "engine/files/FrontendHandler.h"
#include "pools/files/ProjectHandler.h"

namespace vezu
{

namespace
{
using Args = juce::var::NativeFunctionArgs;

using InitialiseFunction = int (*) (const char*);
using CreateFunction = DspBaseObject* (*) (const char*);
using DestroyFunction = void (*) (DspBaseObject*);
using ListFunction = const char* const* (*) ();

// A list that never ends is read no further than this.
constexpr int maxModules = 4096;

DynamicDspFactory* dynamicFactoryOf (const Args& a)
{
    return dynamic_cast<DynamicDspFactory*> (a.thisObject.getDynamicObject());
}
} // namespace

/** One opened library file; closed when the factory and every module from it let go. */
struct DynamicDspFactory::Handle final : juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<Handle>;

    template <typename FunctionType> FunctionType get (const char* name)
    {
        return reinterpret_cast<FunctionType> (library.getFunction (name));
    }

    juce::DynamicLibrary library;
};

DynamicDspFactory::DynamicDspFactory (const juce::String& name, const juce::String& argument)
    : libraryName (name), initialisationArgument (argument),
      id (name.isNotEmpty() ? juce::Identifier (name) : juce::Identifier())
{
    setMethod ("unloadToRecompile",
               [] (const Args& a)
               {
                   if (auto* f = dynamicFactoryOf (a))
                       f->unloadToRecompile();

                   return juce::var::undefined();
               });
    setMethod ("reloadAfterRecompile",
               [] (const Args& a)
               {
                   if (auto* f = dynamicFactoryOf (a))
                       f->reloadAfterRecompile();

                   return juce::var::undefined();
               });

    setProperty ("LoadingSuccessful", (int) LoadingSuccessful);
    setProperty ("Uninitialised", (int) Uninitialised);
    setProperty ("MissingLibrary", (int) MissingLibrary);
    setProperty ("NoValidLibrary", (int) NoValidLibrary);
    setProperty ("NoVersionMatch", (int) NoVersionMatch);

    openLibrary();
}

DynamicDspFactory::~DynamicDspFactory()
{
    // Instances hold the factory, so no module of it is alive here.
    const juce::ScopedLock sl (lock);
    handle = nullptr;
}

juce::File DynamicDspFactory::getLibraryFolder()
{
    const auto appData = ProjectHandler::getAppDataDirectory();
    return appData == juce::File() ? juce::File() : appData.getChildFile ("dll");
}

// Only letters, digits, '_' and '-': a name with a separator or ".." would lead the file
// outside the library folder.
bool DynamicDspFactory::isValidLibraryName (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    for (auto c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;

    return true;
}

juce::File DynamicDspFactory::getLibraryFile (const juce::String& name)
{
    if (!isValidLibraryName (name))
        return {};

    const auto folder = getLibraryFolder();

    if (!folder.isDirectory())
        return {};

    // "<name>_x64" with the suffix of this platform's shared libraries (".so").
    const auto file = folder.getChildFile (name + "_x64.so");
    return file.getParentDirectory() == folder ? file : juce::File();
}

void DynamicDspFactory::openLibrary()
{
    const auto file = getLibraryFile (libraryName);

    if (file == juce::File() || !file.existsAsFile())
    {
        errorCode = MissingLibrary;
        return;
    }

    // The new handle takes the place of the old one, which lets its file go.
    Handle::Ptr opened (new Handle());
    const auto isOpen = opened->library.open (file.getFullPathName());

    {
        const juce::ScopedLock sl (lock);
        handle = isOpen ? opened : nullptr;
    }

    if (!isOpen)
    {
        errorCode = MissingLibrary;
        return;
    }

    // Kept open without it: its module list still answers, but no module is made.
    if (opened->library.getFunction ("initialise") == nullptr)
    {
        errorCode = NoValidLibrary;
        return;
    }

    unloaded = false;
    errorCode = opened->get<InitialiseFunction> ("initialise") (initialisationArgument.toRawUTF8());
}

bool DynamicDspFactory::isFileLoaded() const
{
    const juce::ScopedLock sl (lock);
    return handle != nullptr || !liveModules.empty();
}

juce::String DynamicDspFactory::getCreationRefusal() const
{
    if (unloaded.load())
        return "Can't load modules for \"unloaded for recompile\" Libraries";

    return {};
}

juce::String DynamicDspFactory::getInitialisationError() const
{
    if (const auto code = errorCode.load(); code != LoadingSuccessful)
        return "Library is not correctly loaded. Error code: " + juce::String (code);

    return {};
}

DspBaseObject* DynamicDspFactory::createModuleObject (const juce::String& moduleName)
{
    const juce::ScopedLock sl (lock);

    if (handle == nullptr || unloaded.load())
        return nullptr;

    auto create = handle->get<CreateFunction> ("createDspObject");

    if (create == nullptr)
        return nullptr;

    auto* module = create (moduleName.toRawUTF8());

    if (module != nullptr)
        liveModules.emplace_back (module, handle);

    return module;
}

void DynamicDspFactory::destroyModuleObject (DspBaseObject* module)
{
    if (module == nullptr)
        return;

    Handle::Ptr from;

    {
        const juce::ScopedLock sl (lock);

        for (auto it = liveModules.begin(); it != liveModules.end(); ++it)
        {
            if (it->first == module)
            {
                from = it->second;
                liveModules.erase (it);
                break;
            }
        }
    }

    if (from == nullptr)
        return;

    if (auto destroy = from->get<DestroyFunction> ("destroyDspObject"))
        destroy (module);

    // The last module of an unloaded file closes it here, with the handle.
}

juce::var DynamicDspFactory::getModuleList() const
{
    Handle::Ptr h;

    {
        const juce::ScopedLock sl (lock);
        h = handle;
    }

    if (h == nullptr)
        return juce::var::undefined();

    auto list = h->get<ListFunction> ("getModuleList");

    if (list == nullptr)
        throw juce::String ("getModuleList not implemented in Dynamic Library ") + libraryName;

    juce::Array<juce::var> ids;

    // Plain C strings cross the library boundary: no allocator or string type is shared.
    if (auto* names = list())
        for (int i = 0; names[i] != nullptr && i < maxModules; ++i)
            ids.add (juce::String::fromUTF8 (names[i]));

    return ids;
}

void DynamicDspFactory::unloadLibrary()
{
    const juce::ScopedLock sl (lock);
    handle = nullptr;
}

void DynamicDspFactory::unloadToRecompile()
{
    if (unloaded.exchange (true))
        return;

    unloadLibrary();
}

void DynamicDspFactory::reloadAfterRecompile()
{
    if (!unloaded.load())
        return;

    unloaded = false;
    openLibrary();
}

} // namespace vezu
