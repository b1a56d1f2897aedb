// SVG objects: the accepted encoding, the deferred parse, fitting once per area.

#include "support/MessageLoop.h"
#include "support/ModuleHostFixtures.h"

#include "scripting/drawing/SVGObject.h"

namespace vezu::test
{
namespace
{
using ScriptingObjects::SVGObject;

const juce::String redSquare = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                               "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";

juce::Image drawInto (SVGObject& svg, juce::Rectangle<float> area)
{
    juce::Image img (juce::Image::ARGB, 40, 20, true, juce::SoftwareImageType());
    juce::Graphics g (img);
    svg.draw (g, area, 1.0f);
    return img;
}
} // namespace

TEST (SVGObject, DrawsOnceTheMessageThreadParsedItAndFitsEachNewAreaOnce)
{
    SVGObject::Ptr svg (new SVGObject (nullptr, SVGObject::encode (redSquare)));

    // The parse waits for the message loop.
    EXPECT_FALSE (svg->isReady());
    EXPECT_EQ (drawInto (*svg, { 0, 0, 40, 20 }).getPixelAt (20, 10).getAlpha(), 0);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return svg->isReady(); }, 20000));

    // Proportions kept and centred: a 20 x 20 square in the middle of 40 x 20.
    const auto img = drawInto (*svg, { 0, 0, 40, 20 });
    EXPECT_EQ (img.getPixelAt (20, 10).getARGB(), 0xffff0000u);
    EXPECT_EQ (img.getPixelAt (5, 10).getAlpha(), 0);

    drawInto (*svg, { 0, 0, 40, 20 });
    EXPECT_EQ (svg->getNumFits(), 1);
    drawInto (*svg, { 0, 0, 20, 20 });
    drawInto (*svg, { 0, 0, 40, 20 });
    EXPECT_EQ (svg->getNumFits(), 3);
}

TEST (SVGObject, TextItCannotDecodeOrParseNeverDraws)
{
    const juce::String texts[] = { "", "not base64 at all", redSquare, SVGObject::encode ("<svg unclosed"),
                                   SVGObject::encode ("") };
    juce::ReferenceCountedArray<SVGObject> objects;

    for (const auto& t : texts)
        objects.add (new SVGObject (nullptr, t));

    // Dropped before its parse ran: the job finds nothing to change.
    SVGObject::Ptr (new SVGObject (nullptr, SVGObject::encode (redSquare)));

    SVGObject::Ptr marker (new SVGObject (nullptr, SVGObject::encode (redSquare)));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return marker->isReady(); }, 20000));

    for (int i = 0; i < objects.size(); ++i)
    {
        EXPECT_FALSE (objects[i]->isReady()) << i;
        EXPECT_EQ (drawInto (*objects[i], { 0, 0, 40, 20 }).getPixelAt (20, 10).getAlpha(), 0) << i;
    }
}

} // namespace vezu::test
