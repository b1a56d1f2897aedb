// The interface layer's markdown draw action for script markdown objects: it owns the renderer
// and the image provider that scripts fill with path and pool-image entries.
#pragma once

#include "scripting/drawing/MarkdownObject.h"
#include "ui/markdown/MarkdownRenderer.h"

#include "pools/pools/SharedPool.h"

namespace vezu
{

class ScriptedMarkdownAction final : public DrawActions::MarkdownAction
{
public:
    explicit ScriptedMarkdownAction (MainController* mc);

    /** Makes script markdown objects use this class; call once at start-up. */
    static void registerFactory();

    void setText (const juce::String& text) override;
    void setStyleData (const juce::var& styleObject) override;
    juce::var getStyleData() const override;
    float getHeightForWidth (float width) override;
    void setImageProvider (const juce::var& entries) override;
    using DrawActions::MarkdownAction::draw;
    void draw (juce::Graphics& g, juce::Rectangle<float> area) override;

    MarkdownRenderer& getRenderer() noexcept { return renderer; }

    /** Images for image links: entries that draw a path or name an image of the project's pool. */
    class ScriptedImageProvider final : public MarkdownParser::ImageProvider
    {
    public:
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

        /** An image of the project's pool. */
        struct ImageEntry final : Entry
        {
            juce::Image makeImage (float) override { return image ? *image.getData() : juce::Image(); }

            PoolEntryHandle<juce::Image> image;
        };

        MainController* mc;
        juce::var data;
        std::vector<std::unique_ptr<Entry>> entries;
    };

private:
    MainController* mc;
    MarkdownRenderer renderer;
};

} // namespace vezu
