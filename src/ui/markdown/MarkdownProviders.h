// The image providers and link resolvers of the markdown core: icons from named paths, pictures
// from the web through a cache folder, pictures and SVG files from a folder, pages from files,
// and the table of contents of a folder.

#pragma once

#include "ui/markdown/MarkdownParser.h"
#include "runtime/gui/PathFactory.h"

namespace vezu
{

namespace MarkdownImages
{
// Shrinks a picture to the width (never enlarges); width 0 gives no image.
juce::Image fitToWidth (const juce::Image& img, float width);
} // namespace MarkdownImages

class MarkdownParser::FileBasedImageProvider : public ImageProvider
{
public:
    FileBasedImageProvider (MarkdownParser* p, const juce::File& root) : ImageProvider (p), rootDirectory (root) {}

    int getPriority() const override { return 1; }
    juce::Image getImage (const MarkdownLink& link, float width) override;
    ImageProvider* clone (MarkdownParser* newParent) const override
    {
        return new FileBasedImageProvider (newParent, rootDirectory);
    }
    juce::Identifier getId() const override;

private:
    juce::File rootDirectory;
};

class MarkdownParser::URLImageProvider : public ImageProvider
{
public:
    /** Creates the cache folder when it is not one yet. */
    URLImageProvider (const juce::File& cacheFolder, MarkdownParser* p)
        : ImageProvider (p), imageDirectory (cacheFolder)
    {
        if (imageDirectory != juce::File() && !imageDirectory.isDirectory())
            imageDirectory.createDirectory();
    }

    int getPriority() const override { return 3; }
    juce::Image getImage (const MarkdownLink& link, float width) override;
    ImageProvider* clone (MarkdownParser* newParent) const override
    {
        return new URLImageProvider (imageDirectory, newParent);
    }
    juce::Identifier getId() const override;

    // The cache file of a web link, or an empty file when its path would leave the cache folder.
    juce::File getCacheFile (const MarkdownLink& link) const;

private:
    juce::File imageDirectory;
};

class MarkdownParser::GlobalPathProvider : public ImageProvider
{
public:
    // The factories shared by every icon provider of the process.
    struct Factories
    {
        void add (PathFactory* f);
        juce::OwnedArray<PathFactory> list;
    };

    explicit GlobalPathProvider (MarkdownParser* p) : ImageProvider (p) {}

    int getPriority() const override { return 5; }
    juce::Image getImage (const MarkdownLink& link, float width) override;
    ImageProvider* clone (MarkdownParser* newParent) const override { return new GlobalPathProvider (newParent); }
    juce::Identifier getId() const override;

    Factories& getFactories() { return *factories; }

private:
    juce::SharedResourcePointer<Factories> factories;
};

class MarkdownParser::FileLinkResolver : public LinkResolver
{
public:
    explicit FileLinkResolver (const juce::File& root) : rootDirectory (root) {}

    juce::String resolveURL (const MarkdownLink& link) override;
    LinkResolver* clone (MarkdownParser*) const override { return new FileLinkResolver (rootDirectory); }
    juce::Identifier getId() const override;
    int getPriority() const override { return 1; }

private:
    juce::File rootDirectory;
};

class MarkdownParser::FolderTocCreator : public LinkResolver
{
public:
    explicit FolderTocCreator (const juce::File& root) : rootDirectory (root) {}

    juce::String resolveURL (const MarkdownLink& link) override;
    LinkResolver* clone (MarkdownParser*) const override { return new FolderTocCreator (rootDirectory); }
    juce::Identifier getId() const override;
    int getPriority() const override { return 1; }

private:
    juce::File rootDirectory;
};

} // namespace vezu
