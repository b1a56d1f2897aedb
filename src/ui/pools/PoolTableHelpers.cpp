/*
 * Builds the icon paths by name and renders pooled data into small images. A null item leads to a
 * placeholder before anything is read from it. The sample map and MIDI previews draw on a
 * transparent canvas of fixed height, while pictures are scaled or cropped by their proportions
 * and audio is left to the thumbnail renderer.
 */
#include "ui/pools/PoolTableHelpers.h"

#include "processors/midi/VezuMidiSequence.h"
#include "ui/complexdata/VezuAudioThumbnail.h"
#include "runtime/gui/PathFactory.h"
#include "streaming/monolith/ZevuMonolithInfo.h"
#include "ui/markdown/MarkdownLink.h"

namespace vezu::PoolTableHelpers
{

namespace
{
juce::Path previewIcon()
{
    // An eye.
    juce::Path p;
    p.startNewSubPath (0.0f, 10.0f);
    p.quadraticTo (10.0f, 0.0f, 20.0f, 10.0f);
    p.quadraticTo (10.0f, 20.0f, 0.0f, 10.0f);
    p.closeSubPath();
    p.addEllipse (6.5f, 6.5f, 7.0f, 7.0f);
    // The even-odd rule turns the inner circle into a hole; with non-zero winding it could be
    // filled along with the outline.
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Path reloadIcon()
{
    juce::Path arc;
    // The angles run clockwise from the top, so the ring stays open around 12 o'clock, where the
    // arrow head is added.
    arc.addCentredArc (10.0f, 10.0f, 8.0f, 8.0f, 0.0f, 0.4f, 5.4f, true);
    auto p = PathFactory::stroked (arc, 2.5f);
    p.addTriangle (10.0f, -1.0f, 16.0f, 3.0f, 10.0f, 7.0f);
    return p;
}

juce::Image missing (float width)
{
    return ImagePool::createMissingImage (int (width), 150);
}
} // namespace

juce::Path Factory::createPath (const juce::String& name) const
{
    const auto key = getIconKey (name);

    registerId ("preview");
    registerId ("reload");

    if (key == "preview")
        return previewIcon();

    if (key == "reload")
        return reloadIcon();

    return {};
}

juce::Image createImagePreview (const juce::Image* image, float width)
{
    if (image == nullptr)
        return missing (width);

    // A picture without pixels (a failed decode) has no proportions: it stays a null image.
    if (!image->isValid())
        return {};

    const auto iw = image->getWidth(), ih = image->getHeight();
    const auto r = float (iw) / float (ih);

    // Wider than asked: scaled down to the width, so 1000 x 500 at width 256 becomes 256 x 128.
    if (float (iw) > width)
        return image->rescaled (juce::jmax (1, int (width)), juce::jmax (1, int (width / r)));

    // Very tall pictures are cropped, not scaled: 100 x 1600 shows its top 100 x 200.
    if (ih >= 1600)
        return image->getClippedImage ({ 0, 0, iw, 2 * iw });

    // The rest keep their size up to a height of 500: 200 x 800 becomes 125 x 500, and 100 x 40
    // stays as it is.
    const auto h = juce::jmin (ih, 500);
    return image->rescaled (juce::jmax (1, int (float (h) * r)), h);
}

juce::Image createAudioFilePreview (const juce::AudioBuffer<float>* buffer, float width)
{
    if (buffer == nullptr)
        return missing (width);

    return VezuAudioThumbnail::renderPreviewImage (*buffer, juce::jmax (1, int (width)));
}

juce::Rectangle<int> getSampleZone (const juce::ValueTree& sample, int width)
{
    // The mapping's one range reader; its bytes are read back as signed here.
    const auto range = ZevuMonolithInfo::readKeyRange (sample);
    const auto byte = [&] (size_t i) { return int (juce::int8 (range[i])); };

    const auto loKey = byte (0), hiKey = byte (1), loVel = byte (2), hiVel = byte (3);
    // Both ranges include their upper end, hence the + 1. At width 256, keys 60 to 71 start at x
    // 120 and are 24 wide. High velocities lie at the top: 0 to 127 gives y 1 and height 127.
    return { loKey * width / 128, 128 - hiVel, (hiKey - loKey + 1) * width / 128, (hiVel - loVel + 1) * 127 / 128 };
}

juce::Image createSampleMapPreview (const juce::ValueTree* sampleMap, float width)
{
    const auto w = int (width);

    if (sampleMap == nullptr)
        return ImagePool::createMissingImage (w, 150);

    // The image is at least one pixel wide, even for a width of 0.
    juce::Image img (juce::Image::ARGB, juce::jmax (1, w), 128, true);
    juce::Graphics g (img);
    g.setColour (juce::Colours::white.withAlpha (juce::uint8 (0x33)));
    g.drawRect (0, 0, w, 128, 1);

    for (const auto& sample : *sampleMap)
    {
        const auto zone = getSampleZone (sample, w);
        // The colour is translucent, so overlapping zones add up to a brighter area, and the
        // outline drawn over the fill keeps their borders visible.
        g.fillRect (zone);
        g.drawRect (zone, 1);
    }

    return img;
}

juce::Image createMidiFilePreview (const SharedFileReference<juce::MidiFile>* midi, float width)
{
    if (midi == nullptr || midi->getFile() == nullptr)
        return missing (width);

    // The sequence is loaded from a copy, so the shared file in the pool stays untouched.
    const auto copy = *midi->getFile();
    VezuMidiSequence sequence;
    sequence.loadFrom (copy);

    const auto w = juce::jmax (1, int (width));
    juce::Image img (juce::Image::ARGB, w, 200, true);
    juce::Graphics g (img);
    g.setColour (juce::Colours::white);
    g.fillRectList (sequence.getRectangleList ({ 0.0f, 0.0f, float (w), 200.0f }));
    return img;
}

} // namespace vezu::PoolTableHelpers
