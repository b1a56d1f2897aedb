// Files a multipage dialog carries: images, fonts, texts, style sheets, archives. Pages refer to
// an asset as "${id}". The bytes live in memory, uncompressed; a description stores them as zstd.
#pragma once

#include "ui/css/StyleSheetCollection.h"

#include <juce_graphics/juce_graphics.h>

namespace vezu::multipage
{

/** The "OperatingSystem" codes of assets and of the OperatingSystem constants. */
namespace OperatingSystemCode
{
constexpr int everySystem = 0;
constexpr int windows = 1;
constexpr int macOS = 2;
constexpr int linuxSystem = 3;

/** The embedded payload was left out for this system (a single byte). */
constexpr int leftOut = 4;

constexpr int currentSystem = linuxSystem;
} // namespace OperatingSystemCode

struct Asset : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<Asset>;
    using List = juce::ReferenceCountedArray<Asset>;

    // The state's assets belong to the dialog framework, whose description names the style
    // sheet kind CSS; the asset record's description in the second dialog description calls
    // it Stylesheet. The value 4 is the same.
    enum Type
    {
        Image = 0,
        File,
        Font,
        Text,
        CSS,
        Archive
    };

    /** The largest file an asset reads and the largest payload it expands. A larger file is
        left unread like one that cannot be opened: read whole, a huge file (or a device that
        never ends) would take all memory and abort the host. */
    static constexpr juce::int64 maxBytes = (juce::int64) 256 << 20;

    /** Reads the file at once; the id is derived from the path. */
    Asset (const juce::String& path, Type t);

    Asset() = default;

    static juce::String createIdFromPath (const juce::String& path);
    // The assets' own description names it so; the dialog services' summary calls it getTypeForFile.
    static Type getTypeFromFile (const juce::String& path);

    /** Keeps the data as it was when the file cannot be read. */
    void loadFromFile();

    /** Texts and style sheets only. */
    juce::String toText (bool reloadFromDisk = false);

    juce::String getFilePathForJSON (const juce::File& rootDirectory) const;
    juce::var toJSON (const juce::File& rootDirectory) const;

    /** Null for an entry that is no object. */
    static Ptr fromJSON (const juce::var& description, const juce::File& rootDirectory);

    /** Expands the payload in place (stored bytes that are no zstd frame stay as they are). A
        one-byte payload marks an asset left out for this system. */
    static Ptr fromCompressedData (juce::MemoryBlock& data, Type t, const juce::String& filename,
                                   const juce::String& id);

    bool isAvailableOnThisSystem() const noexcept
    {
        return os == OperatingSystemCode::everySystem || os == OperatingSystemCode::currentSystem;
    }

    /** Throws a failed juce::Result; progress goes to *progress when given, and a set
        shouldStop flag ends the copy with a failure. */
    bool writeToFile (const juce::File& target, std::atomic<double>* progress = nullptr,
                      const std::function<bool()>& shouldStop = {}) const;

    /** The picture of an image asset, kept in the toolkit's image cache; a null image for other
        kinds and for bytes that do not decode. */
    juce::Image toImage() const;

    /** A font on the typeface of a font asset's bytes; the plain font of height 13 for other
        kinds and for bytes that are no font. */
    juce::Font toFont() const;

    /** The bytes as UTF-8 text followed by the extra code, parsed as CSS whatever the kind;
        a syntax error gives what was read before it. */
    simple_css::StyleSheet::Collection toStyleSheet (const juce::String& extraCode) const;

    int os = OperatingSystemCode::everySystem;
    Type type = File;
    juce::MemoryBlock data;
    juce::String id;
    juce::String filename;
    bool useRelativePath = false;
};

} // namespace vezu::multipage
