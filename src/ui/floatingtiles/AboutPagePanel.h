// The "AboutPagePanel" panel: product name, version, engine version, build date, a notice and
// a web address in one text block, optionally over the project's "about.png".
#pragma once

#include "pools/pools/SharedPool.h"
#include "ui/floatingtiles/FloatingTileContent.h"

namespace vezu
{

class AboutPagePanel : public FloatingTileContent, public juce::Component
{
public:
    enum SpecialPanelIds
    {
        ShowProductName = FloatingTileContent::numPropertyIds,
        UseCustomImage,
        CopyrightNotice,
        ShowVersion,
        BuildDate,
        WebsiteURL,
        numSpecialPanelIds
    };

    explicit AboutPagePanel (FloatingTile* parent);
    ~AboutPagePanel() override;

    static juce::Identifier getPanelId() { return "AboutPagePanel"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;

    void rebuildText();

    /** The text block and where it is drawn. */
    const juce::AttributedString& getText() const noexcept { return text; }
    juce::Rectangle<int> getTextArea() const;

    /** "4 Dec 2026": the day, the English month abbreviation and the year. */
    static juce::String formatBuildDate (const juce::Time& t);

    void paint (juce::Graphics& g) override;

private:
    juce::Image customImage;
    juce::AttributedString text;
    juce::String noticeText;
    bool showProductName = true;
    bool useCustomImage = false;
    bool showVersion = true;
    bool showBuildDate = true;
    juce::String websiteUrl;
};

} // namespace vezu
