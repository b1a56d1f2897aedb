// Runs ONNX models through an optional runtime library that is not part of the product: a shared
// library looked for in a folder (the application-data folder) under a configurable file name,
// opened on first use and shared by every loader of the process. The loader hands the library a
// model as raw bytes, runs it on PNG-encoded images and collects a vector of float outputs.
// Every failure, a missing library above all, is reported through getLastError(), never thrown.
// Only a regular file owned by the user and writable by nobody else is opened: the folder is one
// a user can write to, and whatever lies there runs inside the host.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vezu
{

class ONNXLoader : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ONNXLoader>;

    /** The file name the runtime library is looked for under: the shared-object form of its
        name, since this Linux build could not use a Windows ".dll" of the same name. */
    static constexpr const char* defaultLibraryName = "onnx_vezu_library.so";

    /** The process-wide library: opened by the first loader that finds it, closed with the last. */
    struct LibraryHolder
    {
        /** The stored result when the library is open; else tries the folder again. */
        juce::Result load (const juce::File& folder, const juce::String& libraryName);

        /** The export, or null when the library is not open or lacks it. */
        void* findFunction (const char* name);

        bool isOpen();

        juce::CriticalSection lock;
        juce::Result loadResult = juce::Result::ok();
        std::unique_ptr<juce::DynamicLibrary> library;
    };

    /** Loading thread (the script's). Looks for the library in the folder. */
    explicit ONNXLoader (const juce::File& folder, const juce::String& libraryName = defaultLibraryName);
    ~ONNXLoader() override;

    /** Replaces the held model by one made from the bytes. */
    juce::Result loadModel (const juce::MemoryBlock& modelBytes);

    /** Runs the held model on an ARGB image; outputs (already sized) receive the results. True
        when nothing failed; outputs keep their values when nothing ran. */
    bool runModel (const juce::Image& image, std::vector<float>& outputs, bool flag);

    /** Empty after a success. */
    juce::String getLastError() const { return result.getErrorMessage(); }

    bool hasModel() const noexcept { return model != nullptr; }

private:
    template <typename Function> Function* lookUp (const char* name);

    void destroyModel();
    void updateError();

    juce::SharedResourcePointer<LibraryHolder> holder;
    juce::Result result = juce::Result::fail ("dll could not open");
    void* model = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ONNXLoader)
};

} // namespace vezu
