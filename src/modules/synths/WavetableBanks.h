// Where wavetable banks are stored and how they are found: ".hwt" files (one bank tree each) in
// the project's audio-file folder, and the "wavetables.hwm" monolith, a header of named offsets
// followed by the bank trees. Both come from the user's disk, so every size and offset is
// checked against the file before it is used, and trees go through the checked reader.
// Any thread; reads files only.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

namespace vezu
{

struct WavetableBanks
{
    struct MonolithEntry
    {
        juce::String name;
        juce::int64 offset = 0, size = 0;
    };

    static constexpr const char* monolithFileName = "wavetables.hwm";

    /** Bank files beyond this size are refused rather than read. */
    static constexpr juce::int64 maxBankSize = 256 * 1024 * 1024;

    /** Reads the encrypted flag and the product name; false for an encrypted header, another
        name or a cut-short stream. */
    static bool checkWavetableMonolithName (juce::InputStream& in, const juce::String& productName);

    /** The header's entries; none when the name check fails or when the header end, an entry or
        a name runs past the header's end or the stream. Leaves the stream at the header end. */
    static std::optional<std::vector<MonolithEntry>> readWavetableMonolithHeader (juce::InputStream& in,
                                                                                  const juce::String& productName);

    /** The bank tree of the 1-based index in the monolith; an invalid tree for a damaged file, a
        wrong name, an index out of range, an empty entry name or an offset outside the file. */
    static juce::ValueTree readMonolithBank (juce::InputStream& in, const juce::String& productName, int bankIndex);

    /** Every "*.hwt" below the folder, sorted by full path code point by code point. */
    static juce::Array<juce::File> findBankFiles (const juce::File& audioFileFolder);

    /** The list name of a bank file: its name without the extension. */
    static juce::String getBankName (const juce::File& f) { return f.getFileNameWithoutExtension(); }

    /** The bank tree of a ".hwt" file; invalid when the file is missing, too large or damaged. */
    static juce::ValueTree readBankFile (const juce::File& f);

    /** The bank tree of a value-tree stream in memory, checked; invalid when damaged. */
    static juce::ValueTree readBankTree (const void* data, size_t size);
};

} // namespace vezu
