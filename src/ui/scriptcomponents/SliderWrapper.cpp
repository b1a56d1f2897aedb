/*
 * Keeps a slider widget in step with its script component and supplies the text and place of the
 * value popup shown during a drag. The constructor prepares the widget, hands it to the base class
 * and then applies the properties; later changes arrive through the two updateComponent methods.
 * Properties that form one setting, such as the range or the style, are read again together
 * whenever one of them changes. An applied filmstrip is remembered, and the full update then
 * leaves the style and colours alone. The popup text may come from a script function, which is
 * called only when its locks are free at once.
 */
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "scripting/api/core/VarConversions.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/interpreter/VezuJavascriptEngine.h"
#include "scripting/processor/JavascriptProcessor.h"
#include "scripting/content/ScriptSlider.h"
#include "scripting/processor/ProcessorWithScriptingContent.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/look/FilmstripLookAndFeel.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrappers.h"
#include "runtime/math/RangeSkew.h"

#include <cmath>

namespace vezu::ScriptCreatedComponentWrappers
{

namespace
{
juce::Colour sliderWrapperColourOf (const juce::var& v)
{
    return juce::Colour (VarConversions::toColour (v));
}

/** Adds a style-sheet class to those the widget has (once), or takes it away. */
void setSliderWrapperClass (juce::Component& c, const juce::String& cls, bool add)
{
    juce::StringArray others;
    bool present = false;

    // Class names are read without their dot but written with it, so the others get it back while
    // being collected.
    for (const auto& existing : simple_css::getClassSelectorsOfComponent (&c))
    {
        if (existing.name == cls)
            present = true;
        else
            others.add ("." + existing.name);
    }

    // Nothing is written when the widget is already in the wanted state. Adding passes just the
    // new class, while removing passes the whole list of those that stay.
    if (add && !present)
        simple_css::setClassesOfComponent (&c, juce::StringArray ("." + cls), true);
    else if (!add && present)
        simple_css::setClassesOfComponent (&c, others, false);
}
} // namespace

SliderWrapper::SliderWrapper (ScriptContentComponent& content, int index)
    : ScriptCreatedComponentWrapper (content, index)
{
    auto* sc = getScriptComponent();
    auto s = std::make_unique<DiVivada> (sc != nullptr ? sc->getName().toString() : juce::String());
    s->addListener (this);

    // The wrapper is already listening at this point, so the value goes in without a notification.
    if (sc != nullptr)
        s->setValue ((double) sc->getValue(), juce::dontSendNotification);

    s->setup (content.getProcessor(), index, sc != nullptr ? sc->getName().toString() : juce::String());

    if (auto* ss = dynamic_cast<ScriptingApi::Content::ScriptSlider*> (sc))
    {
        const auto modifiers = ss->getModifiers();
        s->setModifiers (modifiers);

        // Holding the fine-tune keys drags slowly: they become the keys that swap the slider
        // into velocity dragging (the toolkit's own swap keys would not match the script's).
        if (modifiers.getDynamicObject() != nullptr)
        {
            // The table keeps the entry one place below its enum value. The double-click flag is
            // masked out because it is no key, and the result is used as JUCE key flags just
            // below.
            const auto fineTune = s->getModifierTable().first[SliderWithShiftTextBox::FineTune - 1] &
                                  ~SliderWithShiftTextBox::doubleClickFlag;
            // The other velocity settings are read back and passed in unchanged, so that only the
            // swap keys differ.
            s->setVelocityModeParameters (s->getVelocitySensitivity(), s->getVelocityThreshold(),
                                          s->getVelocityOffset(), s->getVelocityModeIsSwappable(),
                                          (juce::ModifierKeys::Flags) (int) fineTune);
        }
    }

    // Ownership moves first, because the property updates that follow find the widget through
    // getSlider and do nothing without it.
    setComponent (std::move (s));
    initAllProperties();

    // What a type without its own ids leaves unset still gets the defaults' settings.
    if (getIdFor (ScriptingApi::Content::ScriptSlider::style).isNull())
    {
        updateRange();
        updateStyle();
    }

    // The first value was set before the script's range was known, and a JUCE slider clips to the
    // range it has, so the value is brought in again now.
    if (auto* slider = getSlider())
        slider->updateValue (juce::dontSendNotification);

    applyInheritedMouseCursor();
}

// The base class still holds the widget while this body runs, so getSlider can find it.
SliderWrapper::~SliderWrapper()
{
    if (auto* s = getSlider())
        s->removeListener (this);
}

// Applies one changed property. The new value is used directly where the property stands alone;
// where several make up one setting, the shared update reads them all again. An id that matches no
// branch gets only what the base class does with it.
void SliderWrapper::updateComponent (int propertyIndex, const juce::var& newValue)
{
    ScriptCreatedComponentWrapper::updateComponent (propertyIndex, newValue);

    auto* s = getSlider();

    if (s == nullptr)
        return;

    const auto id = getIdFor (propertyIndex).toString();

    if (id == "text")
        s->setName (newValue.toString());
    else if (id == "enabled")
        s->setEnabledFlag ((bool) newValue);
    else if (id == "min" || id == "max" || id == "defaultValue" || id == "mode" || id == "stepSize" ||
             id == "middlePosition" || id == "suffix")
        updateRange();
    else if (id == "tooltip")
        s->setTooltip (newValue.toString());
    else if (id == "bgColour" || id == "itemColour" || id == "itemColour2" || id == "textColour")
        updateColours();
    else if (id == "useUndoManager")
        s->setUseUndoManagerForEvents ((bool) newValue);
    else if (id == "style")
        updateStyle();
    else if (id == "filmstripImage" || id == "numStrips" || id == "isVertical" || id == "scaleFactor")
        updateFilmstrip();
    else if (id == "mouseSensitivity")
        updateSensitivity();
    else if (id == "dragDirection" || id == "showTextBox" || id == "scrollWheel")
    {
        // Read through getProperty because this branch also serves dragDirection and showTextBox,
        // for which the new value is not the wheel flag.
        s->setScrollWheelEnabled ((bool) getProperty ("scrollWheel", true));
        updateStyle();
    }
    else if (id == "enableMidiLearn")
        s->enableMidiLearn ((bool) newValue);
    else if (id == "sendValueOnDrag")
        s->setSendValueOnDrag ((bool) newValue);
}

// Applies the whole state at once. The range has to precede the value, which would otherwise be
// clipped to the old range, and the filmstrip has to precede the check that decides about style
// and colours.
void SliderWrapper::updateComponent()
{
    auto* s = getSlider();
    auto* sc = getScriptComponent();

    if (s == nullptr || sc == nullptr)
        return;

    s->setUseUndoManagerForEvents ((bool) getProperty ("useUndoManager", false));
    s->setTooltip (getProperty ("tooltip", "").toString());
    s->setName (getProperty ("text", "").toString());
    s->setEnabledFlag ((bool) getProperty ("enabled", true));
    updateSensitivity();
    updateFilmstrip();
    updateRange();
    s->setValue ((double) sc->getValue(), juce::dontSendNotification);

    // A filmstrip brings its own look, rotary style and hidden text box, which updateStyle would
    // overwrite.
    if (lastFilmstrip.isEmpty())
    {
        updateStyle();
        updateColours();
    }

    s->repaint();
}

// The argument is ignored: the widget fetches its value itself. The tooltip follows because it may
// quote the value.
void SliderWrapper::updateValue (const juce::var&)
{
    if (auto* s = getSlider())
    {
        s->updateValue (juce::dontSendNotification);
        updateTooltip();
    }
}

void SliderWrapper::updateRange()
{
    auto* s = getSlider();

    if (s == nullptr)
        return;

    const auto min = (double) getProperty ("min", 0.0);
    const auto max = (double) getProperty ("max", 1.0);
    const auto step = (double) getProperty ("stepSize", 0.01);
    const auto middle = (double) getProperty ("middlePosition", -1.0);
    // The slider's own mode index: a mode text it does not know leaves it at "Linear".
    auto* ss = dynamic_cast<ScriptingApi::Content::ScriptSlider*> (getScriptComponent());
    const auto modeIndex = ss != nullptr ? ss->getModeIndex() : static_cast<int> (DiVivada::Linear);

    // The module slider's own description calls the mode switch with a range setModeWithRange;
    // the slider wrapper's summary of it says setMode.
    if (modeIndex == DiVivada::TempoSync)
    {
        // The limits are kept within 0 and 18, so a script asking for -5 to 100 gets 0 to 18. The
        // early return skips the range check, the skew and the double-click value below.
        s->setModeWithRange (DiVivada::TempoSync,
                             juce::NormalisableRange<double> (juce::jmax (0.0, min), juce::jmin (18.0, max), 2.0));
        return;
    }

    // Equal limits count as invalid too, such as 1 and 1, and so does a limit beyond ten million
    // either way. A step of 0 passes, which JUCE takes as a continuous range. The check comes
    // before the range is built because JUCE asserts that the end lies above the start.
    const bool invalid = min >= max || step < 0.0 || min < -10000000.0 || max > 10000000.0;

    if (invalid)
    {
        s->setModeWithRange (DiVivada::Linear, juce::NormalisableRange<double> (0.0, 1.0, 0.0));
        s->setEnabled (false);
    }
    else
    {
        juce::NormalisableRange<double> range (min, max, step);

        // The skew bends the travel of the slider. In a JUCE range from 0 to 100, a skew of 0.5
        // puts 25 at half travel, since log 0.5 / log 0.25 is 0.5.
        range.skew = RangeSkew::fromMiddleOr (min, max, middle);

        s->setModeWithRange (modeIndex, range);

        if (modeIndex == DiVivada::Linear)
            s->setTextValueSuffix (getProperty ("suffix", "").toString());
    }

    const auto defaultValue = (double) getProperty ("defaultValue", 0.0);

    // Both limits count as inside. A default outside them, such as 0 for a range of 1 to 10, is
    // not applied.
    if (min <= defaultValue && defaultValue <= max)
        s->setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys());
}

void SliderWrapper::updateStyle()
{
    auto* s = getSlider();

    if (s == nullptr)
        return;

    // The slider's style code: a style text it does not know keeps the code it had.
    auto* ss = dynamic_cast<ScriptingApi::Content::ScriptSlider*> (getScriptComponent());
    auto style = static_cast<juce::Slider::SliderStyle> (
        ss != nullptr ? ss->getStyleCode() : static_cast<int> (juce::Slider::RotaryHorizontalVerticalDrag));

    // The drag direction refines only this style. "Diagonal" and any text not listed here leave it
    // as it is.
    if (style == juce::Slider::RotaryHorizontalVerticalDrag)
    {
        const auto direction = getProperty ("dragDirection", "Diagonal").toString();

        if (direction == "Horizontal")
            style = juce::Slider::RotaryHorizontalDrag;
        else if (direction == "Vertical")
            style = juce::Slider::RotaryVerticalDrag;
    }

    s->setSliderStyle (style);

    if (style == juce::Slider::TwoValueHorizontal)
        s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // Only the two bar styles count as linear here; JUCE's other linear styles, such as
    // LinearHorizontal, do not.
    const bool linear = style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;

    // Another style takes the class away again: a knob that was a bar would still match the
    // bar's rules.
    setSliderWrapperClass (*s, "linear-slider", linear);

    const bool showTextBox = (bool) getProperty ("showTextBox", true);

    if (!showTextBox)
        s->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentWhite);

    // The third argument is the read-only flag, so a box that is shown can also be typed into.
    s->setTextBoxStyle (showTextBox ? juce::Slider::TextBoxAbove : juce::Slider::NoTextBox, !showTextBox, s->getWidth(),
                        s->getHeight());

    // A linear slider showing its text box takes typed values there, not through the gesture.
    s->enableShiftTextInput = !linear || !showTextBox;
}

void SliderWrapper::updateSensitivity()
{
    auto* s = getSlider();
    const auto sensitivity = (double) getProperty ("mouseSensitivity", 1.0);

    if (s == nullptr || sensitivity == 1.0)
        return;

    // JUCE takes the number of pixels for a full-range drag, 250 by default. A property of 2.0
    // gives 500 pixels and so a slower slider, 0.5 gives 125. The lower limit of 1 keeps zero and
    // negative settings valid, as JUCE needs a positive distance.
    s->setMouseDragSensitivity ((int) juce::jmax (sensitivity * 250.0, 1.0));
}

void SliderWrapper::updateColours()
{
    auto* s = getSlider();

    if (s == nullptr)
        return;

    const auto bg = sliderWrapperColourOf (getProperty ("bgColour", 0)),
               item = sliderWrapperColourOf (getProperty ("itemColour", 0)),
               item2 = sliderWrapperColourOf (getProperty ("itemColour2", 0)),
               text = sliderWrapperColourOf (getProperty ("textColour", 0));

    s->setColour (juce::Slider::backgroundColourId, bg);
    s->setColour (juce::Slider::thumbColourId, item);
    s->setColour (juce::Slider::trackColourId, item2);
    s->setColour (juce::Slider::textBoxTextColourId, text);
    // The same four colours are stored again under numeric ids, in a different order from the JUCE
    // ids above. Both sets have to change together, or looks reading one set would differ from
    // looks reading the other.
    s->setColour (0xff123535, bg);
    s->setColour (0xff123533, item);
    s->setColour (0xff123534, item2);
    s->setColour (0xff123536, text);
}

void SliderWrapper::updateFilmstrip()
{
    auto* s = getSlider();

    if (s == nullptr)
        return;

    auto* ss = dynamic_cast<ScriptingApi::Content::ScriptSlider*> (getScriptComponent());
    const auto reference = getProperty ("filmstripImage", "").toString();
    const auto strip = ss != nullptr ? ss->getLoadedImage() : juce::Image();
    // An image the script slider has already loaded wins over loading the reference again.
    const auto image = strip.isValid() ? strip : loadImage (getMainController(), reference);

    if (!image.isValid())
        return;

    const auto numStrips = (int) getProperty ("numStrips", 0);
    const auto scale = (double) getProperty ("scaleFactor", 1.0);
    const auto vertical = (bool) getProperty ("isVertical", true);

    // The orientation counts too: kept alone it would leave the strip cut along the old axis,
    // its frames wrong, while the property says the other one.
    if (reference == lastFilmstrip && numStrips == lastNumStrips && scale == lastScaleFactor &&
        vertical == lastVertical)
        return;

    // Remembered so that a full update, which comes through here each time, does not rebuild an
    // identical look. A non-empty reference also tells updateComponent that a strip is in charge.
    lastFilmstrip = reference;
    lastNumStrips = numStrips;
    lastScaleFactor = scale;
    lastVertical = vertical;

    auto laf = std::make_unique<FilmstripLookAndFeel>();
    laf->setFilmstripImage (image, numStrips, vertical);
    laf->setScaleFactor ((float) scale);

    s->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The slider takes over the look, which therefore lives as long as the slider uses it.
    s->setOwnedLookAndFeel (std::move (laf));
    s->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
}

void SliderWrapper::updateTooltip()
{
    auto* s = getSlider();
    // The text is taken from the property, not from the widget, whose tooltip has already lost the
    // placeholder to an earlier value.
    const auto tooltip = getProperty ("tooltip", "").toString();

    if (s != nullptr && tooltip.contains ("{VALUE}"))
        s->setTooltip (tooltip.replace ("{VALUE}", s->getTextFromValue (s->getValue())));
}

} // namespace vezu::ScriptCreatedComponentWrappers

namespace vezu::ScriptCreatedComponentWrappers
{

// Any setting other than "No" opens the popup; the text itself only decides the side, in
// getValuePopupPosition.
void SliderWrapper::sliderDragStarted (juce::Slider*)
{
    if (getComponent() != nullptr && getProperty ("showValuePopup", "No").toString() != "No")
        openValuePopup();
}

// The timer starts whether or not this drag opened a popup.
void SliderWrapper::sliderDragEnded (juce::Slider*)
{
    startPopupHideTimer();
}

// Returns the popup's top left corner for a widget with bounds b. For b at 100, 50 sized 80 by 20
// and a popup of 40 by 16, Above gives 120, 25, Left 50, 52, Right 190, 52 and Below 120, 70. A
// popup that does not exist yet counts as having no size.
juce::Point<int> SliderWrapper::getValuePopupPosition (juce::Rectangle<int> b) const
{
    const auto where = getProperty ("showValuePopup", "Below").toString();
    auto* popup = getValuePopup();
    const auto w = popup != nullptr ? popup->getWidth() : 0;
    const auto h = popup != nullptr ? popup->getHeight() : 0;

    if (where == "No")
        return {};

    if (where == "Above")
        return { b.getX() + b.getWidth() / 2 - w / 2, b.getY() - 25 };

    if (where == "Left")
        return { b.getX() - w - 10, b.getY() + b.getHeight() / 2 - h / 2 };

    if (where == "Right")
        return { b.getRight() + 10, b.getY() + b.getHeight() / 2 - h / 2 };

    // Linear sliders keep clear of their thumb.
    auto* s = getSlider();
    const bool linear = s != nullptr && (s->getSliderStyle() == juce::Slider::LinearBar ||
                                         s->getSliderStyle() == juce::Slider::LinearBarVertical);
    // Reached for "Below" and for any text not handled above.
    return { b.getX() + b.getWidth() / 2 - w / 2, b.getBottom() + (linear ? 10 : 0) };
}

// Gives the script function's text when there is one and it can run right now, and the slider's
// own text in every other case. Without a widget the text is empty.
juce::String SliderWrapper::getTextForValuePopup()
{
    auto* s = getSlider();

    if (s == nullptr)
        return {};

    const auto value = s->getValue();
    auto* slider = dynamic_cast<ScriptingApi::Content::ScriptSlider*> (getScriptComponent());
    auto* jp =
        slider != nullptr ? dynamic_cast<JavascriptProcessor*> (slider->getContent().getScriptProcessor()) : nullptr;
    // The engine is reached through the slider, so a non-null engine also proves the slider
    // non-null; the condition below relies on this when it uses the slider unchecked.
    auto* engine = jp != nullptr ? jp->getScriptEngine() : nullptr;

    auto* mc = getMainController();
    const auto ownText = s->getTextFromValue (value);

    if (engine != nullptr && mc != nullptr &&
        dynamic_cast<WeakCallbackHolder::CallableObject*> (slider->getValuePopupFunction().getObject()) != nullptr)
    {
        // The scripting thread may be running this engine: the popup is redrawn during a drag and
        // never waits for it, it shows the slider's own text while a script or a compile runs.
        auto& pool = hostOf (mc)->getJavascriptThreadPool();
        auto& cl = pool.getCompileLock();
        SimpleReadWriteLock::ScopedTryReadLock compileLock (cl);

        // Failing to get the read lock does not matter when this thread itself holds the write
        // access or when the lock is switched off.
        if (!compileLock.holdsLock() && !cl.writeAccessIsLockedByCurrentThread() && cl.isEnabled())
            return ownText;

        // Taken after the compile lock. Both stay held until the function returns, so they cover
        // the whole script call.
        const juce::ScopedTryLock scriptLock (pool.getLock());

        if (!scriptLock.isLocked())
            return ownText;

        // A named variable, because NativeFunctionArgs stores only a pointer to the arguments,
        // which must stay alive during the call.
        const juce::var argument (value);
        auto result = juce::Result::ok();
        auto text = engine->callExternalFunction (
            slider->getValuePopupFunction(), juce::var::NativeFunctionArgs (juce::var (slider), &argument, 1), &result);

        // A script function that fails leaves the popup with the slider's own text.
        if (result.wasOk())
            return text.toString();
    }

    return ownText;
}

} // namespace vezu::ScriptCreatedComponentWrappers
