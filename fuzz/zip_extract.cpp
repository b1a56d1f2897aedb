// libFuzzer target: any bytes as a ZIP archive, unpacked below a fresh folder as
// File.extractZipFile does. Nothing may appear beside the target, no link may appear below it,
// and what was written stays within the limit.
//
// Seeds in fuzz/corpus/zip_extract are small archives: plain files, a link followed by a file
// of its name, names that leave the target, zeros that unpack far beyond their size, and an
// entry whose header gives fewer bytes than it holds.

#include "scripting/api/files/ZipUnpacker.h"

#include <cstddef>
#include <cstdint>

namespace
{
constexpr juce::int64 maxBytes = 1 << 20;

juce::int64 bytesBelow (const juce::File& folder)
{
    juce::int64 total = 0;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
    {
        if (f.isSymbolicLink())
            __builtin_trap();

        if (f.existsAsFile())
            total += f.getSize();
    }

    return total;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const auto root =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("fuzz-zip", {}, false);
    const auto target = root.getChildFile ("target");
    target.createDirectory();

    {
        vezu::ZipUnpacker zip (std::make_unique<juce::MemoryInputStream> (data, size, false), target, true,
                               { maxBytes, 64 });

        if (zip.checkLimits().isEmpty())
        {
            for (int i = 0; i < zip.getNumEntries(); ++i)
            {
                const auto kind = zip.classify (i);

                if (kind != vezu::ZipUnpacker::Kind::write)
                    zip.noteRefused (i, kind);
                else if (zip.writeEntry (i).failed())
                    break;
            }

            zip.describeRefusals();
        }

        if (zip.getBytesWritten() > maxBytes || bytesBelow (target) > maxBytes)
            __builtin_trap();
    }

    if (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories) != 1)
        __builtin_trap();

    target.deleteRecursively();
    return 0;
}
