/*
 * Connects script markdown objects to the markdown renderer. Once the factory is registered, each
 * action it makes owns one renderer, and text, style, height queries and drawing all pass to it.
 * The controller supplies the fonts: for measuring text while wrapping, and for resolving font
 * names in a style object.
 */
#include "ui/markdown/ScriptedMarkdownAction.h"

#include "control/FontProvider.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "ui/markdown/ScriptedImageProvider.h"

namespace vezu
{

namespace
{
MarkdownParser::StringWidthFunction widthFunction (MainController* mc)
{
    // Without a controller the renderer gets an empty function. Otherwise the function keeps the
    // raw pointer, so the controller must outlive the renderer.
    if (mc == nullptr)
        return {};

    // Embedded fonts measure with their width tables, everything else with the default font.
    return [mc] (const juce::Font& f, const juce::String& text)
    {
        return hostOf (mc)->getFontProvider().measureTextWidth (f.getTypefaceName(), text, f.getHeight(),
                                                                f.getExtraKerningFactor());
    };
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
    // Built from a fresh style rather than the renderer's current one, so values from an earlier
    // call do not carry over.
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
    // Clearing comes first so that it cannot touch the provider installed next, which is built
    // anew from the entries at each call.
    renderer.clearResolvers();
    renderer.setImageProvider (new ScriptingObjects::MarkdownObject::ScriptedImageProvider (&renderer, mc, entries));
}

void ScriptedMarkdownAction::draw (juce::Graphics& g, juce::Rectangle<float> a)
{
    renderer.draw (g, a);
}

} // namespace vezu
