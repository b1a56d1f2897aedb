// A small badge showing a positive number in the top-right corner of its bounds (the macro
// badge of module-bound widgets). Its drawing goes through a look-and-feel interface, so script
// look-and-feels can replace it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class NumberTag : public juce::Component
{
public:
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** The default badge: an outlined rounded box in the top-right corner inset by offset,
            at most size wide and high, with a coloured glow; nothing for numbers of 0 or less. */
        virtual void drawNumberTag (juce::Graphics& g, juce::Component& c, juce::Colour colour,
                                    juce::Rectangle<int> area, int offset, int size, int number);
    };

    struct DefaultLookAndFeel : public juce::LookAndFeel_V3, public LookAndFeelMethods
    {
    };

    /** The badge's rectangle: the top-right corner of area inset by offset, at most size wide
        and high. */
    static juce::Rectangle<int> getTagArea (juce::Rectangle<int> area, int offset, int size);

    NumberTag (float offset, float size, juce::Colour colour);
    ~NumberTag() override;

    /** The owner repaints the tag after setting it. */
    void setNumber (int n) noexcept { number = n; }
    int getNumber() const noexcept { return number; }

    void paint (juce::Graphics& g) override;

private:
    DefaultLookAndFeel defaultLookAndFeel;
    int number = 0;
    float offset, size;
    juce::Colour colour;
};

} // namespace vezu
