/*
 * Parses the target of a markdown link once, in the constructor, into a URL, an anchor, an extra
 * text after a colon, a type and, where the root folder exists, a file. toString and toFile then
 * derive paths, markdown and document contents from these parts, and call each other: contents
 * need the file, and the HTML file needs the HTML path. The with... methods leave the link alone
 * and return a changed copy. The type decides which suffixes and lookups apply, and it depends on
 * what was on disk at parsing time.
 */
#include "ui/markdown/MarkdownLink.h"
#include "runtime/text/TextReaders.h"

#include "runtime/gui/PathFactory.h"
#include "ui/markdown/MarkdownParser.h"

namespace vezu
{

namespace MarkdownLinkHelpers
{
juce::String removeLeadingNumbers (const juce::String& s)
{
    return PathFactory::sanitizePathId (s);
}

juce::String getSanitizedLinkName (const juce::String& s)
{
    return PathFactory::getIconKey (s);
}

// The leading slash is relied on later: HtmlPath drops the first character to get a relative path.
juce::String getSanitizedURL (const juce::String& s)
{
    auto r = getSanitizedLinkName (s);
    return r.startsWithChar ('/') ? r : "/" + r;
}

// Link texts come from documents, so a path must stay inside its root: no parent steps and no
// resolution against an empty root (which would mean the file system's root).
static bool isContainedPath (const juce::File& root, const juce::String& path)
{
    if (root.getFullPathName().isEmpty())
        return false;

    // Whole segments are compared, so "a/../b" is refused while "notes..old" passes.
    for (const auto& part : juce::StringArray::fromTokens (path, "/", ""))
        if (part == "..")
            return false;

    return true;
}

// Maps a link path to a file below the root; mode 1 returns a directory itself, other modes its
// Readme.md. With a directory "guide", "/guide" gives "guide" or "guide/Readme.md". If "intro"
// doesn't exist, "/intro" gives "intro.md", which may not exist either, so callers have to check.
// A refused path gives an empty File.
juce::File resolveLinkFile (const juce::File& root, const juce::String& path, int mode)
{
    // getChildFile takes a path with a leading slash as absolute, so the slash that sanitized URLs
    // carry has to go.
    auto p = path.startsWithChar ('/') ? path.substring (1) : path;

    if (!isContainedPath (root, p))
        return {};

    auto f = root.getChildFile (p);

    if (f.isDirectory())
        return mode == 1 ? f : f.getChildFile ("Readme.md");

    if (!f.existsAsFile())
        return root.getChildFile (p).withFileExtension (".md");

    return f;
}

// Turns hyphens into spaces and raises the first letter of each word, so "getting-started" becomes
// "Getting Started". Other letters keep their case.
juce::String getPrettyName (const juce::String& s)
{
    auto text = s.replaceCharacter ('-', ' ');
    juce::String result;
    bool upper = true;

    for (auto c : text)
    {
        result << juce::String::charToString (upper ? juce::CharacterFunctions::toUpperCase (c) : c);
        upper = (c == ' ');
    }

    return result;
}

// The sign tells the two units apart: "50%" gives -0.5, a share of the available width, while
// "300px" and "300" both give 300 pixels. applySizeToWidth relies on this.
double getSizeFromExtraString (const juce::String& s)
{
    if (s.contains ("%"))
        return -readDoubleValue (s.upToFirstOccurrenceOf ("%", false, false)) / 100.0;

    if (s.contains ("px"))
        return readDoubleValue (s.upToFirstOccurrenceOf ("px", false, false));

    return readDoubleValue (s);
}

bool isImageLink (const juce::String& s)
{
    for (auto* ext : { ".jpg", ".JPG", ".gif", ".GIF", ".png", ".PNG" })
        if (s.endsWith (ext))
            return true;

    return false;
}
} // namespace MarkdownLinkHelpers

using namespace MarkdownLinkHelpers;

static bool hasImageExtension (const juce::String& url)
{
    return url.endsWith (".jpg") || url.endsWith (".gif") || url.endsWith (".png");
}

MarkdownLink::MarkdownLink (const juce::File& rootFolder, const juce::String& text)
    : root (rootFolder), originalString (text)
{
    if (text.isEmpty())
    {
        type = invalid;
        return;
    }

    // A bare anchor points into the current document, so the URL stays empty and no file is looked
    // up.
    if (text.startsWithChar ('#'))
    {
        anchorString = text;
        type = Type::anchor;
        return;
    }

    if (text.startsWith ("http"))
    {
        auto scheme = text.contains (":") ? text.upToFirstOccurrenceOf (":", true, false) : text;
        auto rest = text.substring (scheme.length());
        sanitizedURL = scheme + rest.upToFirstOccurrenceOf (":", false, false);
        extraString = rest.fromFirstOccurrenceOf (":", false, false);
        type = web;
        return;
    }

    // Icons are recognised by the raw text, before the general path handling, and never get a
    // resolved file.
    if (text.startsWith ("/images/icon_"))
    {
        sanitizedURL = getSanitizedURL (text.upToFirstOccurrenceOf (":", false, false));
        extraString = text.fromFirstOccurrenceOf (":", false, false);
        type = icon;
        return;
    }

    // Without a colon the extra text is empty and the whole text is the URL.
    extraString = text.fromFirstOccurrenceOf (":", false, false);
    sanitizedURL = getSanitizedURL (text.upToFirstOccurrenceOf (":", false, false));

    if (sanitizedURL.contains ("#"))
    {
        // The anchor keeps its "#", so it can be appended to the URL as it is. It has been through
        // the same sanitizing as the path.
        anchorString = sanitizedURL.fromFirstOccurrenceOf ("#", true, false);
        sanitizedURL = getSanitizedURL (sanitizedURL.upToFirstOccurrenceOf ("#", false, false));
    }

    const bool rootExists = root.isDirectory();

    if (text.contains (".svg") || hasImageExtension (sanitizedURL))
    {
        type = text.contains (".svg") ? svg : image;

        // The result may name a file that doesn't exist; toFile checks that before using it.
        if (rootExists)
            resolvedFile = resolveLinkFile (root, sanitizedURL, 2);

        return;
    }

    // Without a root the disk can't tell a file from a folder, so the type stays open until
    // withRoot parses the link again.
    if (!rootExists)
    {
        type = fileOrFolder;
        return;
    }

    // Mode 1 is needed to recognise a folder, since mode 2 would already return the Readme.md
    // inside it.
    auto candidate = resolveLinkFile (root, sanitizedURL, 1);

    if (candidate.isDirectory())
    {
        // This is a directory, so the shortcut in toFile, which wants an existing file, passes
        // over it and the content lookup goes on to the Readme.md.
        resolvedFile = candidate;
        type = folder;
    }
    else if (!candidate.existsAsFile())
    {
        type = fileOrFolder;
    }
    else
    {
        resolvedFile = resolveLinkFile (root, sanitizedURL, 2);
        type = file;
    }
}

MarkdownLink& MarkdownLink::operator= (MarkdownLink&& other) noexcept
{
    // Swapping hands this link's old strings to the other one, which releases them when it goes,
    // and assigning a link to itself changes nothing.
    std::swap (root, other.root);
    std::swap (originalString, other.originalString);
    std::swap (sanitizedURL, other.sanitizedURL);
    std::swap (anchorString, other.anchorString);
    std::swap (extraString, other.extraString);
    std::swap (postData, other.postData);
    std::swap (resolvedFile, other.resolvedFile);
    type = other.type;
    return *this;
}

MarkdownLink MarkdownLink::createWithoutRoot (const juce::String& linkText, Type t)
{
    MarkdownLink l ({}, linkText);

    // The parser can't decide on files without a root, so a caller who knows the type can set it
    // here.
    if (t != keepParsedType)
        l.type = t;

    return l;
}

MarkdownLink MarkdownLink::withRoot (const juce::File& newRoot, bool reparse) const
{
    if (reparse)
    {
        // The text form is parsed again, which finds the type and the file anew under the new
        // root. It doesn't contain the post data, so that is copied separately.
        MarkdownLink l (newRoot, toString (Everything));
        l.postData = postData;
        return l;
    }

    auto copy = *this;
    copy.root = newRoot;
    return copy;
}

MarkdownLink MarkdownLink::withAnchor (juce::String s) const
{
    // The stored anchor carries the "#", which AnchorWithoutHashtag cuts off blindly. An empty
    // text removes the anchor.
    if (s.isNotEmpty() && !s.startsWithChar ('#'))
        s = "#" + s;

    auto copy = *this;
    copy.anchorString = s;
    return copy;
}

MarkdownLink MarkdownLink::withExtraString (juce::String s) const
{
    // toString puts the colon in itself, so a stored one would be doubled.
    if (s.startsWithChar (':'))
        s = s.substring (1);

    auto copy = *this;
    copy.extraString = s;
    return copy;
}

MarkdownLink MarkdownLink::withPostData (const juce::String& s) const
{
    auto copy = *this;
    copy.postData = s;
    return copy;
}

MarkdownLink MarkdownLink::getChildUrl (const juce::String& childName) const
{
    return MarkdownLink (root, toString (UrlWithAnchor) + "/" + childName);
}

MarkdownLink MarkdownLink::getChildUrlWithRoot (const juce::String& childName) const
{
    return MarkdownLink (root, toString (UrlWithAnchor)).getChildUrl (childName);
}

juce::File MarkdownLink::usableRoot (const juce::File& rootOverride) const
{
    // An override that isn't an existing directory is ignored. The link's own root may be empty as
    // well, and isContainedPath then refuses the lookup.
    return rootOverride.isDirectory() ? rootOverride : root;
}

juce::String MarkdownLink::toString (Format f, const juce::File& rootOverride) const
{
    switch (f)
    {
    case Everything:
    {
        // URL, anchor, then colon and extra is the order the constructor takes apart, which lets
        // withRoot parse the result again.
        auto s = sanitizedURL + anchorString;

        if (extraString.isNotEmpty())
            s << ":" << extraString;

        return s;
    }
    case UrlWithAnchor:
        return sanitizedURL + anchorString;
    case LastPathComponent:
        return sanitizedURL.contains ("/") ? sanitizedURL.fromLastOccurrenceOf ("/", false, false) : sanitizedURL;
    case UrlWithoutAnchor:
        return sanitizedURL;
    case UrlSubPath:
        return juce::URL (sanitizedURL).getSubPath();
    case AnchorWithHashtag:
        return anchorString;
    case AnchorWithoutHashtag:
        return anchorString.substring (1);
    // The suffix follows the type: "/guide" with the anchor "#setup" gives "guide.html#setup" as a
    // file and "guide/index.html#setup" as a folder. Types without a suffix keep their URL, and a
    // lone "#" is dropped.
    case HtmlPath:
    {
        if (type == web)
            return sanitizedURL;

        auto s = sanitizedURL;

        if (type == file)
            s << ".html";
        else if (type == folder)
            s << "/index.html";
        else if (type == icon)
            s << ".png";

        if (anchorString.isNotEmpty() && anchorString != "#")
            s << anchorString;

        return s.substring (1);
    }
    case MarkdownLinkText:
        // The name can come from the document's header, so this format may read and parse a file.
        return "[" + getNameFromHeader() + "](" + toString (UrlWithAnchor) + ")";
    case MarkdownImageText:
        return "!" + toString (MarkdownLinkText);
    case IconName:
        return sanitizedURL.contains ("/images/icon_")
                   ? sanitizedURL.fromFirstOccurrenceOf ("/images/icon_", false, false)
                   : juce::String();
    case ContentFull:
    {
        auto r = usableRoot (rootOverride);

        if (!fileExists (r))
            return {};

        // Windows line ends are converted, because the header formats below search for "---"
        // followed by a bare line feed.
        return toFile (ContentFile, r).loadFileAsString().replace ("\r\n", "\n");
    }
    case ContentWithoutHeader:
    {
        auto content = toString (ContentFull, rootOverride);
        // For "---\nicon: x\n---\nText" this returns "Text", and ContentHeader returns all that
        // comes before it.
        return content.contains ("---\n") ? content.fromLastOccurrenceOf ("---\n", false, false) : content;
    }
    case ContentHeader:
    {
        auto content = toString (ContentFull, rootOverride);

        if (!content.contains ("---"))
            return {};

        // When no "---" is followed by a line feed, as when it ends the file, the whole content
        // counts as header.
        return content.contains ("---\n") ? content.upToLastOccurrenceOf ("---\n", true, false) : content;
    }
    }

    return {};
}

juce::File MarkdownLink::toFile (FileType kind, const juce::File& rootOverride) const
{
    auto r = usableRoot (rootOverride);

    // The file found while parsing is valid only for the link's own root; another root needs a
    // fresh lookup.
    if (resolvedFile.getFullPathName().isNotEmpty() && resolvedFile.existsAsFile() &&
        r.getFullPathName().equalsIgnoreCase (root.getFullPathName()))
        return resolvedFile;

    switch (kind)
    {
    case HtmlFile:
    {
        // HtmlPath can end in an anchor, which is not part of the file name.
        auto path = toString (HtmlPath).upToFirstOccurrenceOf ("#", false, false);
        return isContainedPath (r, path) ? r.getChildFile (path) : juce::File();
    }
    case ContentFile:
    {
        auto a = resolveLinkFile (r, sanitizedURL, 2);

        if (a.existsAsFile())
            return a;

        auto b = resolveLinkFile (r, sanitizedURL, 1);

        if (b.isDirectory())
            return b.getChildFile ("Readme.md");

        // The last attempt uses the text as written, for files whose real name differs from the
        // sanitized one. It is made only if that text contains a dot, and counts only if the file
        // exists. Otherwise the first candidate is returned, existing or not.
        if (!originalString.contains ("."))
            return a;

        auto path = originalString.startsWithChar ('/') ? originalString.substring (1) : originalString;

        if (isContainedPath (r, path))
        {
            auto d = r.getChildFile (path);

            if (d.existsAsFile())
                return d;
        }

        return a;
    }
    case PlainPath:
    {
        auto path = sanitizedURL.substring (1);
        return isContainedPath (r, path) ? r.getChildFile (path) : juce::File();
    }
    case ImageFile:
    {
        auto path = sanitizedURL.startsWithChar ('/') ? sanitizedURL.substring (1) : sanitizedURL;

        // Icon URLs carry no extension, so it is added here just as in HtmlPath.
        if (type == icon)
            path << ".png";

        return isContainedPath (r, path) ? r.getChildFile (path) : juce::File();
    }
    }

    return {};
}

bool MarkdownLink::fileExists (const juce::File& r) const
{
    if (type == web || type == icon)
        return false;

    return toFile (ContentFile, r).existsAsFile();
}

MarkdownHeader MarkdownLink::getHeaderFromFile (const juce::File& r) const
{
    // Only the header part goes to the parser. Nothing is cached, so each call reads the file
    // again.
    MarkdownParser p (toString (ContentHeader, r));
    p.parse();
    return p.getHeader();
}

juce::String MarkdownLink::getNameFromHeader() const
{
    if (root.isDirectory())
    {
        // Without keywords the first entry reads as an empty text, and the name falls back to the
        // file name.
        auto name = getHeaderFromFile (root).getKeywords()[0];

        if (name.isNotEmpty())
            return name;
    }

    return getPrettyFileName();
}

juce::String MarkdownLink::getPrettyFileName() const
{
    return getPrettyName (toString (LastPathComponent));
}

static juce::String& editBaseAddress()
{
    // One address is shared by all links and is created on first use.
    static juce::String base ("https://docs.example.invalid/edit/");
    return base;
}

void MarkdownLink::setEditBaseAddress (const juce::String& base)
{
    // getEditLink appends a path without a leading slash, so the address should end in one.
    editBaseAddress() = base;
}

juce::String MarkdownLink::getEditBaseAddress()
{
    return editBaseAddress();
}

juce::String MarkdownLink::getEditLink() const
{
    // "index.html" has to be replaced first, or a folder would end in "index.md":
    // "guide/index.html" becomes "guide/Readme.md", and "guide.html" becomes "guide.md".
    return getEditBaseAddress() + toString (HtmlPath).replace ("index.html", "Readme.md").replace (".html", ".md");
}

float MarkdownLink::applySizeToWidth (float width) const
{
    if (extraString.isEmpty())
        return width;

    const auto v = (float) MarkdownLinkHelpers::getSizeFromExtraString (extraString);
    // A negative size is a share of the width. For a width of 600, "50%" gives 300 and "300px"
    // gives 300, while "800px" stays at 600, since the result never exceeds the width.
    const auto limit = v > 0.0f ? v : -v * width;
    return juce::jmin (width, limit);
}

bool MarkdownLink::operator== (const MarkdownLink& other) const
{
    // Anchor, extra text, type and root are left out, so links to two places in one document are
    // equal, and so are two bare anchors.
    return toString (UrlWithoutAnchor) == other.toString (UrlWithoutAnchor);
}

bool MarkdownLink::equalsFull (const MarkdownLink& other) const
{
    // Anchor and extra text count here too, but root, type and post data still don't.
    return toString (Everything) == other.toString (Everything);
}

bool MarkdownLink::isChildOf (const MarkdownLink& parent) const
{
    // Only a folder, or a link whose kind is still open, can have children. A link to such a
    // parent also counts as its own child.
    if (parent.type != folder && parent.type != fileOrFolder)
        return false;

    return toString (UrlWithoutAnchor).startsWith (parent.toString (UrlWithoutAnchor));
}

} // namespace vezu
