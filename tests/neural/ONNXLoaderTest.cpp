// The loader of the optional ONNX runtime library: a missing or broken library is reported and
// never called; with a stand-in library, models load, run on PNG images and are given back.

#include "support/TestPaths.h"
#include "neural/ONNXLoader.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using vezu::ONNXLoader;

namespace
{
struct Folder
{
    Folder() { dir.createDirectory(); }
    ~Folder() { dir.deleteRecursively(); }

    /** A folder holding the given library under the name the loader looks for. */
    static std::unique_ptr<Folder> with (const char* libraryPath)
    {
        auto f = std::make_unique<Folder>();
        juce::File (libraryPath).copyFileTo (f->library());
        return f;
    }

    juce::File library() const { return dir.getChildFile (ONNXLoader::defaultLibraryName); }

    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("onnx", "");
};

juce::MemoryBlock bytes (const char* text)
{
    return juce::MemoryBlock (text, strlen (text));
}

juce::Image argb()
{
    return juce::Image (juce::Image::ARGB, 8, 4, true);
}

/** Reads one of the stand-in's counters from the library the loader opened. */
int counter (const Folder& f, const char* name)
{
    juce::DynamicLibrary lib (f.library().getFullPathName());
    auto* fn = reinterpret_cast<int (*)()> (lib.getFunction (name));
    return fn != nullptr ? fn() : -1;
}
} // namespace

TEST (ONNXLoader, AMissingOrBrokenLibraryIsReportedAndNothingRuns)
{
    Folder empty;
    const auto missing = "Missing dynamic library " + empty.library().getFullPathName();

    ONNXLoader loader (empty.dir);
    EXPECT_EQ (loader.getLastError(), missing);
    EXPECT_EQ (loader.loadModel (bytes ("model")).getErrorMessage(), missing);
    EXPECT_FALSE (loader.hasModel());

    std::vector<float> outputs (3, 7.0f);
    EXPECT_FALSE (loader.runModel (argb(), outputs, false));
    EXPECT_EQ (outputs, std::vector<float> (3, 7.0f));

    // No folder at all is the same missing file.
    ONNXLoader nowhere (empty.dir.getChildFile ("not there"));
    EXPECT_TRUE (nowhere.getLastError().startsWith ("Missing dynamic library "));

    // A file by that name that is no library cannot be opened: a failure too, not a success.
    Folder broken;
    broken.library().replaceWithText ("not a shared library");
    ONNXLoader unopened (broken.dir);
    EXPECT_EQ (unopened.getLastError(), "Can't open dynamic library " + broken.library().getFullPathName());
    EXPECT_TRUE (unopened.loadModel (bytes ("model")).failed());
}

TEST (ONNXLoader, ModelsLoadRunOnPngImagesAndAreDestroyed)
{
    auto folder = Folder::with (VEZU_TEST_ONNX_LIBRARY);
    std::vector<float> outputs (3, 0.0f);

    {
        auto loader = std::make_unique<ONNXLoader> (folder->dir);
        EXPECT_EQ (loader->getLastError(), "");

        // Before any model nothing runs, and the result stays what it was.
        EXPECT_TRUE (loader->runModel (argb(), outputs, false));
        EXPECT_EQ (counter (*folder, "testNumRuns"), 0);

        EXPECT_EQ (loader->loadModel ({}).getErrorMessage(), "the model is empty");
        ASSERT_TRUE (loader->loadModel (bytes ("model")).wasOk());
        EXPECT_TRUE (loader->runModel (argb(), outputs, true));
        EXPECT_EQ (outputs, (std::vector<float>{ 0.5f, 1.5f, 2.5f }));

        // Only ARGB images reach the library.
        for (auto format : { juce::Image::RGB, juce::Image::SingleChannel })
        {
            EXPECT_FALSE (loader->runModel (juce::Image (format, 4, 4, true), outputs, false));
            EXPECT_EQ (loader->getLastError(),
                       "The image must have ARGB pixel format to be consistent between Windows / macOS");
        }
        EXPECT_FALSE (loader->runModel (juce::Image(), outputs, false));
        EXPECT_EQ (counter (*folder, "testNumRuns"), 1);

        // A second load gives the first model back first.
        const auto destroyedBefore = counter (*folder, "testNumDestroyed");
        ASSERT_TRUE (loader->loadModel (bytes ("fail-run")).wasOk());
        EXPECT_EQ (counter (*folder, "testNumDestroyed"), destroyedBefore + 1);
        EXPECT_FALSE (loader->runModel (argb(), outputs, false));
        EXPECT_EQ (loader->getLastError(), "the run failed");
        EXPECT_EQ (outputs, (std::vector<float>{ 0.5f, 1.5f, 2.5f }));

        // An error without text, and one that fills the buffer without an end.
        ASSERT_EQ (loader->loadModel (bytes ("silent-error")).getErrorMessage(), "Unknown Error");
        EXPECT_EQ (loader->loadModel (bytes ("long-error")).getErrorMessage(),
                   juce::String::repeatedString ("x", 2048));

        // Two loaders share the library; one going keeps it open for the other.
        auto second = std::make_unique<ONNXLoader> (folder->dir.getChildFile ("elsewhere"));
        EXPECT_EQ (second->getLastError(), "") << "the open library is shared";
        loader.reset();
        ASSERT_TRUE (second->loadModel (bytes ("model")).wasOk());
        EXPECT_TRUE (second->runModel (argb(), outputs, false));
        EXPECT_EQ (outputs, (std::vector<float>{ 0.0f, 1.0f, 2.0f }));
    }
}

TEST (ONNXLoader, OnlyARegularFileOfTheUserThatNobodyElseMayWriteIsOpened)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File& library, const juce::File& good)> make;
        const char* message;
    };

    const Case cases[] = {
        { "a link to a good library", [] (const juce::File& l, const juce::File& g) { g.createSymbolicLink (l, true); },
          "Can't open dynamic library " },
        { "a folder by that name", [] (const juce::File& l, const juce::File&) { l.createDirectory(); },
          " is not a regular file" },
        { "a library others may write",
          [] (const juce::File& l, const juce::File& g)
          {
              g.copyFileTo (l);
              ::chmod (l.getFullPathName().toRawUTF8(), 0666);
          },
          " may be written by other users" },
        { "a library its group may write",
          [] (const juce::File& l, const juce::File& g)
          {
              g.copyFileTo (l);
              ::chmod (l.getFullPathName().toRawUTF8(), 0670);
          },
          " may be written by other users" },
    };

    auto good = Folder::with (VEZU_TEST_ONNX_LIBRARY);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Folder f;
        c.make (f.library(), good->library());

        ONNXLoader loader (f.dir);
        EXPECT_TRUE (loader.getLastError().contains (c.message)) << loader.getLastError();
        EXPECT_TRUE (loader.getLastError().contains (f.library().getFullPathName()));
        EXPECT_TRUE (loader.loadModel (bytes ("model")).failed());
        EXPECT_FALSE (loader.hasModel());
    }

    // Owned by someone else (only root can make such a file here).
    if (::geteuid() == 0)
    {
        auto f = Folder::with (VEZU_TEST_ONNX_LIBRARY);
        ASSERT_EQ (::chown (f->library().getFullPathName().toRawUTF8(), 4242, 4242), 0);
        ONNXLoader loader (f->dir);
        EXPECT_TRUE (loader.getLastError().endsWith (" is not owned by this user")) << loader.getLastError();
    }

    // The good library itself opens.
    ONNXLoader loader (good->dir);
    EXPECT_EQ (loader.getLastError(), "");
}

TEST (ONNXLoader, AMissingEntryPointIsNamed)
{
    auto folder = Folder::with (VEZU_TEST_ONNX_NO_RUN);
    ONNXLoader loader (folder->dir);
    ASSERT_TRUE (loader.loadModel (bytes ("model")).wasOk());

    std::vector<float> outputs (2, 0.0f);
    EXPECT_FALSE (loader.runModel (argb(), outputs, false));
    EXPECT_EQ (loader.getLastError(), "Can't find function runModel");
}
