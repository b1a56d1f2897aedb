/*
 * Holds a vector drawing that is unpacked in the constructor, parsed later by a posted call and
 * drawn once that call has filled svg. Until then, or when decoding or parsing fails, svg stays
 * null and draw does nothing. Each draw compares its area with the last one and refits the
 * drawable only on a change.
 */
#include "scripting/drawing/SVGObject.h"

#include "pools/compression/ZCompressor.h"
#include "runtime/text/TextReaders.h"
#include "runtime/updaters/SafeLambda.h"
#include "runtime/gui/ImageDecoding.h"
#include "runtime/text/XmlFiles.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

SVGObject::SVGObject (JavascriptProcessor* p, const juce::String& encodedText) : ConstScriptingObject (p, 0)
{
    juce::MemoryBlock compressed;
    juce::String text;

    // A bad encoding or frame leaves the text empty: the object then never draws.
    if (readBase64Block (encodedText, compressed) && compressed.getSize() > 0)
        zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().expandToString (compressed, text);

    if (text.isEmpty())
        return;

    // The text is captured by value because the constructor's locals are gone by the time the call
    // runs.
    SafeAsyncCall::callAsync<SVGObject> (*this,
                                         [text] (SVGObject& self)
                                         {
                                             if (auto xml = parseXmlText (text))
                                             {
                                                 // Runs before the drawable is built, because
                                                 // createFromSVG reads the tree this call works on.
                                                 ImageDecoding::removeUndecodableImages (*xml);

                                                 if (auto d = juce::Drawable::createFromSVG (*xml))
                                                     self.svg = std::move (d);
                                             }
                                         });
}

SVGObject::~SVGObject()
{
    masterReference.clear();
}

void SVGObject::draw (juce::Graphics& g, juce::Rectangle<float> area, float opacity)
{
    if (svg == nullptr)
        return;

    // Rectangle equality is false for NaN values, so those refit as well.
    if (!(area == lastBounds))
    {
        // The drawable keeps this transform, so a second draw into the same area reuses it and
        // numFits rises by one, not two.
        svg->setTransformToFit (area, juce::RectanglePlacement::centred);
        lastBounds = area;
        ++numFits;
    }

    svg->draw (g, opacity);
}

SVGObject* SVGObject::fromVar (const juce::var& value)
{
    // A value holding no object, or one of another type, gives null.
    return dynamic_cast<SVGObject*> (value.getObject());
}

juce::String SVGObject::encode (const juce::String& svgText)
{
    juce::MemoryBlock compressed;
    zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compressString (svgText, compressed);
    return compressed.toBase64Encoding();
}

} // namespace vezu::ScriptingObjects
