/*
 * Shows live engine state by polling: each component starts a timer in its constructor, and each
 * tick copies a fresh reading into a member or a child component, so painting does not query the
 * engine. The two panels also restore their look from a layout description, where the base class
 * has to read its part first because the colours and the font are taken from it afterwards. A
 * missing controller or a deleted module makes a tick do nothing, which leaves the last reading on
 * screen. Destructors stop the timer before the members it uses go away.
 */
#include "ui/floatingtiles/StatusPanels.h"

#include "control/InterfaceServices.h"
#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "modules/sampler/ModulatorSamplerSoundPool.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/text/TextReaders.h"

namespace vezu
{

namespace
{
// In the order of SpecialPanelIds, because the property list below is registered from
// ShowMidiLabel onwards.
const char* const ledKeys[] = { "ShowMidiLabel", "MidiLabel", "UseMidiPath", "Base64MidiPath" };
} // namespace

// Activity LED ---------------------------------------------------------------------------------

ActivityLedPanel::ActivityLedPanel (FloatingTile* parent) : FloatingTileContent (parent)
{
    // These defaults have to agree with the member initialisers in the header. Otherwise a panel
    // that was never restored would differ from its own defaults and write properties nobody set.
    addPanelProperties (ShowMidiLabel,
                        { { ledKeys[0], true }, { ledKeys[1], "MIDI" }, { ledKeys[2], false }, { ledKeys[3], "" } });

    using H = ColourHolder;
    // Colours are ARGB: the background is fully transparent, the lit lamp green and the unlit one
    // opaque black.
    getColourHolder().setColoursAndDefaults (
        { { H::bgColour, 0x00000000 }, { H::itemColour1, 0xff008000 }, { H::itemColour2, 0xff000000 } });
    startTimer (100);
}

ActivityLedPanel::~ActivityLedPanel()
{
    stopTimer();
}

juce::var ActivityLedPanel::toDynamicObject() const
{
    // The base class creates the object and writes the shared properties; the panel's own are
    // added only where they differ from their defaults, which keeps saved layouts short.
    auto obj = FloatingTileContent::toDynamicObject();
    storePropertyUnlessDefault (obj, ShowMidiLabel, showMidiLabel);
    storePropertyUnlessDefault (obj, MidiLabel, midiLabel);
    storePropertyUnlessDefault (obj, UseMidiPath, useMidiPath);
    storePropertyUnlessDefault (obj, Base64MidiPath, base64MidiPath);
    return obj;
}

void ActivityLedPanel::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);

    showMidiLabel = (bool) getPropertyWithDefault (object, ShowMidiLabel);
    midiLabel = getPropertyWithDefault (object, MidiLabel).toString();
    useMidiPath = (bool) getPropertyWithDefault (object, UseMidiPath);
    base64MidiPath = getPropertyWithDefault (object, Base64MidiPath).toString();

    juce::MemoryBlock data;
    // Cleared before the text is read, so that a description without a usable path does not keep
    // the shape of the previous one.
    ledPath.clear();

    // Text that is no base64 leaves the path empty; bytes that are no path, a partial one.
    if (readBase64Block (base64MidiPath, data) && data.getSize() > 0)
        ledPath.loadPathFromData (data.getData(), data.getSize());

    // A new path comes in its own coordinates, and loading does not change the panel's size, so
    // the fit has to be triggered by hand.
    resized();
    repaint();
}

void ActivityLedPanel::setOn (bool shouldBeOn)
{
    isOn = shouldBeOn;
    repaint();
}

// Each tick passes the flag straight on, so the lamp goes dark at the first tick that finds no
// input, with no extra hold time.
void ActivityLedPanel::timerCallback()
{
    if (auto* mc = getMainController())
        setOn (takeMidiInputFlagOf (*mc));
}

void ActivityLedPanel::paint (juce::Graphics& g)
{
    const auto& colours = getColourHolder();
    g.fillAll (colours.getColour (ColourHolder::bgColour));
    g.setColour (colours.getColour (isOn ? ColourHolder::itemColour1 : ColourHolder::itemColour2));

    if (showMidiLabel)
    {
        g.setFont (getFont());
        g.drawText (midiLabel, getLocalBounds(), juce::Justification::centredLeft, false);
    }

    // The path was already fitted in resized(). The default lamp is a circle as wide as the panel
    // is high, flush right: a panel of 100 x 20 draws it from x = 80 to 100.
    if (useMidiPath)
        g.fillPath (ledPath);
    else
        g.fillEllipse ((float) (getWidth() - getHeight()), 0.0f, (float) getHeight(), (float) getHeight());
}

// Scales the stored path in place to the panel less a margin of one pixel, so 100 x 20 gives an
// area of 98 x 18. Each call measures the path as it is now, so repeated resizing works without
// keeping the original.
void ActivityLedPanel::resized()
{
    const auto bounds = ledPath.getBounds();
    const juce::Rectangle<float> area (1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2),
                                       (float) juce::jmax (0, getHeight() - 2));
    // Loaded bytes can hold coordinates that are infinite or not a number; a scale worked out from
    // them would spoil the whole path.
    const auto finite = std::isfinite (bounds.getX()) && std::isfinite (bounds.getY()) &&
                        std::isfinite (bounds.getWidth()) && std::isfinite (bounds.getHeight());

    // An empty path has no size to divide by. An empty area would shrink the path to nothing, and
    // no later resize could bring it back.
    if (finite && !bounds.isEmpty() && !area.isEmpty())
        ledPath.applyTransform (ledPath.getTransformToScaleToFit (area, true));
}

// Performance label ----------------------------------------------------------------------------

PerformanceLabelPanel::PerformanceLabelPanel (FloatingTile* parent) : FloatingTileContent (parent)
{
    using H = ColourHolder;
    getColourHolder().setColoursAndDefaults ({ { H::bgColour, 0x00000000 }, { H::textColour, 0xffffffff } });
    addAndMakeVisible (label);
    label.setEditable (false);
    // Clicks pass through the label to the panel behind it.
    label.setInterceptsMouseClicks (false, false);
    startTimer (200);
}

PerformanceLabelPanel::~PerformanceLabelPanel()
{
    stopTimer();
}

void PerformanceLabelPanel::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);
    // The label keeps its own copies of colour and font, so they must be pushed to it again after
    // each load.
    label.setColour (juce::Label::textColourId, getColourHolder().getColour (ColourHolder::textColour));
    label.setFont (getFont());
}

juce::String PerformanceLabelPanel::formatText (float cpuPercent, double memoryBytes, int numVoices)
{
    // The cast cuts the fraction off instead of rounding. For example 12.7, 1572864 bytes and 3
    // voices give "CPU: 12%, RAM: 1.5MB , Voices: 3".
    return "CPU: " + juce::String ((int) cpuPercent) + "%, RAM: " + juce::String (memoryBytes / (1024.0 * 1024.0), 1) +
           "MB , Voices: " + juce::String (numVoices);
}

void PerformanceLabelPanel::timerCallback()
{
    auto* mc = getMainController();

    if (mc == nullptr)
        return;

    auto* host = hostOf (mc);
    auto* chain = host->getMainSynthChain();
    const auto memory = (double) ModulatorSamplerSoundPool::getMemoryUsageOfAllPools (*host);

    // Without a synth chain the voice count reads 0. The text is set without notification, as it
    // is a display and not an edit.
    label.setText (formatText (cpuUsageOf (*mc), memory, chain != nullptr ? chain->getNumActiveVoices() : 0),
                   juce::dontSendNotification);
}

void PerformanceLabelPanel::paint (juce::Graphics& g)
{
    g.fillAll (getColourHolder().getColour (ColourHolder::bgColour));
}

// Module peak meter ----------------------------------------------------------------------------

ProcessorPeakMeter::ProcessorPeakMeter (Processor* p, int intervalMs)
    : meter (std::make_unique<VuMeter>()), processor (p)
{
    addAndMakeVisible (*meter);
    startTimer (intervalMs);
}

ProcessorPeakMeter::~ProcessorPeakMeter()
{
    // The timer stops first, because a tick after the next line would use a meter that no longer
    // exists.
    stopTimer();
    meter = nullptr;
    processor = nullptr;
}

void ProcessorPeakMeter::timerCallback()
{
    // The weak reference turns null when the module is deleted; the meter then stays at its last
    // levels.
    if (auto* p = processor.get())
    {
        const auto v = p->getDisplayValues();
        meter->setPeak (v.outL, v.outR);
    }
}

void ProcessorPeakMeter::resized()
{
    // A new type starts the stereo levels from silence.
    meter->setType (getHeight() >= getWidth() ? VuMeter::StereoVertical : VuMeter::StereoHorizontal);
    meter->setBounds (getLocalBounds());
}

} // namespace vezu
