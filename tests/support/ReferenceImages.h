// Rendered images against reference images kept in the project, with a small per-pixel
// tolerance, a share of pixels that may differ and a bound on differences in any one place.
// VEZU_UPDATE_REFERENCES=1 writes the references anew (a reference changes only by a deliberate
// commit); a failure writes the actual image and the difference into the temporary folder.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace juce
{
class Component;
}

namespace vezu::test
{

/** The component painted as its parent would paint it (paintEntireComponent with that
    ignoreAlphaLevel), into a cleared image of its size (at least one pixel each way) and format:
    over the background where one is given. */
juce::Image renderComponent (juce::Component& c, std::optional<juce::Colour> background = std::nullopt,
                             juce::Image::PixelFormat format = juce::Image::ARGB, bool ignoreAlphaLevel = true);

/** Replaces f whole (a reader never sees part of it); false when it can't be written. */
bool writePng (const juce::Image& img, const juce::File& f);

/** Adds a test failure when more than maxShare of the pixels differ from the reference
    folder/name.png by more than tolerance in any colour channel, or when more than a few of
    them (8) lie in one 16 x 16 square anywhere: a label or a cable that moved fails however
    small a share it covers, while anti-aliasing noise scattered in single pixels passes. With a
    neighbourhood above 0 a pixel also matches a reference pixel up to that many pixels away:
    glyph edges that font hinting moves by a pixel then still match. */
void expectMatchesReference (const juce::Image& actual, const juce::File& folder, const juce::String& name,
                             double maxShare = 0.002, int tolerance = 24, int neighbourhood = 0);

/** The same comparison without a failure: true when it would pass, and always while the
    references are being written anew. For waiting until something drawn has settled. */
bool matchesReference (const juce::Image& actual, const juce::File& folder, const juce::String& name,
                       double maxShare = 0.002, int tolerance = 24, int neighbourhood = 0);

/** The same comparison against an image at hand; name labels the failure and its files. */
void expectMatchesImage (const juce::Image& actual, const juce::Image& expected, const juce::String& name,
                         double maxShare = 0.002, int tolerance = 24, int neighbourhood = 0);

} // namespace vezu::test
