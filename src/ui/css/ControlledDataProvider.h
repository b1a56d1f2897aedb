// Fonts and images of style sheets from the main controller: project fonts by family name and
// images from the project's pool (or its expansions). Imports are not served.
//
// Threads: message thread.
#pragma once

#include "ui/css/StyleSheetCollection.h"

namespace vezu
{

class MainController;

class ControlledDataProvider : public simple_css::StyleSheet::Collection::DataProvider
{
public:
    explicit ControlledDataProvider (MainController& mc) : mainController (mc) {}

    /** The project font of that family (the source is not used). */
    juce::Font loadFont (const juce::String& fontName, const juce::String& url) override;

    /** Always empty: "@import" does nothing here. */
    juce::String importStyleSheet (const juce::String& url) override;

    /** The pool's image for the reference; a null image when there is none. */
    juce::Image loadImage (const juce::String& imageURL) override;

private:
    MainController& mainController;
};

} // namespace vezu
