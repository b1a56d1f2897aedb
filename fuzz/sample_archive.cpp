// libFuzzer target: any bytes as the first part of a sample archive, extracted below a fresh
// folder. Nothing may appear beside the archive and its target, and what was written stays
// within the limit.
//
// Seeds in fuzz/corpus/sample_archive are small archives: a monolith with a header and an
// additional file, a stream whose header claims far more samples than it holds, one that
// claims a little more, and names that leave the target.

#include "streaming/archive/ZevuArchiver.h"

#include <cstddef>
#include <cstdint>

namespace
{
constexpr juce::int64 maxBytes = 1 << 20;

juce::int64 bytesBelow (const juce::File& folder)
{
    juce::int64 total = 0;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        total += f.getSize();

    return total;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getNonexistentChildFile ("fuzz-sample-archive", {}, false);
    root.createDirectory();
    const auto archive = root.getChildFile ("Archive.hr1");
    const auto target = root.getChildFile ("Samples");

    if (!archive.replaceWithData (data, size))
        return 0;

    zevu::ZevuArchiver archiver (nullptr);
    zevu::ZevuArchiver::ExtractionOptions options;
    options.overwriteMode = zevu::ZevuArchiver::ForceOverwrite;
    options.sourceFile = archive;
    options.targetDirectory = target;
    options.maxUnpackedBytes = maxBytes;
    archiver.extractSampleData (options);

    // The monolith format adds a little to its 16-bit samples.
    if (bytesBelow (target) > maxBytes + maxBytes / 8)
        __builtin_trap();

    if (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 2)
        __builtin_trap();

    target.deleteRecursively();
    return 0;
}
