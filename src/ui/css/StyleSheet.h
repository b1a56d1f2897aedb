// The properties that apply to one selector (or, once merged, to one component), stored per
// pseudo-element slot and pseudo-class state, with the variables their values refer to.
//
// Threads: message thread; a sheet has no lock.
#pragma once

#include "ui/css/ColourInfo.h"
#include "ui/css/ComplexSelector.h"
#include "ui/css/KeywordDatabase.h"
#include "ui/css/Property.h"
#include "ui/css/ShadowParameters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <optional>

namespace vezu::simple_css
{

class Animator;
class CSSRootComponent;

class StyleSheet : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<StyleSheet>;
    using List = juce::ReferenceCountedArray<StyleSheet>;

    class Collection;

    explicit StyleSheet (const ComplexSelector::List& selectorList);

    /** One selector made from a selector text. */
    explicit StyleSheet (const juce::String& selectorText);

    ~StyleSheet() override;

    // Lookup --------------------------------------------------------------------------------

    /** The value of the first property of the key's name in the key's slot, for its state. */
    PropertyValue getPropertyValue (const PropertyKey& key) const;

    /** The same with its variables resolved. */
    juce::String getPropertyValueString (const PropertyKey& key) const;

    /** The index of the resolved value in the property's value list; the default when the
        value is unset or not in the list. */
    int getKeywordIndex (const PropertyKey& key, int defaultValue) const;
    int getKeywordIndex (const PropertyKey& key) const { return getKeywordIndex (key, 0); }

    /** A running transition of a property: its start and end texts and eased progress. The
        transitions' own description names it and getAnimatedValue so; the dialog services'
        summary calls them TransitionInfo and getTransitionInfo. */
    struct AnimatedValue
    {
        bool active = false;
        juce::String startValue, endValue;
        double progress = 0.0;
    };

    /** The transition of the key's property (any state) that runs for the component being
        painted; inactive when none runs or its start and end are equal. */
    AnimatedValue getAnimatedValue (const PropertyKey& key) const;

    // Colours -------------------------------------------------------------------------------

    /** A colour value text resolved for the area, cached by text unless it holds variables
        (gradients by text and area); gradients take the default as their plain colour. */
    ColourInfo parseColourValue (const juce::String& text, juce::Rectangle<float> area, juce::Colour defaultColour);

    /** The colour of the key ("background" reads "background-color"), blended while its
        transition runs. "background-size" and "background-position" adjust the area in place
        first. A transparent black default means none: the sheet's default colour for the name
        applies then. */
    ColourInfo getColourOrGradient (juce::Rectangle<float>& area, PropertyKey key, juce::Colour defaultColour);

    // Shadows and transforms ----------------------------------------------------------------

    /** The drop (or, with inset, inner) shadows of the key's property for the area. */
    std::vector<melatonin::ShadowParameters> getShadow (juce::Rectangle<float> area, const PropertyKey& key,
                                                        bool inset);

    /** The "transform" of the key's state and slot about the centre of the area; the identity
        without one. */
    juce::AffineTransform getTransform (juce::Rectangle<float> area, const PropertyKey& key);

    // Box model -----------------------------------------------------------------------------

    /** Pixels of the key's value for the area (percentages of its width, or of its height for
        vertical names), blended while its transition runs; the default when unset. */
    float getPixelValue (juce::Rectangle<float> area, const PropertyKey& key, float defaultValue = 0.0f);

    /** Like getPixelValue with the caller's axis; empty when unset. */
    std::optional<float> getPositionValue (const PropertyKey& key, juce::Rectangle<float> area, bool useWidth);

    /** "opacity" of the element itself; 1 when unset. */
    float getOpacity (int state);

    /** The area inside the "margin" or "padding" of the key. */
    juce::Rectangle<float> getArea (juce::Rectangle<float> area, const PropertyKey& key);

    /** The area outside the "margin" or "padding" of the key. */
    juce::Rectangle<float> expandArea (juce::Rectangle<float> area, const PropertyKey& key);

    /** The box in the area after the sizes, their limits and the offsets. */
    juce::Rectangle<float> getBounds (juce::Rectangle<float> area, int64_t stateAndElement);

    /** The box of a pseudo-element that has content; empty when it shows none. */
    juce::Rectangle<float> getPseudoArea (juce::Rectangle<float> area, int state, PseudoElementType element);

    /** The area left for the content beside the pseudo-elements in the flow. */
    juce::Rectangle<float> truncateArea (juce::Rectangle<float> area, int state);

    /** The box (at 0, 0) the text needs with its font, paddings, margins and pseudo-elements. */
    juce::Rectangle<float> getLocalBoundsFromText (const juce::String& text, int64_t stateAndElement);

    /** 0 "initial", 1 "relative", 2 "absolute", 3 "fixed". */
    int getPositionType (int64_t stateAndElement) const;

    // Flex layout ---------------------------------------------------------------------------

    /** The container fields of the plain state, without items. Without "display: flex" every
        field is the first enumerator; with it an unset "align-items" or "align-content" centres. */
    juce::FlexBox getFlexBox() const;

    /** The item of a child from the plain state: sizes and their limits in pixels against the
        full area (-1 when unset, then the child's default bounds or its text fill them),
        "order", "align-self" and the flex factors. Margins stay 0: the layout owns them. */
    juce::FlexItem getFlexItem (juce::Component* child, juce::Rectangle<float> fullArea);

    /** A border whose sides differ: one strip and fill per side (top, left, bottom, right). */
    struct BorderData
    {
        struct Side
        {
            juce::Rectangle<float> sideArea;
            ColourInfo fill;
        };

        Side sides[4];
        juce::Rectangle<float> totalArea;
        float defaultWidth = 0.0f;
        ColourInfo defaultFill;
        bool changed = false;
    };

    /** The per-side border; empty without any side property. */
    BorderData getBorderData (juce::Rectangle<float> area, int64_t stateAndElement);

    /** Fills each visible side as a trapezoid meeting its neighbours at 45 degrees. */
    static void drawBorderSides (const BorderData& data, juce::Graphics& g);

    /** The outline of the box: its rounded corners, or the path data of "background-image". */
    juce::Path getBorderPath (juce::Rectangle<float> area, int64_t stateAndElement);

    /** What url(...) names, without quotes; empty for any other value. */
    juce::String getURL (const PropertyKey& key) const;

    // Text ----------------------------------------------------------------------------------

    juce::Font getFont (int64_t stateAndElement, juce::Rectangle<float> area);

    /** The "content" in place of the text, with its "text-transform". */
    juce::String getText (const juce::String& text, int64_t stateAndElement) const;

    juce::Justification getJustification (int64_t stateAndElement,
                                          int defaultHorizontal = juce::Justification::left) const;

    juce::MouseCursor getMouseCursor() const;

    /** Gives a JUCE widget (text editor, list box, table header) its fonts, colours and sizes. */
    static void applyStyleToJuceComponent (const Ptr& sheet, CSSRootComponent* root, juce::Component& c, int state);

    // Variables -----------------------------------------------------------------------------

    /** Names are stored without the leading "--". */
    void setPropertyVariable (const juce::Identifier& name, const juce::String& value);

    /** Takes the other sheet's variables over, overwriting those of the same names. */
    void copyVariablesFrom (const Ptr& other);

    // Merging -------------------------------------------------------------------------------

    /** Folds a property of another sheet into the slot; see the comment in the source. */
    void mergeProperty (PseudoElementType element, const Property& source, const juce::StringArray& filter);

    /** Sorts the entries of every property by ascending state. */
    void sortValuesByState();

    void setAnimator (Animator* a) noexcept { animator = a; }

    // Matching and merging (the collection) -------------------------------------------------

    /** "font-face" or "import" for a sheet of one at-rule selector, else "". */
    juce::String getAtRuleName() const;

    /** Some selector's own part matches the list, with no parent part (or one that an empty
        list matches). */
    bool matchesOwnSelectors (const std::vector<Selector>& list) const;

    /** As many selectors as the list, each equal to one of it (pseudo-classes ignored). */
    bool hasSameSelectors (const ComplexSelector::List& other) const;

    /** Calls f for every property of the slots in order; stops at the first true. */
    bool forEachProperty (const std::function<bool (PseudoElementType, Property&)>& f);

    /** The colour a getter falls back on for the property. */
    void setDefaultColour (const juce::String& propertyName, juce::Colour c) { defaultColours[propertyName] = c; }

    /** Takes the other's variables and merges its properties in, only those named in the
        filter when it is not empty. */
    void copyPropertiesFrom (const Ptr& other, const juce::StringArray& filter = {});

    /** copyPropertiesFrom with the inherited properties ("color", "font-size" ...). */
    void inheritFrom (const Ptr& other);

    /** The selectors, then a block per non-empty slot with one line per state of each
        property (for inspecting sheets). */
    juce::String toString() const;

    std::vector<Property>& getProperties (PseudoElementType element) { return properties[(size_t) element]; }
    const std::vector<Property>& getProperties (PseudoElementType element) const
    {
        return properties[(size_t) element];
    }

    struct CustomFont
    {
        juce::String family;
        juce::Font font;
    };

    ComplexSelector::List selectors;
    std::array<bool, numPseudoElementTypes> drawableSlots{};
    juce::Array<CustomFont> customFonts;
    juce::DynamicObject::Ptr varProperties;
    KeywordDatabase::Ptr keywords;

    struct ReferenceSize
    {
        float height = 0.0f, width = 0.0f;
    } referenceSize;

    std::map<juce::String, juce::Colour> defaultColours;
    float defaultFontSize = 16.0f;
    std::array<std::vector<Property>, numPseudoElementTypes> properties;
    std::array<Transition, numPseudoElementTypes> defaultTransitions;
    Animator* animator = nullptr;
    std::map<int64_t, ColourInfo> colourCache; // by the hash of the value text

private:
    const Property* findProperty (const PropertyKey& key) const;

    JUCE_LEAK_DETECTOR (StyleSheet)
};

} // namespace vezu::simple_css
