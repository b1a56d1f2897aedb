// One value type for every link a markdown document holds: anchors, web addresses, icons,
// images and documents, with the canonical URL and the file on disk it stands for.

#pragma once

#include "runtime/gui/SanitizedNames.h"

#include <juce_core/juce_core.h>

namespace vezu
{

struct MarkdownHeader;

namespace MarkdownLinkHelpers
{
juce::String removeLeadingNumbers (const juce::String& s);
juce::String getSanitizedURL (const juce::String& s);
juce::String getSanitizedLinkName (const juce::String& s);
juce::File resolveLinkFile (const juce::File& root, const juce::String& path, int mode);
juce::String getPrettyName (const juce::String& s);
/** The size after a link's colon: pixels for "64px" or "64", a share of the width stored
    negative for "50%" (-0.5). */
double getSizeFromExtraString (const juce::String& s);
bool isImageLink (const juce::String& s);
} // namespace MarkdownLinkHelpers

class MarkdownLink
{
public:
    enum Type
    {
        invalid = 0,
        rootless,
        fileOrFolder,
        file,
        folder,
        anchor,
        web,
        icon,
        image,
        svg,
        keepParsedType // only an argument of createWithoutRoot
    };

    enum Format
    {
        Everything = 0,
        UrlWithAnchor,
        LastPathComponent,
        UrlWithoutAnchor,
        UrlSubPath,
        AnchorWithHashtag,
        AnchorWithoutHashtag,
        HtmlPath,
        MarkdownLinkText,
        MarkdownImageText,
        IconName,
        ContentFull,
        ContentWithoutHeader,
        ContentHeader
    };

    enum FileType
    {
        HtmlFile = 0,
        ContentFile,
        PlainPath,
        ImageFile
    };

    MarkdownLink() = default;
    MarkdownLink (const juce::File& root, const juce::String& linkText);

    MarkdownLink (const MarkdownLink&) = default;
    MarkdownLink& operator= (const MarkdownLink&) = default;
    MarkdownLink (MarkdownLink&&) = default;

    // Exchanges the root and the texts with the source and copies the kind.
    MarkdownLink& operator= (MarkdownLink&& other) noexcept;

    static MarkdownLink createWithoutRoot (const juce::String& linkText, Type t = keepParsedType);

    Type getType() const noexcept { return type; }
    void setType (Type t) noexcept { type = t; }
    juce::String getExtraString() const { return extraString; }
    juce::File getRoot() const { return root; }

    MarkdownLink withRoot (const juce::File& newRoot, bool reparse) const;
    MarkdownLink withAnchor (juce::String s) const;

    /** True when the anchor names something past its "#". The link's own description names it
        so; the code editor's summary calls it hasNamedAnchor. */
    bool hasAnchor() const { return anchorString.substring (1).isNotEmpty(); }

    /** The width the size text allows within width ("50%" a share, "200px" or "200" pixels). */
    float applySizeToWidth (float width) const;
    MarkdownLink withExtraString (juce::String s) const;
    MarkdownLink withPostData (const juce::String& s) const;
    juce::String getPostData() const { return postData; }

    MarkdownLink getChildUrl (const juce::String& childName) const;
    MarkdownLink getChildUrlWithRoot (const juce::String& childName) const;

    juce::String toString (Format f, const juce::File& rootOverride = {}) const;
    juce::File toFile (FileType kind, const juce::File& rootOverride = {}) const;

    juce::File getMarkdownFile (const juce::File& r = {}) const { return toFile (ContentFile, r); }
    juce::File getDirectory (const juce::File& r = {}) const { return toFile (PlainPath, r); }
    juce::File getImageFile (const juce::File& r = {}) const { return toFile (ImageFile, r); }

    bool fileExists (const juce::File& r) const;
    MarkdownHeader getHeaderFromFile (const juce::File& r) const;
    juce::String getNameFromHeader() const;
    juce::String getPrettyFileName() const;

    // The address of the document's source page: the base is a setting, see setEditBaseAddress.
    juce::String getEditLink() const;
    juce::String getUrlWithBase (const juce::String& base) const { return base + toString (HtmlPath); }
    static void setEditBaseAddress (const juce::String& base);
    static juce::String getEditBaseAddress();

    bool operator== (const MarkdownLink& other) const;
    bool operator!= (const MarkdownLink& other) const { return !(*this == other); }
    bool equalsFull (const MarkdownLink& other) const;
    bool isChildOf (const MarkdownLink& parent) const;

private:
    juce::File usableRoot (const juce::File& rootOverride) const;

    juce::File root;
    Type type = invalid;
    // The anchor is anchorString: a member named anchor would clash with the link type anchor,
    // an enumerator of this class's scope.
    juce::String originalString, sanitizedURL, anchorString, extraString, postData;
    juce::File resolvedFile;
};

} // namespace vezu
