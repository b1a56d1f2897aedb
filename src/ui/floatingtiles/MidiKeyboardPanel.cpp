/*
 * Shows one on-screen keyboard configured from a stored description and exchanges it for the other
 * keyboard type when the MPE state changes. fromDynamicObject() keeps the description and passes
 * it to applyProperties(), which chooses the type, pushes settings and colours into the keyboard
 * and lays it out. mpeModeChanged() just records the new state and wakes the updater, which runs
 * applyProperties() again on the kept description. toDynamicObject() goes the other way, reading
 * the live keyboard for what it holds and the panel's own members for the rest.
 */
#include "ui/floatingtiles/MidiKeyboardPanel.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "ui/keyboard/CustomKeyboard.h"
#include "ui/keyboard/MPEKeyboard.h"

namespace vezu
{

namespace
{
// The order must match SpecialPanelIds, because getDefaultablePropertyId() finds a key by its
// offset from CustomGraphics. MidiChannel, for instance, is offset 8 and must stay the ninth
// entry.
const char* const midiKeyboardPanelKeys[] = {
    "CustomGraphics",      "KeyWidth",    "LowKey",      "HiKey",       "BlackKeyRatio",   "DefaultAppearance",
    "DisplayOctaveNumber", "ToggleMode",  "MidiChannel", "MPEKeyboard", "MPEStartChannel", "MPEEndChannel",
    "UseVectorGraphics",   "UseFlatStyle"
};
} // namespace

MidiKeyboardPanel::MidiKeyboardPanel (FloatingTile* parent) : FloatingTileContent (parent)
{
    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0xff646464 },
                                               { ColourHolder::itemColour1, 0x1affffff },
                                               { ColourHolder::itemColour2, 0xffffffff },
                                               { ColourHolder::itemColour3, 0xff90ffb1 } });

    // The panel itself lets clicks through while its child, the keyboard, still receives them.
    setInterceptsMouseClicks (false, true);

    // Without a main controller no keyboard is made, which is why the other methods test keyboard
    // for null.
    if (auto* mc = getMainController())
    {
        setKeyboard (std::make_unique<CustomKeyboard> (mc));
        keyboard->setLowestVisibleKey (12);
        keyboard->setUseVectorGraphics (true, false);
    }

    if (auto* mpe = getMpeData())
    {
        // A panel made while MPE is on knows it before the first change.
        mpeEnabled.store (mpe->isMpeEnabled());
        mpe->addListener (this);
    }
}

MidiKeyboardPanel::~MidiKeyboardPanel()
{
    // Unregistering comes before cancelPendingUpdate(): in the other order a mode change in
    // between could queue an update for a panel that is being destroyed.
    if (auto* mpe = getMpeData())
        mpe->removeListener (this);

    keyboard = nullptr;
    storedData = juce::var();
    updater.cancelPendingUpdate();
}

// Null when there is no module host or it has no automation handler; the panel then stays at
// mpeEnabled false and gets no mode changes.
MidiControllerAutomationHandler::MPEData* MidiKeyboardPanel::getMpeData() const
{
    auto* host = getModuleHost();
    auto* automation = host != nullptr ? host->getMidiAutomationHandler() : nullptr;
    return automation != nullptr ? &automation->getMPEData() : nullptr;
}

// Takes ownership; k must not be null, since it is dereferenced at once. The previous keyboard is
// destroyed by the assignment, and a JUCE component leaves its parent in its destructor, so it
// needs no removal here. No bounds are set: applyProperties() ends with resized() for that.
void MidiKeyboardPanel::setKeyboard (std::unique_ptr<KeyboardBase> k)
{
    keyboard = std::move (k);

    if (auto* c = keyboard->asComponent())
        addAndMakeVisible (c);
}

juce::var MidiKeyboardPanel::toDynamicObject() const
{
    auto obj = FloatingTileContent::toDynamicObject();

    if (keyboard == nullptr)
        return obj;

    // MPEKeyboard is written from the wish, not from the type on screen. A description that asks
    // for MPE thus keeps asking for it when it is saved while MPE is off and the piano keyboard is
    // showing.
    const std::pair<int, juce::var> values[] = {
        { KeyWidth, (double) keyboard->getKeyWidth() },
        { DisplayOctaveNumber, keyboard->isShowingOctaveNumbers() },
        { LowKey, keyboard->getRangeStart() },
        { HiKey, keyboard->getRangeEnd() },
        { CustomGraphics, keyboard->isUsingCustomGraphics() },
        { DefaultAppearance, defaultAppearance },
        { BlackKeyRatio, keyboard->getBlackKeyRatio() },
        { ToggleMode, keyboard->isToggleModeEnabled() },
        { MidiChannel, keyboard->getMidiChannel() },
        { UseVectorGraphics, keyboard->isUsingVectorGraphics() },
        { UseFlatStyle, keyboard->isUsingFlatStyle() },
        { MPEKeyboard, mpeKeyboardWanted },
        { MPEStartChannel, mpeStartChannel },
        { MPEEndChannel, mpeEndChannel },
    };

    for (const auto& [index, value] : values)
        storePropertyUnlessDefault (obj, index, value);

    return obj;
}

void MidiKeyboardPanel::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);
    // Kept whole so that the updater can apply the same description again after a mode change.
    storedData = object;
    applyProperties (object);
}

void MidiKeyboardPanel::applyProperties (const juce::var& object)
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    auto get = [&] (int index) { return getPropertyWithDefault (object, index); };

    mpeKeyboardWanted = (bool) get (MPEKeyboard);
    // Both the description and the current mode must agree. With MPEKeyboard true and MPE off this
    // gives the piano keyboard; once MPE goes on, the updater comes back here and the swap
    // happens.
    const auto wantsMpe = mpeKeyboardWanted && mpeEnabled.load();

    // A keyboard of the right type is kept and merely reconfigured, so applying a description
    // again does not recreate it.
    if (keyboard == nullptr || keyboard->isMpeKeyboard() != wantsMpe)
    {
        if (wantsMpe)
            setKeyboard (std::make_unique<vezu::MPEKeyboard> (mc));
        else
            setKeyboard (std::make_unique<CustomKeyboard> (mc));
    }

    keyboard->setUseCustomGraphics ((bool) get (CustomGraphics));
    const auto hi = (int) get (HiKey);
    keyboard->setRange ((int) get (LowKey), hi);
    keyboard->setKeyWidth ((float) get (KeyWidth));
    defaultAppearance = (bool) get (DefaultAppearance);
    keyboard->setShowOctaveNumbers ((bool) get (DisplayOctaveNumber));
    keyboard->setBlackKeyRatio ((float) get (BlackKeyRatio));
    keyboard->setToggleModeEnabled ((bool) get (ToggleMode));
    keyboard->setMidiChannel ((int) get (MidiChannel));
    keyboard->setUseVectorGraphics ((bool) get (UseVectorGraphics), (bool) get (UseFlatStyle));

    mpeStartChannel = (int) get (MPEStartChannel);
    // The end never lies below the start: a start of 5 with an end of 3 becomes 5 to 5.
    mpeEndChannel = juce::jmax (mpeStartChannel, (int) get (MPEEndChannel));

    auto& colours = getColourHolder();
    const auto bg = colours.getColour (ColourHolder::bgColour);
    auto* c = keyboard->asComponent();

    // With a fully transparent background the separator lines and the shadow take that colour too,
    // so they vanish along with it.
    if (bg.getAlpha() == 0 && c != nullptr)
    {
        c->setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, bg);
        c->setColour (juce::MidiKeyboardComponent::shadowColourId, bg);
    }

    if (auto* mpe = dynamic_cast<vezu::MPEKeyboard*> (keyboard.get()))
    {
        mpe->setColour (vezu::MPEKeyboard::bgColour, bg);
        mpe->setColour (vezu::MPEKeyboard::itemColour1, colours.getColour (ColourHolder::itemColour1));
        mpe->setColour (vezu::MPEKeyboard::itemColour2, colours.getColour (ColourHolder::itemColour2));
        mpe->setColour (vezu::MPEKeyboard::itemColour3, colours.getColour (ColourHolder::itemColour3));
        mpe->setChannelRange ({ mpeStartChannel, mpeEndChannel });
        mpe->resetNextChannel();
    }

    // The flat style takes its colours from the look and feel instead of the component's colour
    // ids. The cast leaves a look and feel of another kind untouched.
    if (keyboard->isUsingFlatStyle() && c != nullptr)
    {
        if (auto* l = dynamic_cast<CustomKeyboardState::LookAndFeelBase*> (&c->getLookAndFeel()))
        {
            l->blackKeyColour = bg;
            l->whiteKeyColour = colours.getColour (ColourHolder::itemColour2);
            l->outlineColour = colours.getColour (ColourHolder::itemColour1);
            l->pressedColour = colours.getColour (ColourHolder::itemColour3);
        }
    }

    // The layout depends on the keyboard type and on defaultAppearance, and both may have changed
    // above.
    resized();
}

juce::var MidiKeyboardPanel::getDefaultProperty (int index) const
{
    switch (index)
    {
    case CustomGraphics:
    case DisplayOctaveNumber:
    case ToggleMode:
    case MPEKeyboard:
    case UseFlatStyle:
        return false;
    case DefaultAppearance:
    case UseVectorGraphics:
        return true;
    case KeyWidth:
        return 14;
    case LowKey:
        return 9;
    case HiKey:
        return 127;
    case BlackKeyRatio:
        return 0.7;
    case MidiChannel:
        return 1;
    case MPEStartChannel:
        return 2;
    case MPEEndChannel:
        return 16;
    default:
        // Indices below the panel's own range belong to the base class; those past it give a void
        // var.
        return index < FloatingTileContent::numPropertyIds ? FloatingTileContent::getDefaultProperty (index)
                                                           : juce::var();
    }
}

juce::Identifier MidiKeyboardPanel::getDefaultablePropertyId (int index) const
{
    // KeyWidth is numPropertyIds + 1, so it reads entry 1 of the table. An index of
    // numSpecialPanelIds or more falls through to a null identifier.
    if (index >= FloatingTileContent::numPropertyIds && index < numSpecialPanelIds)
        return midiKeyboardPanelKeys[index - FloatingTileContent::numPropertyIds];

    return index < FloatingTileContent::numPropertyIds ? FloatingTileContent::getDefaultablePropertyId (index)
                                                       : juce::Identifier();
}

void MidiKeyboardPanel::mpeModeChanged (bool isEnabled)
{
    // The flag is stored before the trigger so that the callback sees it. Several changes before
    // the callback runs collapse into one update, which uses the last state.
    mpeEnabled.store (isEnabled);
    updater.triggerAsyncUpdate();
}

void MidiKeyboardPanel::Updater::handleAsyncUpdate()
{
    // Until a description has been loaded storedData is void, and the keyboard from the
    // constructor stays as it is.
    if (panel.storedData.isObject())
    {
        panel.applyProperties (panel.storedData);
        panel.resized();
    }
}

void MidiKeyboardPanel::paint (juce::Graphics& g)
{
    g.setColour (getColourHolder().getColour (ColourHolder::bgColour));
    g.fillRect (g.getClipBounds());
}

void MidiKeyboardPanel::resized()
{
    auto* c = getKeyboardComponent();

    if (c == nullptr)
        return;

    // The MPE keyboard and a customised piano keyboard fill the panel; the strip below is for the
    // default appearance.
    if (keyboard->isMpeKeyboard() || !defaultAppearance)
    {
        c->setBounds (getLocalBounds());
        return;
    }

    // At most 868 wide and centred: a panel 1000 wide puts the keyboard at x 66, one 600 wide is
    // filled from x 0. The height of 72 equals what getFixedHeight() reports for this case, so
    // change both together.
    const auto w = juce::jmin (getWidth(), 868);
    c->setBounds ((getWidth() - w) / 2, 0, w, 72);
}

} // namespace vezu
