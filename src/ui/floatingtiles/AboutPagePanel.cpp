/*
 * Builds one attributed text from six saved properties and paints it over a flat background, with
 * the project's about.png behind it when the custom image is on. The constructor registers the
 * property names and defaults, and fromDynamicObject copies the stored values into members and
 * then calls rebuildText, which makes the text and fetches the image. paint draws those cached
 * results and loads nothing itself. The text is therefore empty until rebuildText has run once,
 * and a changed font or colour shows in it after the next rebuild.
 */
#include "ui/floatingtiles/AboutPagePanel.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/expansions/ExpansionHandler.h"
#include "pools/references/PoolEntryReference.h"

namespace vezu
{

namespace
{
const char* const productName = "Orvallis";
const char* const productVersion = "1.0.1";
const char* const engineVersion = "4.1.0";
// In the order of SpecialPanelIds: the constructor passes the first id with the whole list, and
// toDynamicObject picks the names by number. A new property needs the same place in both.
const char* const keys[] = { "ShowProductName", "UseCustomImage", "CopyrightNotice",
                             "ShowVersion",     "BuildDate",      "WebsiteURL" };
} // namespace

AboutPagePanel::AboutPagePanel (FloatingTile* parent) : FloatingTileContent (parent)
{
    // The defaults here stand in for properties a saved object lacks, so they should agree with
    // the initial values of the members in the header.
    addPanelProperties (ShowProductName, { { keys[0], true },
                                           { keys[1], false },
                                           { keys[2], "" },
                                           { keys[3], true },
                                           { keys[4], true },
                                           { keys[5], "" } });

    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0xff000000 },
                                               { ColourHolder::textColour, 0xffffffff },
                                               { ColourHolder::itemColour1, 0xffffffff } });

    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
}

AboutPagePanel::~AboutPagePanel() = default;

juce::var AboutPagePanel::toDynamicObject() const
{
    auto obj = FloatingTileContent::toDynamicObject();

    // The six values are written even when they equal their defaults, on top of what the base
    // class stored.
    if (auto* d = obj.getDynamicObject())
    {
        d->setProperty (keys[0], showProductName);
        d->setProperty (keys[1], useCustomImage);
        d->setProperty (keys[2], noticeText);
        d->setProperty (keys[3], showVersion);
        d->setProperty (keys[4], showBuildDate);
        d->setProperty (keys[5], websiteUrl);
    }

    return obj;
}

void AboutPagePanel::fromDynamicObject (const juce::var& object)
{
    // The base class reads first, because rebuildText at the end uses the font and the colours it
    // holds.
    FloatingTileContent::fromDynamicObject (object);

    noticeText = getPropertyWithDefault (object, CopyrightNotice).toString();
    showVersion = (bool) getPropertyWithDefault (object, ShowVersion);
    showBuildDate = (bool) getPropertyWithDefault (object, BuildDate);
    websiteUrl = getPropertyWithDefault (object, WebsiteURL).toString();
    showProductName = (bool) getPropertyWithDefault (object, ShowProductName);
    useCustomImage = (bool) getPropertyWithDefault (object, UseCustomImage);

    rebuildText();
}

juce::String AboutPagePanel::formatBuildDate (const juce::Time& t)
{
    return juce::String (t.getDayOfMonth()) + " " + t.getMonthName (true) + " " + juce::String (t.getYear());
}

void AboutPagePanel::rebuildText()
{
    // Text and image both start from nothing, so calling this repeatedly does not pile up lines,
    // and switching the custom image off drops the old picture.
    text.clear();
    customImage = {};

    if (useCustomImage)
    {
        // Without a host or an expansion handler the image stays invalid; paint then shows the
        // background and the text alone.
        if (auto* host = getModuleHost(); host != nullptr && host->getExpansionHandler() != nullptr)
        {
            const juce::String reference ("{PROJECT_FOLDER}about.png");
            auto* expansions = host->getExpansionHandler();
            auto* handler = expansions->getFileHandler (reference);
            // The reference is resolved through the file handler that answers for it, or with a
            // null resolver when there is none.
            const PoolEntryReference ref (handler != nullptr ? handler->getReferenceResolver() : nullptr, reference,
                                          FileHandlerBase::Images);

            // juce::Image shares its pixels by reference count, so the copy in customImage keeps
            // them alive after the handle goes out of scope.
            if (auto handle = expansions->loadImageFromReference (ref, LoadWeak))
                if (auto* img = handle.getData())
                    customImage = *img;
        }
    }

    const auto font = getFont();
    const auto big = font.withHeight (18.0f);
    const auto& c = getColourHolder();
    const auto textColour = c.getColour (ColourHolder::textColour);

    if (showProductName)
        text.append (juce::String (productName) + "\n\n", big, c.getColour (ColourHolder::itemColour1));

    if (showVersion)
        text.append (juce::String ("Version: ") + productVersion + "\n\n", font, textColour);

    // This line has no switch and is present in all configurations. Its leading newline adds to
    // the two that end the version line, which leaves two blank lines between them.
    text.append (juce::String ("\nBuilt with VEZU Version ") + engineVersion + "\n", font, textColour);

    if (showBuildDate)
        text.append ("Build Time: " + formatBuildDate (juce::Time::getCompilationDate()) + "\n", font, textColour);

    // An empty notice or address adds no line at all, not a blank one.
    if (noticeText.isNotEmpty())
        text.append (noticeText + "\n", font, textColour);

    if (websiteUrl.isNotEmpty())
        text.append (websiteUrl + "\n", font, textColour);

    repaint();
}

juce::Rectangle<int> AboutPagePanel::getTextArea() const
{
    // Without the image option the text fills the whole panel. With it, the text keeps to a strip
    // of at most 150 pixels at the bottom with a margin of 10: a 400 x 300 panel gives h = 150 and
    // the area (10, 160, 380, 130). The limits at 0 keep a tiny panel from producing a negative
    // size.
    if (!useCustomImage)
        return getLocalBounds();

    const int h = juce::jmin (getHeight(), 150);
    return { 10, getHeight() - h + 10, juce::jmax (getWidth() - 20, 0), juce::jmax (h - 20, 0) };
}

// The page's own colours and text area, as the about panel's own description paints them. The
// engine utilities' description adds an about text of its own (a fixed dark background, the text
// from (40, 150), a line on an outside FFT library) for this panel; there is none: the panel's
// description holds, and this build links no such library, so the line would be untrue.
void AboutPagePanel::paint (juce::Graphics& g)
{
    g.fillAll (getColourHolder().getColour (ColourHolder::bgColour));

    // Scaled to fit with its proportions kept, so the background colour stays visible beside an
    // image of another shape. The text is drawn afterwards to lie on top.
    if (useCustomImage && customImage.isValid())
        g.drawImage (customImage, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);

    text.draw (g, getTextArea().toFloat());
}

} // namespace vezu
