#include "neural/ONNXLoader.h"

#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vezu
{
namespace
{
// The runtime library's entry points.
using LoadModel = void*(const void* data, std::uint64_t numBytes);
using RunModel = bool (void* model, const void* png, std::uint64_t numBytes, std::uint64_t numOutputs, bool flag);
using GetOutput = void (void* model, float* outputs);
using GetError = bool (void* model, char* buffer, std::uint64_t* length);
using DestroyModel = void (void* model);

constexpr std::uint64_t errorBufferSize = 2048;

/** An open descriptor of the library file, or the reason it may not be opened. */
struct CheckedFile
{
    explicit CheckedFile (const juce::File& file)
    {
        const auto path = file.getFullPathName();

        // O_NOFOLLOW: a link in the library's place is refused, not followed somewhere else.
        fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);

        if (fd < 0)
        {
            error = errno == ENOENT ? "Missing dynamic library " + path
                                    : "Can't open dynamic library " + path + ": " + juce::String (strerror (errno));
            return;
        }

        // Checked on the descriptor that is then loaded, so the file cannot change in between.
        struct stat st = {};

        if (::fstat (fd, &st) != 0 || !S_ISREG (st.st_mode))
            error = "The dynamic library " + path + " is not a regular file";
        else if (st.st_uid != ::geteuid())
            error = "The dynamic library " + path + " is not owned by this user";
        else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            error = "The dynamic library " + path + " may be written by other users";
    }

    ~CheckedFile()
    {
        if (fd >= 0)
            ::close (fd);
    }

    /** The path that loads exactly the checked file. */
    juce::String descriptorPath() const { return "/proc/self/fd/" + juce::String (fd); }

    int fd = -1;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (CheckedFile)
};
} // namespace

juce::Result ONNXLoader::LibraryHolder::load (const juce::File& folder, const juce::String& libraryName)
{
    const juce::ScopedLock sl (lock);

    if (library != nullptr)
        return loadResult;

    const auto file = folder.getChildFile (libraryName);
    CheckedFile checked (file);

    if (checked.error.isNotEmpty())
    {
        loadResult = juce::Result::fail (checked.error);
        return loadResult;
    }

    auto lib = std::make_unique<juce::DynamicLibrary>();

    // A file that is there but cannot be opened is a failure too, not a silent success.
    if (!lib->open (checked.descriptorPath()))
    {
        loadResult = juce::Result::fail ("Can't open dynamic library " + file.getFullPathName());
        return loadResult;
    }

    library = std::move (lib);
    loadResult = juce::Result::ok();
    return loadResult;
}

void* ONNXLoader::LibraryHolder::findFunction (const char* name)
{
    const juce::ScopedLock sl (lock);
    return library != nullptr ? library->getFunction (name) : nullptr;
}

bool ONNXLoader::LibraryHolder::isOpen()
{
    const juce::ScopedLock sl (lock);
    return library != nullptr;
}

ONNXLoader::ONNXLoader (const juce::File& folder, const juce::String& libraryName)
{
    result = holder->load (folder, libraryName);
}

ONNXLoader::~ONNXLoader()
{
    destroyModel();
}

template <typename Function> Function* ONNXLoader::lookUp (const char* name)
{
    if (auto* f = holder->findFunction (name))
        return reinterpret_cast<Function*> (f);

    result = juce::Result::fail ("Can't find function " + juce::String (name));
    return nullptr;
}

void ONNXLoader::destroyModel()
{
    if (model != nullptr)
        if (auto* destroy = lookUp<DestroyModel> ("destroyModel"))
            destroy (model);

    model = nullptr;
}

void ONNXLoader::updateError()
{
    auto* getError = lookUp<GetError> ("getError");
    if (getError == nullptr)
        return;

    // One byte more than the library may fill, so that the text always ends.
    char buffer[errorBufferSize + 1] = {};
    std::uint64_t length = 0;

    if (getError (model, buffer, &length))
    {
        result = juce::Result::ok();
        return;
    }

    // The text ends at the reported length or the first zero byte, whichever comes first.
    const auto n = strnlen (buffer, (size_t) juce::jmin (length, errorBufferSize));
    juce::String text;

    // Single-byte characters: whatever the library writes, it is never read as broken UTF-8.
    for (size_t i = 0; i < n; ++i)
        text += juce::String::charToString ((juce::juce_wchar) (unsigned char) buffer[i]);

    result = juce::Result::fail (n == 0 ? juce::String ("Unknown Error") : text);
}

juce::Result ONNXLoader::loadModel (const juce::MemoryBlock& modelBytes)
{
    destroyModel();

    if (holder->isOpen())
    {
        if (auto* load = lookUp<LoadModel> ("loadModel"))
        {
            model = load (modelBytes.getData(), (std::uint64_t) modelBytes.getSize());
            updateError();
        }
    }

    return result;
}

bool ONNXLoader::runModel (const juce::Image& image, std::vector<float>& outputs, bool flag)
{
    if (model == nullptr)
        return result.wasOk();

    auto* run = lookUp<RunModel> ("runModel");
    if (run == nullptr)
        return false;

    if (!image.isValid() || image.getFormat() != juce::Image::ARGB)
    {
        result = juce::Result::fail ("The image must have ARGB pixel format to be consistent between Windows / macOS");
        return false;
    }

    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);

    if (run (model, png.getData(), (std::uint64_t) png.getDataSize(), (std::uint64_t) outputs.size(), flag))
        if (auto* getOutput = lookUp<GetOutput> ("getOutput"))
            getOutput (model, outputs.data());

    updateError();
    return result.wasOk();
}

} // namespace vezu
