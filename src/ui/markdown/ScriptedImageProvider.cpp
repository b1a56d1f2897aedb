/*
 * Answers image links in markdown text from a list of entries handed over by a script. The
 * constructor turns the list into entries, each holding its link and either a path to draw or a
 * pool image to fetch. A request walks them in list order, compares links without their anchors
 * and returns the first valid picture, fitted to the wanted width. Each entry keeps its last
 * picture, so asking again at the same width draws nothing new.
 */
#include "ui/markdown/ScriptedImageProvider.h"

#include "scripting/api/core/ApiHelpers.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/content/ScriptControlHelpers.h"
#include "ui/markdown/MarkdownProviders.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

namespace
{
// Scaling divides by the path's extent, so a flat line with zero width or height is refused, as
// are NaN or infinite bounds.
bool pathFitsSquareOf (const juce::Path& p, float size)
{
    const auto b = p.getBounds();
    return size > 0.0f && std::isnormal (b.getWidth()) && std::isnormal (b.getHeight()) && std::isfinite (b.getX()) &&
           std::isfinite (b.getY());
}
} // namespace

MarkdownObject::ScriptedImageProvider::ScriptedImageProvider (MarkdownParser* parent, MainController* mc,
                                                              const juce::var& d)
    : ImageProvider (parent), ControlledObject (mc), data (d)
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
            // Any type other than "Path", a missing one included, becomes a pool image.
            e = std::make_unique<ImageEntry> (mc, item["Reference"].toString());
        }

        e->link = MarkdownLink::createWithoutRoot (item["URL"].toString());
        entries.push_back (std::move (e));
    }
}

MarkdownObject::ScriptedImageProvider::ImageEntry::ImageEntry (MainController* mc, const juce::String& reference)
    : ControlledObject (mc)
{
    if (reference.isNotEmpty() && mc != nullptr)
    {
        using namespace ScriptingApi::ScriptControlHelpers;
        image = loadProjectImage (*mc, projectImageReference (*mc, reference));
    }
}

juce::Image MarkdownObject::ScriptedImageProvider::PathEntry::makeImage (float width)
{
    // The fraction is dropped: a width of 99.7 gives a 99 pixel square, and 0.5 gives no image.
    const auto size = (int) width;

    if (size <= 0)
        return {};

    juce::Image img (juce::Image::ARGB, size, size, true);

    // The stored path itself is rescaled, so a later width starts from the last fitted shape. A
    // refused path keeps its own coordinates.
    if (pathFitsSquareOf (path, (float) size))
        path.applyTransform (path.getTransformToScaleToFit (0.0f, 0.0f, (float) size, (float) size, true));

    if (!path.isEmpty())
    {
        juce::Graphics g (img);
        g.setColour (colour);
        g.fillPath (path);
    }

    return img;
}

juce::Image MarkdownObject::ScriptedImageProvider::getImage (const MarkdownLink& link, float width)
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

        // A failed image is not remembered, and the search goes on to later entries with the same
        // link.
        if (auto img = MarkdownImages::fitToWidth (e.makeImage (w), w); img.isValid())
        {
            e.lastWidth = w;
            e.lastImage = img;
            return img;
        }
    }

    return {};
}

MarkdownParser::ImageProvider* MarkdownObject::ScriptedImageProvider::clone (MarkdownParser* newParent) const
{
    return new ScriptedImageProvider (newParent, const_cast<MainController*> (getMainController()), data);
}

} // namespace vezu::ScriptingObjects
