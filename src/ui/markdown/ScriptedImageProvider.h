// The image provider a script markdown object installs with setImageProvider: entries that draw
// a path or name an image of the project's pool, each answering one image link.
//
// It is a member of the script markdown object, but the markdown parser it serves belongs to the
// interface layer: the object only declares it, and it is defined here.
#pragma once

#include "control/ControlledObject.h"
#include "pools/pools/SharedPool.h"
#include "scripting/drawing/MarkdownObject.h"
#include "ui/markdown/MarkdownParser.h"

#include <memory>
#include <vector>

namespace vezu::ScriptingObjects
{

class MarkdownObject::ScriptedImageProvider final : public MarkdownParser::ImageProvider, public ControlledObject
{
public:
    /** Entries from the script's list; anything but an array gives none. */
    ScriptedImageProvider (MarkdownParser* parent, MainController* mc, const juce::var& data);

    int getPriority() const override { return 5; }
    juce::Image getImage (const MarkdownLink& link, float width) override;
    ImageProvider* clone (MarkdownParser* newParent) const override;
    juce::Identifier getId() const override { return "ScriptedImageProvider"; }

private:
    /** One entry of the script's list: the link it answers and the image it makes. */
    struct Entry
    {
        virtual ~Entry() = default;
        virtual juce::Image makeImage (float width) = 0;

        MarkdownLink link;

        // The last image made, shared by every link to the entry at that width.
        float lastWidth = -1.0f;
        juce::Image lastImage;
    };

    /** A path drawn in a colour into a square of the width. */
    struct PathEntry final : Entry
    {
        juce::Image makeImage (float width) override;

        juce::Path path;
        juce::Colour colour{ 0xff888888 };
    };

    /** An image of the project's pool, found from its reference. */
    struct ImageEntry final : ControlledObject, Entry
    {
        ImageEntry (MainController* mc, const juce::String& reference);

        juce::Image makeImage (float) override { return image ? *image.getData() : juce::Image(); }

        PoolEntryHandle<juce::Image> image;
    };

    juce::var data;
    std::vector<std::unique_ptr<Entry>> entries;
};

} // namespace vezu::ScriptingObjects
