// The style sheets one CSS text becomes. For now a stand-in that keeps the text it was made
// from; the matching engine replaces it.
#pragma once

#include "ui/css/StyleSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::simple_css
{

class StyleSheet::Collection
{
public:
    /** Where a collection gets fonts, imported style sheets and images from. */
    struct DataProvider
    {
        virtual ~DataProvider() = default;
        virtual juce::Font loadFont (const juce::String& fontName, const juce::String& url) = 0;
        virtual juce::String importStyleSheet (const juce::String& url) = 0;
        virtual juce::Image loadImage (const juce::String& imageURL) = 0;
    };

    Collection() = default;
    explicit Collection (const juce::String& text) : sourceText (text) {}

    bool isEmpty() const noexcept { return sourceText.isEmpty(); }
    const juce::String& getSourceText() const noexcept { return sourceText; }

    /** Drops the cached sheet of the component (all with null); true when one was dropped. */
    bool clearCache (juce::Component*) { return false; }

    void setAnimator (Animator* a) noexcept { animator = a; }

private:
    juce::String sourceText;
    Animator* animator = nullptr;
};

} // namespace vezu::simple_css
