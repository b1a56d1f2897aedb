// How the preset browser draws itself: the background, the columns and their rows, the search
// bar, the tags, the dialog and the icons. Every method has a default; a look-and-feel that
// also derives from this class takes over the browser's drawing.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

// The operations carry the names of the script functions that replace them
// ("drawPresetBrowserDialog", "drawPresetBrowserTag", ...), which are the system's own texts;
// the preset browser's summary shortens them (drawModalOverlay, drawTag, drawColumnBackground,
// drawListItem, drawSearchBar, ...).
class PresetBrowserLookAndFeelMethods
{
public:
    PresetBrowserLookAndFeelMethods();
    virtual ~PresetBrowserLookAndFeelMethods();

    /** "searchIcon", "favorite_on" and "favorite_off"; any other name gives an empty path. */
    virtual juce::Path createPresetBrowserIcons (const juce::String& id);

    virtual void drawPresetBrowserBackground (juce::Graphics& g, juce::Component& browser);

    virtual void drawPresetBrowserColumnBackground (juce::Graphics& g, juce::Component& column, int columnIndex,
                                                    juce::Rectangle<int> listArea, const juce::String& emptyText);

    virtual juce::Font getTagFont (juce::Component& tag);

    virtual void drawPresetBrowserTag (juce::Graphics& g, juce::Component& tag, bool hover, bool blinking, bool value,
                                       bool selected, const juce::String& name, juce::Rectangle<int> area);

    virtual void drawPresetBrowserDialog (juce::Graphics& g, juce::Component& dialog, juce::Rectangle<int> area,
                                          juce::Rectangle<int> labelArea, const juce::String& title,
                                          const juce::String& text);

    virtual void drawPresetBrowserListItem (juce::Graphics& g, juce::Component& column, int columnIndex, int rowIndex,
                                            const juce::String& itemText, juce::Rectangle<int> position, bool selected,
                                            bool editFlag, bool hover);

    /** The search bar's first 24 pixels: given the bar's search label (the component with the
        ".search" class) and the whole bar's area (0, 0, width, height). */
    virtual void drawPresetBrowserSearchBar (juce::Graphics& g, juce::Component& searchLabel,
                                             juce::Rectangle<int> area);

    void drawPresetBrowserButtonText (juce::Graphics& g, juce::TextButton& b, bool highlighted, bool down);
    void drawPresetBrowserButtonBackground (juce::Graphics& g, juce::Button& b, bool highlighted, bool down);

    /** The X a list row shows in edit mode, where a click deletes the row. */
    static juce::Path createEditIcon();

    /** The close glyph of a browser shown as its own window. */
    static juce::Path createCloseIcon();

    juce::Colour backgroundColour;
    juce::Colour highlightColour;
    juce::Colour textColour;
    juce::Colour modalBackgroundColour;
    juce::Font font;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBrowserLookAndFeelMethods)
};

/** The browser's own look when no look-and-feel above it draws preset browsers. */
class DefaultPresetBrowserLookAndFeel : public juce::LookAndFeel_V3, public PresetBrowserLookAndFeelMethods
{
public:
    void drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& background, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& b, bool highlighted, bool down) override;
};

} // namespace vezu
