#include "ui/markdown/ScriptedMarkdownAction.h"

#include "control/FontProvider.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "scripting/api/core/ApiHelpers.h"
#include "ui/markdown/MarkdownProviders.h"

namespace vezu
{

namespace
{
MarkdownParser::StringWidthFunction widthFunction (MainController* mc)
{
    if (mc == nullptr)
        return {};

    // Embedded fonts measure with their width tables, everything else with the default font.
    return [mc] (const juce::Font& f, const juce::String& text)
    {
        return hostOf (mc)->getFontProvider().measureTextWidth (f.getTypefaceName(), text, f.getHeight(),
                                                                f.getExtraKerningFactor());
    };
}

bool fitsSquare (const juce::Path& p, float size)
{
    const auto b = p.getBounds();
    return size > 0.0f && std::isnormal (b.getWidth()) && std::isnormal (b.getHeight()) && std::isfinite (b.getX()) &&
           std::isfinite (b.getY());
}
} // namespace

ScriptedMarkdownAction::ScriptedMarkdownAction (MainController* m) : mc (m), renderer ("", widthFunction (m)) {}

void ScriptedMarkdownAction::registerFactory()
{
    setFactory ([] (MainController* m) -> Ptr { return new ScriptedMarkdownAction (m); });
}

void ScriptedMarkdownAction::setText (const juce::String& text)
{
    renderer.setNewText (text);
}

void ScriptedMarkdownAction::setStyleData (const juce::var& styleObject)
{
    MarkdownStyleData style;
    style.fromDynamicObject (styleObject,
                             [this] (const juce::String& name) {
                                 return mc != nullptr ? hostOf (mc)->getFontProvider().getFontFromString (name, 14.0f)
                                                      : juce::Font (14.0f);
                             });
    renderer.setStyleData (style);
}

juce::var ScriptedMarkdownAction::getStyleData() const
{
    return renderer.getStyleData().toDynamicObject (false);
}

float ScriptedMarkdownAction::getHeightForWidth (float width)
{
    return renderer.getHeightForWidth (width, false);
}

void ScriptedMarkdownAction::setImageProvider (const juce::var& entries)
{
    renderer.clearResolvers();
    renderer.setImageProvider (new ScriptedImageProvider (&renderer, mc, entries));
}

void ScriptedMarkdownAction::draw (juce::Graphics& g, juce::Rectangle<float> a)
{
    renderer.draw (g, a);
}

// Image provider ---------------------------------------------------------------------------------

ScriptedMarkdownAction::ScriptedImageProvider::ScriptedImageProvider (MarkdownParser* parent, MainController* m,
                                                                      const juce::var& d)
    : ImageProvider (parent), mc (m), data (d)
{
    auto* list = d.getArray();

    if (list == nullptr)
        return;

    for (const auto& item : *list)
    {
        std::unique_ptr<Entry> e;

        if (item["Type"].toString() == "Path")
        {
            auto p = std::make_unique<PathEntry>();
            ApiHelpers::loadPathFromData (p->path, item["Data"]);

            if (item.hasProperty ("Colour"))
                p->colour = juce::Colour (VarConversions::toColour (item["Colour"]));

            e = std::move (p);
        }
        else
        {
            auto i = std::make_unique<ImageEntry>();

            if (const auto reference = item["Reference"].toString(); reference.isNotEmpty() && mc != nullptr)
            {
                using namespace ScriptingApi::ScriptControlHelpers;
                i->image = loadProjectImage (*mc, projectImageReference (*mc, reference));
            }

            e = std::move (i);
        }

        e->link = MarkdownLink::createWithoutRoot (item["URL"].toString());
        entries.push_back (std::move (e));
    }
}

juce::Image ScriptedMarkdownAction::ScriptedImageProvider::PathEntry::makeImage (float width)
{
    const auto size = (int) width;

    if (size <= 0)
        return {};

    juce::Image img (juce::Image::ARGB, size, size, true);

    if (fitsSquare (path, (float) size))
        path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, (float) size, (float) size, true));

    if (!path.isEmpty())
    {
        juce::Graphics g (img);
        g.setColour (colour);
        g.fillPath (path);
    }

    return img;
}

juce::Image ScriptedMarkdownAction::ScriptedImageProvider::getImage (const MarkdownLink& link, float width)
{
    const auto url = link.toString (MarkdownLink::UrlWithoutAnchor);

    for (auto& entry : entries)
    {
        auto& e = *entry;

        if (e.link.toString (MarkdownLink::UrlWithoutAnchor) != url)
            continue;

        const auto w = link.applySizeToWidth (width);

        if (w == 0.0f)
            continue;

        if (w == e.lastWidth && e.lastImage.isValid())
            return e.lastImage;

        if (auto img = MarkdownImages::fitToWidth (e.makeImage (w), w); img.isValid())
        {
            e.lastWidth = w;
            e.lastImage = img;
            return img;
        }
    }

    return {};
}

MarkdownParser::ImageProvider* ScriptedMarkdownAction::ScriptedImageProvider::clone (MarkdownParser* newParent) const
{
    return new ScriptedImageProvider (newParent, mc, data);
}

} // namespace vezu
