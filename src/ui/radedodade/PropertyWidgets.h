// The rows of the graph editor's property panels: the editor chosen for each node or parameter
// property, the defaults a parameter tree gets before it is shown, and the rows that need more
// than a text field (a colour with its selector, an on/off button, a number slider whose range
// follows the value and the tree's "MinValue" and "MaxValue").
//
// Message thread only.

#pragma once

#include "runtime/converters/ValueToTextConverter.h"
#include "runtime/valuetree/ValueTreeListeners.h"
#include "ui/look/HiPropertyPanelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

namespace radedodade
{

/** The row that edits the property: colour, slider, choice, toggle or text by the property id. */
std::unique_ptr<juce::PropertyComponent> createPropertyComponent (const juce::ValueTree& tree,
                                                                  const juce::Identifier& id, juce::UndoManager* um);

/** Adds the range, converter, inversion (and, at the root, external modulation) properties a
    "Parameter" tree lacks; other trees stay as they are. */
void addMissingParameterProperties (juce::ValueTree tree, juce::UndoManager* um);

/** The first visible "NodeColour" from the tree up to (not including) the root tree; 0 when none.
    The network's own description names it so; the graph editor's summary calls it findNodeColour. */
juce::uint32 getEffectiveNodeColour (const juce::ValueTree& tree);

//==============================================================================
class ColourSelectorPropertyComponent : public juce::PropertyComponent
{
public:
    class ColourComp : public juce::Component, public juce::Label::Listener, public juce::ChangeListener
    {
    public:
        class Popup;

        explicit ColourComp (ColourSelectorPropertyComponent& parent);

        void setColour (juce::uint32 c);
        juce::uint32 getColour() const noexcept { return colour; }
        juce::Label& getLabel() noexcept { return label; }

        void resized() override;
        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void labelTextChanged (juce::Label* l) override;
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    private:
        ColourSelectorPropertyComponent& parent;
        juce::Label label;
        juce::uint32 colour = 0;
    };

    ColourSelectorPropertyComponent (const juce::ValueTree& tree, const juce::Identifier& id, juce::UndoManager* um);

    void refresh() override;

    /** Text → 0 for anything but an integer or a decimal text. */
    static juce::uint32 readColour (const juce::var& stored);

    /** Stores the colour as its unsigned value. */
    void writeColour (juce::uint32 c);

    ColourComp& getColourComp() noexcept { return comp; }

private:
    juce::Value value;
    ColourComp comp;
};

class ColourSelectorPropertyComponent::ColourComp::Popup : public juce::Component
{
public:
    explicit Popup (ColourComp& owner);
    ~Popup() override;

    void resized() override;
    juce::ColourSelector& getSelector() noexcept { return selector; }

private:
    juce::LookAndFeel_V4 laf;
    juce::ColourSelector selector;
};

//==============================================================================
class ToggleButtonPropertyComponent : public juce::PropertyComponent,
                                      public juce::Value::Listener,
                                      public juce::Button::Listener
{
public:
    ToggleButtonPropertyComponent (const juce::ValueTree& tree, const juce::Identifier& id, juce::UndoManager* um);
    ~ToggleButtonPropertyComponent() override;

    void refresh() override {}
    void valueChanged (juce::Value& v) override;
    void buttonClicked (juce::Button* b) override;

    juce::TextButton& getButton() noexcept { return button; }

private:
    void setFromValue (const juce::var& v);

    vezu::HiPropertyPanelLookAndFeel laf;
    juce::TextButton button;
    juce::Value value;
};

//==============================================================================
class SliderWithLimit : public juce::PropertyComponent
{
public:
    class SliderWithLimitSetter : public juce::Slider
    {
    public:
        struct Laf : public juce::LookAndFeel_V3
        {
            void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                   float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                   juce::Slider& s) override;
            juce::Label* createSliderTextBox (juce::Slider& s) override;
        };

        SliderWithLimitSetter();
        ~SliderWithLimitSetter() override;

        juce::String getTextFromValue (double v) override;
        double getValueFromText (const juce::String& text) override;

        vezu::ValueToTextConverter converter;

    private:
        Laf laf;
    };

    SliderWithLimit (const juce::ValueTree& tree, const juce::Identifier& id, juce::UndoManager* um);
    ~SliderWithLimit() override;

    void refresh() override {}
    SliderWithLimitSetter& getSetter() noexcept { return setter; }

private:
    juce::ValueTree tree;
    vezu::valuetree::PropertyListener converterListener, rangeListener;
    SliderWithLimitSetter setter;
};

} // namespace radedodade
