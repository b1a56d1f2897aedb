// Unpacks a ZIP archive below a target folder, for File.extractZipFile. An archive comes from
// anywhere: nothing is written outside the target (no absolute names, no ".." steps, no links
// in the archive and none on disk that an entry would pass through), an entry never writes more
// than its header gives, and the whole archive must fit a limit on its bytes and its entries
// before the first one is written.
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vezu
{

class ZipUnpacker
{
public:
    struct Limits
    {
        juce::int64 maxBytes = (juce::int64) 512 << 20;
        int maxEntries = 10000;
    };

    /** What happens to an entry. */
    enum class Kind
    {
        write,   // below the target: written (or kept, without overwriting)
        outside, // its name leaves the target
        link,    // a link, or its path passes through a link in the target
        tooLong  // its path is longer than any the file system takes
    };

    /** The archive's stream is owned; a target that is no absolute path unpacks nothing. */
    ZipUnpacker (std::unique_ptr<juce::InputStream> archive, const juce::File& target, bool overwrite, Limits limits);

    int getNumEntries() const { return zip.getNumEntries(); }
    const juce::ZipFile::ZipEntry* getEntry (int index) const { return zip.getEntry (index); }

    /** The bytes the entries' headers give, added up. */
    juce::int64 getDeclaredSize() const noexcept { return declaredSize; }

    /** False when an entry name in the archive's central directory is not UTF-8 text. juce::ZipFile
        converts names unchecked and reads past the directory on some, so an archive is checked
        before it reaches juce::ZipFile. The stream's position is left anywhere. */
    static bool hasUtf8Names (juce::InputStream& archive);

    /** Empty when the archive fits the limits and its names are text; else why not, and nothing
        may be written. */
    juce::String checkLimits() const;

    /** The file an entry names below the target (not checked). */
    juce::File getEntryFile (int index) const;

    Kind classify (int index) const;

    /** What an entry of this name would be below the target, by its name (its length checked
        before anything is built from it) and the links on disk; whether the entry itself is a
        link is the caller's to see. For every unpacker of archives. */
    static Kind classifyPath (const juce::File& target, const juce::String& name);

    /** Writes an entry that classify gives Kind::write; a failure says why. Writes go to a
        temporary sibling that replaces the entry's file, so a link at its name is replaced and
        never followed. Stops with "User abort" when the calling thread is asked to exit. */
    juce::Result writeEntry (int index);

    /** Adds a refused entry to the report. */
    void noteRefused (int index, Kind kind);

    /** One sentence per kind of refusal, joined by "; "; empty when nothing was refused. */
    juce::String describeRefusals() const;

    /** Bytes written to disk so far (any thread). */
    juce::int64 getBytesWritten() const noexcept { return bytesWritten.load(); }

    /** True when an entry name is whole UTF-8 text; juce::File misreads the separators of any other. */
    static bool isTextName (const juce::String& name);

    /** An entry path that stays below any folder: text, relative, without ".." steps. */
    static bool isSafeEntryPath (const juce::String& name);

    /** Longer paths are refused: the file system takes none of them. */
    static constexpr int maxPathLength = 4096;

private:
    bool namesAreUtf8 = false;
    juce::ZipFile zip;
    juce::File target;
    bool overwrite;
    Limits limits;
    juce::int64 declaredSize = 0;
    std::atomic<juce::int64> bytesWritten{ 0 };
    juce::StringArray outside, links, tooLong;

    JUCE_DECLARE_NON_COPYABLE (ZipUnpacker)
};

} // namespace vezu
