// The "SVG" object: a vector image handed to a script as zstd-compressed, base-64 encoded text
// and drawn with Graphics.drawSVG.
//
// Threads: made on the scripting thread; the text is parsed, fitted and drawn on the message
// thread only, so the drawable needs no lock.
#pragma once

#include "runtime/scripting/ConstScriptingObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::ScriptingObjects
{

class SVGObject final : public ConstScriptingObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SVGObject>;

    /** Decodes the text at once and posts its parse to the message thread. */
    SVGObject (JavascriptProcessor* p, const juce::String& encodedText);
    ~SVGObject() override;

    juce::Identifier getObjectTypeName() const override { return "SVG"; }
    juce::String getDebugName() const override { return "SVG"; }
    bool objectExists() const override { return true; }

    /** Message thread: nothing until the parse has run (or when the text did not parse). */
    void draw (juce::Graphics& g, juce::Rectangle<float> area, float opacity);

    /** Message thread. */
    bool isReady() const noexcept { return svg != nullptr; }

    /** The number of times the drawable was fitted to a new area. */
    int getNumFits() const noexcept { return numFits; }

    /** The object a value holds, or null. */
    static SVGObject* fromVar (const juce::var& value);

    /** The encoded form the constructor accepts (tests, tools). */
    static juce::String encode (const juce::String& svgText);

private:
    juce::Rectangle<float> lastBounds;
    std::unique_ptr<juce::Drawable> svg;
    int numFits = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SVGObject)
};

} // namespace vezu::ScriptingObjects
