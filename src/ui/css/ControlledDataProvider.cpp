/*
 * Answers a style sheet's requests for fonts and images through the main controller, handing back
 * an empty value where it has nothing to serve.
 */
#include "ui/css/ControlledDataProvider.h"

#include "control/FontProvider.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "scripting/content/ScriptControlHelpers.h"

namespace vezu
{

juce::Font ControlledDataProvider::loadFont (const juce::String& fontName, const juce::String&)
{
    // The sheet's font getter sets the size it needs.
    return hostOf (&mainController)->getFontProvider().getFontFromString (fontName, 16.0f);
}

juce::String ControlledDataProvider::importStyleSheet (const juce::String&)
{
    return {};
}

juce::Image ControlledDataProvider::loadImage (const juce::String& imageURL)
{
    namespace Helpers = ScriptingApi::ScriptControlHelpers;

    if (imageURL.isEmpty())
        return {};

    const auto handle =
        Helpers::loadProjectImage (mainController, Helpers::projectImageReference (mainController, imageURL));

    // The handle is tested before its data is read, so a reference that resolves to nothing falls
    // through to the null image below.
    if (auto* image = handle ? handle.getData() : nullptr)
        return *image;

    return {};
}

} // namespace vezu
