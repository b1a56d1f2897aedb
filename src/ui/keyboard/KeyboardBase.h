// The one interface through which the keyboard panel sets up the keyboard it shows (the piano
// keyboard or the MPE keyboard), and the interface of components that hold a keyboard.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{

class KeyboardBase
{
public:
    virtual ~KeyboardBase() = default;

    // The piano keyboard's own description calls three of these isMPEKeyboard,
    // setShowOctaveNumber and setEnableToggleMode; the keyboard panel's names hold, as the panel
    // is what drives this interface and its list covers every slot of both keyboards.
    virtual bool isMpeKeyboard() const = 0;
    virtual void setLowestVisibleKey (int noteNumber) = 0;
    virtual float getKeyStartPosition (int noteNumber) const = 0;
    virtual float getKeyWidth() const = 0;
    virtual bool isShowingOctaveNumbers() const = 0;
    virtual int getRangeStart() const = 0;
    virtual int getRangeEnd() const = 0;
    virtual bool isUsingCustomGraphics() const = 0;
    virtual double getBlackKeyRatio() const = 0;
    virtual bool isToggleModeEnabled() const = 0;
    virtual int getMidiChannel() const = 0;

    virtual void setUseCustomGraphics (bool shouldUseCustomGraphics) = 0;
    virtual void setRange (int lowKey, int highKey) = 0;
    virtual void setKeyWidth (float width) = 0;
    virtual void setShowOctaveNumbers (bool shouldShow) = 0;
    virtual void setBlackKeyRatio (float ratio) = 0;
    virtual void setToggleModeEnabled (bool shouldBeEnabled) = 0;
    virtual void setMidiChannel (int channel) = 0;
    virtual void setUseVectorGraphics (bool useVectorGraphics, bool useFlatStyle) = 0;
    virtual bool isUsingVectorGraphics() const = 0;
    virtual bool isUsingFlatStyle() const = 0;

    /** The keyboard as a component (every keyboard class is one). */
    juce::Component* asComponent() { return dynamic_cast<juce::Component*> (this); }
};

class ComponentWithKeyboard
{
public:
    virtual ~ComponentWithKeyboard() = default;

    /** The keyboard this component holds, or null. */
    virtual juce::Component* getKeyboardComponent() = 0;

    /** The keyboard of the nearest parent of c that holds one, or null. */
    static KeyboardBase* findKeyboard (juce::Component* c)
    {
        for (auto* p = c != nullptr ? c->getParentComponent() : nullptr; p != nullptr; p = p->getParentComponent())
            if (auto* holder = dynamic_cast<ComponentWithKeyboard*> (p))
                return dynamic_cast<KeyboardBase*> (holder->getKeyboardComponent());

        return nullptr;
    }
};

} // namespace vezu
