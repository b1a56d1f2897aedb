/*
 * Shows the plugin's settings as rows of choosers and buttons, and wraps that window in a
 * scrollable panel whose visible rows are saved properties. A row number ties everything together:
 * it indexes the key, label and control arrays and the visibility flags, and the panel adds it to
 * FirstRowProperty to get the property id. Choosers are filled from the global settings without
 * notification, and a user's choice comes back through comboBoxChanged. resized and paint walk the
 * same flags with the same spacing, so they must be changed together. Changing a flag does not lay
 * anything out; the caller follows with a resize.
 */
#include "ui/floatingtiles/CustomSettingsWindow.h"

#include "control/InterfaceServices.h"
#include "control/ModuleHost.h"
#include "engine/SampleManager.h"
#include "engine/debug/DebugLogger.h"
#include "engine/files/FrontendHandler.h"
#include "engine/fonts/EmbeddedTypefaces.h"
#include "engine/scripting/GlobalScriptCompileBroadcaster.h"
#include "engine/settings/GlobalSettingManager.h"
#include "runtime/converters/DeviceSimulator.h"
#include "processors/midi/MidiControllerAutomationHandler.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/look/ScriptedLookAndFeel.h"
#include "ui/modal/AlertHelpers.h"

namespace vezu
{

namespace
{
// In row order, as getRowId looks a key up by row number. The keys are also the property names in
// saved layouts, so a renamed key would no longer match a layout saved before.
const char* const rowKeys[] = { "Driver",      "Device",         "Output",    "BufferSize",    "SampleRate",
                                "GlobalBPM",   "ScaleFactor",    "UseOpenGL", "StreamingMode", "VoiceAmountMultiplier",
                                "ClearMidiCC", "SampleLocation", "DebugMode" };

// Labels and chooser names are indexed by the same row as the keys, but stop after the chooser
// rows. The button rows follow and carry their own text.
const char* const labels[] = { "Driver",     "Audio Device",   "Output",     "Buffer Size",    "Sample Rate",
                               "Global BPM", "UI Zoom Factor", "Use OpenGL", "Streaming Mode", "Max Voices" };

const char* const chooserNames[] = { "Driver",     "Device",       "Output",  "Buffer Sizes", "Sample Rate",
                                     "Global BPM", "Scale Factor", "Open GL", "Hard Disk",    "Voice Amount" };

const char* const buttonTexts[] = { "Clear MIDI CC", "Change sample folder location", "Toggle Debug Mode" };

juce::Font globalBoldFont()
{
    return juce::Font (EmbeddedTypefaces::getUIBold()).withHeight (14.0f);
}

// Made only while the interface script has set a global look-and-feel.
std::unique_ptr<juce::LookAndFeel> createScriptLookAndFeel (MainController* mc)
{
    // The look is made once, when a window or panel is built, and is null without a main
    // controller or a script look; callers then fall back to another look.
    if (mc == nullptr || hostOf (mc)->getScriptCompileBroadcaster().getCurrentScriptLookAndFeel() == nullptr)
        return nullptr;

    return std::make_unique<ScriptingObjects::ScriptedLookAndFeel::Laf> (mc);
}
} // namespace

const juce::Array<juce::var>& CustomSettingsWindow::getDefaultScaleFactorList()
{
    // One shared list; each window copies it into its own member, so a custom list leaves the
    // default as it was.
    static const juce::Array<juce::var> list{ 0.5, 0.75, 1.0, 1.25, 1.5, 2.0 };
    return list;
}

juce::Identifier CustomSettingsWindow::getRowId (int row)
{
    // A row outside the range gives a null identifier and not a read past the array.
    return juce::isPositiveAndBelow (row, (int) numRows) ? juce::Identifier (rowKeys[row]) : juce::Identifier();
}

CustomSettingsWindow::CustomSettingsWindow (MainController* mc, bool fillNow)
    : mainController (mc), font (globalBoldFont()), scaleFactorList (getDefaultScaleFactorList())
{
    setColour (labelColourId, juce::Colours::white);
    // All rows start visible except OpenGL, until setRowShown says otherwise.
    rowFlags.fill (true);
    rowFlags[UseOpenGL] = false;

    for (int i = 0; i < numChoosers; ++i)
    {
        auto& c = choosers[(size_t) i];
        c = std::make_unique<juce::ComboBox> (chooserNames[i]);
        addAndMakeVisible (*c);
        c->addListener (this);
    }

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& b = buttons[i];
        b = std::make_unique<juce::TextButton> (buttonTexts[i]);
        b->setName (buttonTexts[i]);
        addAndMakeVisible (*b);
        b->addListener (this);
    }

    // Runs before the white button text is set below, so that the white is what remains.
    for (auto* child : getChildren())
        GlobalVezuLookAndFeel::setDefaultColours (*child);

    for (auto& b : buttons)
    {
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }

    // On anything but a desktop device the zoom, streaming and sample folder rows start hidden.
    if (DeviceSimulator::getDeviceType() != DeviceSimulator::Desktop)
    {
        rowFlags[ScaleFactor] = false;
        rowFlags[StreamingMode] = false;
        rowFlags[SampleLocation] = false;
    }

    // With fillNow false the choosers stay empty until someone calls rebuildChoosers.
    if (fillNow)
        rebuildChoosers();

    scriptLookAndFeel = createScriptLookAndFeel (mc);

    auto* laf =
        scriptLookAndFeel != nullptr ? scriptLookAndFeel.get() : static_cast<juce::LookAndFeel*> (&ownLookAndFeel);

    // The children get the look directly, so the destructor has to take it away from each of them
    // again.
    for (auto* child : getChildren())
        child->setLookAndFeel (laf);

    setSize (320, 400);
}

CustomSettingsWindow::~CustomSettingsWindow()
{
    // The teardown order matters: listeners go first, then the children let go of their look, then
    // the children are deleted, and the script look last. JUCE expects no component to refer to a
    // LookAndFeel when that is destroyed.
    for (auto& c : choosers)
        c->removeListener (this);

    for (auto& b : buttons)
        b->removeListener (this);

    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);

    for (auto& c : choosers)
        c = nullptr;

    for (auto& b : buttons)
        b = nullptr;

    scriptLookAndFeel = nullptr;
}

juce::ComboBox* CustomSettingsWindow::getChooser (int row) const
{
    return juce::isPositiveAndBelow (row, numChoosers) ? choosers[(size_t) row].get() : nullptr;
}

juce::TextButton* CustomSettingsWindow::getButton (int row) const
{
    // The buttons continue the row numbers after the choosers, so the first button row maps to
    // buttons[0]. A chooser row or an unknown row gives null.
    return row >= numChoosers && row < numRows ? buttons[(size_t) (row - numChoosers)].get() : nullptr;
}

void CustomSettingsWindow::setRowShown (int row, bool shouldShow)
{
    // Sets the flag alone. The control appears or disappears at the next resized(), and the labels
    // at the next paint.
    if (juce::isPositiveAndBelow (row, (int) numRows))
        rowFlags[(size_t) row] = shouldShow;
}

void CustomSettingsWindow::setScaleFactorList (const juce::Array<juce::var>& list)
{
    scaleFactorList = list;
    rebuildScaleFactorChooser();
}

int CustomSettingsWindow::getRequiredHeight() const
{
    int h = 0;

    for (auto f : rowFlags)
        h += f ? 40 : 0;

    // The sample folder row counts twice, since its path is written in a gap of 40 below the
    // button. With the twelve rows shown by default that makes 12 * 40 + 40 = 520, which is also
    // the bottom edge of the last button: y = 10 + 11 * 40 + 40 = 490, plus its height of 30.
    return h + (rowFlags[SampleLocation] ? 40 : 0);
}

void CustomSettingsWindow::rebuildChoosers (bool, bool)
{
    rebuildScaleFactorChooser();

    auto* settings = mainController != nullptr ? hostOf (mainController)->getGlobalSettings() : nullptr;
    // Filling must stay silent: a notification would reach comboBoxChanged, write the values
    // straight back to the settings and open the OpenGL message.
    const auto dn = juce::dontSendNotification;

    auto& disk = *choosers[StreamingMode];
    disk.clear (dn);
    disk.addItem ("Fast - SSD", 1);
    disk.addItem ("Slow - HDD", 2);

    auto& voices = *choosers[VoiceAmountMultiplier];
    voices.clear (dn);

    // The item id is the divisor that gets stored, not the voice count: ids 1, 2, 4 and 8 read
    // 256, 128, 64 and 32 voices.
    for (int id : { 1, 2, 4, 8 })
        voices.addItem (juce::String (256 / id) + " voices", id);

    auto& gl = *choosers[UseOpenGL];
    gl.clear (dn);
    gl.addItem ("Yes", 1);
    gl.addItem ("No", 2);

    // The fixed items are in place by now; without settings there is just nothing to select.
    if (settings == nullptr)
        return;

    voices.setSelectedId (settings->getVoiceAmountMultiplier(), dn);
    gl.setSelectedItemIndex (settings->isOpenGlEnabled() ? 0 : 1, dn);

    const auto tempo = settings->getTempoOverride();
    // A stored override may be any number: only one in the list's range is shown as itself.
    choosers[GlobalBPM]->setSelectedId (tempo > 0.0 && tempo < 1.0e6 ? (int) tempo : 1, dn);
    // The disk mode is the item index, 0 for the fast entry and 1 for the slow one, and
    // comboBoxChanged stores it the same way.
    disk.setSelectedItemIndex (settings->getDiskMode(), dn);
}

void CustomSettingsWindow::rebuildScaleFactorChooser()
{
    auto& c = *choosers[ScaleFactor];
    c.clear (juce::dontSendNotification);

    // Ids start at 1 because a JUCE combo box reserves 0 for no selection. A factor of 0.75 reads
    // 75%.
    for (int i = 0; i < scaleFactorList.size(); ++i)
        c.addItem (juce::String ((int) ((double) scaleFactorList[i] * 100.0)) + "%", i + 1);

    auto* settings = mainController != nullptr ? hostOf (mainController)->getGlobalSettings() : nullptr;

    if (settings == nullptr)
        return;

    // Compared at single precision on one side only: 1.1 stored as a float matches no 1.1 in
    // the list, which is how the settings have always behaved.
    const auto current = (double) (float) settings->getGlobalScaleFactor();

    // The default factors are exact in binary, so 1.25 survives the trip through float and is
    // found. If nothing matches, the chooser stays without a selection, as clear() left it.
    for (int i = 0; i < scaleFactorList.size(); ++i)
    {
        if (std::abs (current - (double) scaleFactorList[i]) < std::numeric_limits<double>::epsilon())
        {
            c.setSelectedItemIndex (i, juce::dontSendNotification);
            break;
        }
    }
}

void CustomSettingsWindow::comboBoxChanged (juce::ComboBox* c)
{
    auto* settings = mainController != nullptr ? hostOf (mainController)->getGlobalSettings() : nullptr;

    if (settings == nullptr)
        return;

    if (c == choosers[ScaleFactor].get())
    {
        const auto index = c->getSelectedItemIndex();

        // The index is -1 when nothing is selected, which the range check turns into no change.
        if (juce::isPositiveAndBelow (index, scaleFactorList.size()))
            settings->setGlobalScaleFactor ((double) scaleFactorList[index], juce::sendNotificationSync);
    }
    else if (c == choosers[UseOpenGL].get())
    {
        settings->setOpenGlEnabled (c->getSelectedItemIndex() == 0);
        AlertHelpers::showMessageWindow ("Open GL Setting changed",
                                         "Close this window and reopen it in order to apply the changes", 0);
    }
    else if (c == choosers[StreamingMode].get())
    {
        const auto mode = c->getSelectedItemIndex();
        settings->setDiskMode (mode);
        // Stored for later and also given to the sample manager, so the new mode reaches the
        // running instance too.
        hostOf (mainController)->getSampleManager().setDiskMode (mode);
    }
    else if (c == choosers[VoiceAmountMultiplier].get())
    {
        settings->setVoiceAmountMultiplier (c->getSelectedId());
        // Comes after the store, so that what it reads from the settings is the new value.
        updateVoiceLimitsOf (*mainController);
    }
    else if (c == choosers[GlobalBPM].get())
    {
        const auto id = c->getSelectedId();
        // Id 1 stands for no override and is stored as -1.0, which rebuildChoosers shows as id 1
        // again. Any other id is the tempo itself: 120 is stored as 120.0.
        settings->setTempoOverride (id == 1 ? -1.0 : (double) id);
    }
}

void CustomSettingsWindow::buttonClicked (juce::Button* b)
{
    if (mainController == nullptr)
        return;

    if (b == getButton (ClearMidiCC))
    {
        clearMidiAssignments();
    }
    else if (b == getButton (SampleLocation))
    {
        // Kept in a member because launchAsync returns at once, and the chooser object has to live
        // while its dialog is open.
        folderChooser = std::make_unique<juce::FileChooser> ("Select new Sample folder", getSampleFolder(), "*");

        // The window can be closed while the dialog is still up; the safe pointer becomes null
        // then, and the callback leaves without touching the window.
        juce::Component::SafePointer<CustomSettingsWindow> safe (this);
        folderChooser->launchAsync (
            juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
            [safe] (const juce::FileChooser& fc)
            {
                // A cancelled chooser gives an empty path: nothing changes and nothing is shown.
                const auto folder = fc.getResult();

                if (safe == nullptr || !folder.isDirectory())
                    return;

                // A refused folder (the link could not be written) is said so: shown nothing, a
                // failed relocation would pass for one that worked at the next start.
                if (const auto r = safe->relocateSampleFolder (folder); r.failed())
                    AlertHelpers::showMessageWindow ("Sample Folder not changed", r.getErrorMessage(), 0);
                else if (hostOf (safe->mainController)->getFrontendHandler()->areAllSamplesFound())
                    AlertHelpers::showMessageWindow (
                        "Sample Folder relocated", "You need to close and reopen the plugin to complete this step", 0);
            });
    }
    else if (b == getButton (DebugMode))
    {
        toggleDebugLogging();
    }
}

void CustomSettingsWindow::toggleDebugLogging()
{
    if (mainController == nullptr)
        return;

    auto& logger = hostOf (mainController)->getDebugLogger();

    // The logger's own state decides, so the button still toggles correctly when logging was
    // started or stopped elsewhere.
    if (logger.isLogging())
        logger.stopLogging();
    else
        logger.startLogging();
}

void CustomSettingsWindow::clearMidiAssignments()
{
    if (auto* handler = mainController != nullptr ? hostOf (mainController)->getMidiAutomationHandler() : nullptr)
    {
        // Holds the host's audio lock across the clearing, so code that takes the same lock cannot
        // meet a half-cleared list.
        const juce::ScopedLock sl (hostOf (mainController)->getAudioLockWithTrace());
        handler->clear();
    }
}

// Stores the new location, then checks the samples again so that areAllSamplesFound answers for
// the new folder. The chooser's callback uses the frontend handler without a test after a success,
// and may do so because a missing handler fails here.
juce::Result CustomSettingsWindow::relocateSampleFolder (const juce::File& folder)
{
    auto* handler = mainController != nullptr ? hostOf (mainController)->getFrontendHandler() : nullptr;

    if (handler == nullptr)
        return juce::Result::fail ("No project to move the samples of");

    if (!folder.isDirectory())
        return juce::Result::fail ("No folder: " + folder.getFullPathName());

    if (const auto r = handler->setSampleLocation (folder); r.failed())
        return r;

    handler->checkAllSamplesFound();
    // The folder path is drawn by paint, not held by a child component, so it has to be redrawn by
    // hand.
    repaint();
    return juce::Result::ok();
}

juce::File CustomSettingsWindow::getSampleFolder() const
{
    auto* handler = mainController != nullptr ? hostOf (mainController)->getFrontendHandler() : nullptr;
    return handler != nullptr ? handler->getSampleLocation() : juce::File();
}

void CustomSettingsWindow::resized()
{
    // Visible rows are stacked 40 apart from y = 10, each 30 high; hidden rows take no space. With
    // the first two rows hidden, the third sits at y = 10.
    const auto w = getWidth();
    int y = 10;

    for (int i = 0; i < numChoosers; ++i)
    {
        auto& c = *choosers[(size_t) i];
        c.setVisible (rowFlags[(size_t) i]);

        if (rowFlags[(size_t) i])
        {
            c.setBounds (w / 2 - 20, y, w / 2, 30);
            y += 40;
        }
    }

    for (int row : { (int) ClearMidiCC, (int) SampleLocation, (int) DebugMode })
    {
        auto& b = *getButton (row);
        b.setVisible (rowFlags[(size_t) row]);

        if (!rowFlags[(size_t) row])
            continue;

        // Leaves the gap that holds the sample folder text. It is needed only when the folder row
        // is shown, matching the extra 40 in getRequiredHeight.
        if (row == DebugMode && rowFlags[SampleLocation])
            y += 40;

        b.setBounds (10, y, w - 20, 30);
        y += 40;
    }
}

void CustomSettingsWindow::paint (juce::Graphics& g)
{
    g.setColour (findColour (labelColourId));
    g.setFont (font);

    const auto w = getWidth();
    int y = 10;

    // Repeats the stepping of resized for the chooser rows, so each label lines up with its
    // chooser.
    for (int i = 0; i < numChoosers; ++i)
    {
        if (!rowFlags[(size_t) i])
            continue;

        g.drawText (labels[i], 0, y, w / 2 - 30, 30, juce::Justification::centredRight, true);
        y += 40;
    }

    if (rowFlags[SampleLocation])
    {
        // Takes the position from the button itself, so it is right only after resized() has run
        // with the current flags. Heading and path share one 30 pixel box, one at its top and one
        // at its bottom.
        const auto ys = getButton (SampleLocation)->getY() + 40;
        g.drawText ("Sample Location:", 15, ys, w - 30, 30, juce::Justification::centredTop, false);
        g.drawText (getSampleFolder().getFullPathName(), 10, ys, w - 20, 30, juce::Justification::centredBottom, false);
    }
}

CustomSettingsWindowPanel::CustomSettingsWindowPanel (FloatingTile* parent) : FloatingTileContent (parent)
{
    setDefaultPanelColour (ColourHolder::bgColour, juce::Colours::black);
    setDefaultPanelColour (ColourHolder::textColour, juce::Colours::white);

    viewport = std::make_unique<juce::Viewport>();
    addAndMakeVisible (*viewport);

    // The viewport has its own instance of the script look; the window makes another for its
    // children. Without a script look the viewport keeps the inherited one.
    if ((viewportLookAndFeel = createScriptLookAndFeel (getMainController())))
        viewport->setLookAndFeel (viewportLookAndFeel.get());

    window = std::make_unique<CustomSettingsWindow> (getMainController(), true);
    // The false leaves ownership with the window member; the viewport would otherwise delete the
    // window as well.
    viewport->setViewedComponent (window.get(), false);
    viewport->setScrollBarsShown (true, false, true, false);
    window->setFont (globalBoldFont());
}

CustomSettingsWindowPanel::~CustomSettingsWindowPanel()
{
    // The window is detached before it is deleted, and the viewport gives up its look and goes
    // before that look does.
    viewport->setViewedComponent (nullptr, false);
    window = nullptr;
    viewport->setLookAndFeel (nullptr);
    viewport = nullptr;
    viewportLookAndFeel = nullptr;
}

juce::var CustomSettingsWindowPanel::getDefaultProperty (int index) const
{
    // The row properties sit between FirstRowProperty and ScaleFactorListProperty and default to
    // visible. Other indexes are left to the base class.
    if (index >= FirstRowProperty && index < ScaleFactorListProperty)
        return true;

    if (index == ScaleFactorListProperty)
        return juce::var (CustomSettingsWindow::getDefaultScaleFactorList());

    return FloatingTileContent::getDefaultProperty (index);
}

juce::Identifier CustomSettingsWindowPanel::getDefaultablePropertyId (int index) const
{
    if (index >= FirstRowProperty && index < ScaleFactorListProperty)
        return CustomSettingsWindow::getRowId (index - FirstRowProperty);

    if (index == ScaleFactorListProperty)
        return "ScaleFactorList";

    return FloatingTileContent::getDefaultablePropertyId (index);
}

juce::var CustomSettingsWindowPanel::toDynamicObject() const
{
    auto obj = FloatingTileContent::toDynamicObject();
    using W = CustomSettingsWindow;

    // Names the rows one by one, in an order that differs from the row numbers. A new row has to
    // be added here too, or its visibility is not saved.
    for (int row :
         { W::Driver, W::Device, W::Output, W::BufferSize, W::SampleRate, W::GlobalBPM, W::StreamingMode,
           W::ScaleFactor, W::VoiceAmountMultiplier, W::ClearMidiCC, W::SampleLocation, W::DebugMode, W::UseOpenGL })
        storePropertyUnlessDefault (obj, FirstRowProperty + row, window->isRowShown (row),
                                    getDefaultProperty (FirstRowProperty + row));

    const auto& list = window->getScaleFactorList();

    // Compared by content before it is wrapped in a var, so an unchanged list adds nothing to the
    // saved object.
    if (list != CustomSettingsWindow::getDefaultScaleFactorList())
        storePropertyUnlessDefault (obj, ScaleFactorListProperty, juce::var (list));

    return obj;
}

void CustomSettingsWindowPanel::fromDynamicObject (const juce::var& object)
{
    FloatingTileContent::fromDynamicObject (object);

    // Replaces the flags of all rows, including those the window's constructor had switched off: a
    // property missing from the object counts as visible.
    for (int row = 0; row < CustomSettingsWindow::numRows; ++row)
        window->setRowShown (row, (bool) getPropertyWithDefault (object, FirstRowProperty + row));

    // Must follow the flags, which decide the height. The width is provisional, as the panel's
    // resized() derives it from the tile.
    window->setSize (320, window->getRequiredHeight());
    window->setColour (CustomSettingsWindow::labelColourId, getColourHolder().getColour (ColourHolder::textColour));
    window->setFont (getFont());

    // A value that is not an array is ignored and the window keeps the list it has.
    if (const auto list = getPropertyWithDefault (object, ScaleFactorListProperty); list.isArray())
        window->setScaleFactorList (*list.getArray());

    // Called explicitly because setSize does nothing when the size is unchanged, for instance when
    // one row is hidden and another shown in the same step.
    window->resized();
    window->repaint();
}

void CustomSettingsWindowPanel::resized()
{
    viewport->setBounds (getLocalBounds().reduced (5));

    auto* tile = getParentShell();
    // The width follows the tile and not the viewport: a 400 pixel tile gives 395. A folded or
    // missing tile gives 0, and the limit below keeps the result from going negative. The height
    // stays as fromDynamicObject set it, and the viewport scrolls what does not fit.
    const auto tileWidth = tile != nullptr && !tile->isFolded() ? tile->getWidth() : 0;
    window->setSize (juce::jmax (0, tileWidth - 5), window->getHeight());
}

} // namespace vezu
