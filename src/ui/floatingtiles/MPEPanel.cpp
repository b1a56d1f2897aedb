/*
 * Shows the connected MPE modulators in a list, with a curve editor and a plotter for the selected
 * one, and switches MPE on or off. The panel, its list model and its notifier share the MPE data
 * pointer, which can be null, and the current modulator, which is changed through
 * setCurrentModulator(). Changes to the mode or the connections are made inside
 * killVoicesAndCall(), so they do not happen while voices are playing. Refreshes are requested
 * through atomic flags in the notifier, whose timer then updates the components. Work that
 * finishes later holds weak or safe pointers, because the panel or the modulator may be gone by
 * then.
 */
#include "ui/floatingtiles/MPEPanel.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "engine/fonts/EmbeddedTypefaces.h"
#include "processors/modulators/types/MPEModulator.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/text/RegexHelpers.h"
#include "runtime/text/XmlFiles.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/markdown/MarkdownLink.h"
#include "ui/modal/AlertHelpers.h"

namespace vezu
{

namespace
{
constexpr int titleBarHeight = 18;
// Typed as uint8 so that Colour::withAlpha() takes it on the 0 to 255 scale, not as a float from 0
// to 1; 13 is about 5 percent.
constexpr juce::uint8 faintAlpha = 13;

MidiControllerAutomationHandler::MPEData* findMPEData (MainController* mc)
{
    auto* automation = mc != nullptr ? hostOf (mc)->getMidiAutomationHandler() : nullptr;
    return automation != nullptr ? &automation->getMPEData() : nullptr;
}

juce::Colour withScaledAlpha (juce::Colour c, float factor)
{
    // Clamped before the cast, since a factor above 1 could otherwise wrap around: alpha 250 times
    // 1.05 is 262 and becomes 255. Alpha 255 times 0.4 gives 102.
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, (int) ((float) c.getAlpha() * factor)));
}

const juce::Identifier processorTag ("Processor");
const juce::Identifier idProperty ("ID");
} // namespace

// Panel -----------------------------------------------------------------------------------------

MPEPanel::MPEPanel (FloatingTile* parent)
    : FloatingTileContent (parent), data (findMPEData (getMainController())),
      curveEditor (getModuleHost() != nullptr ? getModuleHost()->getControlUndoManager() : nullptr)
{
    list.setName ({});
    list.setModel (&model);
    list.setRowHeight (36);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    addAndMakeVisible (enableButton);
    addAndMakeVisible (curveEditor);
    addAndMakeVisible (list);

    enableButton.setLookAndFeel (&laf);
    // The button flips its state before it calls its listeners, so buttonClicked() reads the newly
    // wanted mode.
    enableButton.setClickingTogglesState (true);
    enableButton.addListener (this);

    getColourHolder().setColoursAndDefaults ({ { ColourHolder::bgColour, 0x00000000 },
                                               { ColourHolder::textColour, 0xffffffff },
                                               { ColourHolder::itemColour1, 0x80ffffff },
                                               { ColourHolder::itemColour2, 0x1affffff } });

    copyToClipboard = [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); };
    showMessage = [] (const juce::String& title, const juce::String& message)
    { AlertHelpers::showMessageWindowAsync (title, message, 0); };

    refreshColours();
    notifier.startTimer (Notifier::intervalMs);

    // Registering tells the current mode at once.
    if (data != nullptr)
        data->addListener (this);
}

MPEPanel::~MPEPanel()
{
    // Unregistered first, so that no data callback reaches the panel while it is being taken
    // apart. The list then lets go of its model and the button of its look and feel, both of which
    // are members of this panel.
    if (data != nullptr)
        data->removeListener (this);

    notifier.stopTimer();
    list.setModel (nullptr);
    enableButton.removeListener (this);
    enableButton.setLookAndFeel (nullptr);
    plotter = nullptr;
}

void MPEPanel::fromDynamicObject (const juce::var& object)
{
    // The base class has to read the object first, because the colours and the font copied below
    // come from what it stored.
    FloatingTileContent::fromDynamicObject (object);

    const auto& c = getColourHolder();
    laf.backgroundColour = c.getColour (ColourHolder::bgColour);
    laf.textColour = c.getColour (ColourHolder::textColour);
    laf.fillColour = c.getColour (ColourHolder::itemColour2);
    laf.outlineColour = c.getColour (ColourHolder::itemColour1);
    laf.font = getFont();

    // The row height follows the font: a height of 14 gives 30.8, rounded to 31. The lower bound
    // of 1 keeps a tiny font from producing rows without height.
    list.setRowHeight (juce::jmax (1, juce::roundToInt (laf.font.getHeight() * 2.2f)));
    refreshColours();
}

void MPEPanel::refreshColours()
{
    curveEditor.setUseCustomColours (true);
    curveEditor.setColour (TableEditor::bgColour, laf.fillColour.withAlpha (faintAlpha));
    curveEditor.setColour (TableEditor::fillColour, laf.fillColour);
    curveEditor.setColour (TableEditor::lineColour, laf.outlineColour);
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, laf.fillColour);
    curveEditor.repaint();
}

MPEModulator* MPEPanel::getCurrentModulator() const
{
    return dynamic_cast<MPEModulator*> (currentModulator.get());
}

void MPEPanel::setCurrentModulator (MPEModulator* m)
{
    // Choosing the same modulator again keeps the running plotter. Null is never skipped, so the
    // plotter and the edited table are cleared even if the stored modulator has already become
    // null by itself.
    if (m != nullptr && m == getCurrentModulator())
        return;

    plotter = nullptr;
    currentModulator = m;

    if (m != nullptr)
    {
        curveEditor.setEditedTable (m->getGestureTable());

        auto* host = getModuleHost();
        // A new plotter is made for each modulator, so nothing plotted for the previous one
        // remains.
        plotter = std::make_unique<Plotter> (host != nullptr ? host->getGlobalUIUpdater() : nullptr);
        addAndMakeVisible (*plotter);
        plotter->connectTo (*m);
        plotter->setFont (laf.font);
        plotter->setColour (Plotter::textColour, laf.textColour);
        plotter->setColour (Plotter::pathColour, withScaledAlpha (laf.fillColour, 1.05f));
        plotter->setColour (Plotter::pathColour2, laf.fillColour);
        plotter->setColour (Plotter::backgroundColour, laf.fillColour.withAlpha (faintAlpha));
        curveEditor.setColour (TableEditor::bgColour, laf.fillColour.withAlpha (faintAlpha));
    }
    else
    {
        curveEditor.setEditedTable (nullptr);
    }

    repaint();
    // Needed because the new plotter has no bounds yet, and because the curve editor is shown only
    // while a modulator is selected.
    resized();
}

void MPEPanel::computeLayout()
{
    // Everything starts empty, so a folded tile leaves no area to draw in.
    headerArea = columnArea = listArea = curveArea = labelArea = {};
    auto* tile = getParentShell();

    if (tile != nullptr && tile->isFolded())
        return;

    auto area = getLocalBounds();

    // Each strip is limited to the height that is left. At a height of 400 with a title bar, 18
    // and 32 pixels go first and 350 remain. The upper 175 split into 30, 30 and a list of 115,
    // the lower 175 into 30 for the labels and 145 for the curve.
    if (showTitleBar())
        area.removeFromTop (juce::jmin (area.getHeight(), titleBarHeight));

    area.removeFromTop (juce::jmin (area.getHeight(), 32));

    auto upper = area.removeFromTop (area.getHeight() / 2);
    columnArea = upper.removeFromTop (juce::jmin (upper.getHeight(), 30));
    headerArea = upper.removeFromTop (juce::jmin (upper.getHeight(), 30));
    listArea = upper;

    labelArea = area.removeFromTop (juce::jmin (area.getHeight(), 30));
    curveArea = area;
}

void MPEPanel::resized()
{
    const auto top = showTitleBar() ? titleBarHeight : 0;
    const auto h = juce::jmax (0, getHeight() - top);
    // Fits into the 32 pixels that computeLayout() keeps free below the title bar: 28 high with a
    // margin of 2 on both sides. With only 20 pixels available the button is 16 high.
    enableButton.setBounds (2, top + 2, juce::jmax (getWidth() - 4, 0), juce::jmax (0, h < 32 ? h - 4 : 28));

    const auto on = enableButton.getToggleState();
    list.setVisible (on);
    curveEditor.setVisible (on);

    if (plotter != nullptr)
        plotter->setVisible (on);

    // With MPE off the other components are hidden, so their bounds can wait until the mode
    // changes and resized() runs again.
    if (!on)
        return;

    computeLayout();

    if (getCurrentModulator() != nullptr)
    {
        const auto& a = curveArea;
        const auto w = a.getWidth();
        const auto ch = juce::jmax (a.getHeight() - 4, 0);
        // The two halves keep a margin of 2 on each side: a width of 600 gives the curve x = 2 and
        // the plotter x = 302, each 296 wide. An odd pixel goes to the plotter, whose width is w -
        // w / 2 - 4.
        curveEditor.setBounds (a.getX() + 2, a.getY() + 2, juce::jmax (w / 2 - 4, 0), ch);

        if (plotter != nullptr)
            plotter->setBounds (a.getX() + w / 2 + 2, a.getY() + 2, juce::jmax (w - w / 2 - 4, 0), ch);
    }
    else
    {
        curveEditor.setVisible (false);
    }

    list.setBounds (listArea.reduced (2));
}

void MPEPanel::paint (juce::Graphics& g)
{
    // Computed again here because resized() returns before the layout when MPE is off, and the
    // message below still needs the header area.
    computeLayout();
    g.setFont (laf.font);

    if (!enableButton.getToggleState())
    {
        g.setColour (withScaledAlpha (laf.textColour, 0.4f));
        g.drawText ("MPE is disabled", headerArea, juce::Justification::centred);
        return;
    }

    if (data != nullptr && data->getNumConnectedModulators() > 0)
    {
        static const char* const names[] = { "Target",    "Gesture",   "Mode",    "Curve",
                                             "Intensity", "Smoothing", "Default", "Meter" };
        auto strip = headerArea;
        const auto cellColour = laf.fillColour.withAlpha ((juce::uint8) 0x1A);

        for (int i = 0; i < 8; ++i)
        {
            // Takes the widths from the row class so that titles and row controls use the same
            // columns. In a narrow panel the last cells shrink, down to zero, instead of running
            // past the strip.
            const auto cell = strip.removeFromLeft (juce::jmin (strip.getWidth(), Model::Row::columnWidths[i]));
            g.setColour (cellColour);
            g.fillRect (cell.reduced (1));
            g.setColour (laf.textColour);
            g.drawText (names[i], cell, juce::Justification::centred);
        }

        // Fills what is left to the right of the eight columns, so the header spans the full
        // width.
        g.setColour (cellColour);
        g.fillRect (strip.reduced (1));
    }
    else
    {
        g.setColour (withScaledAlpha (laf.textColour, 0.4f));
        g.drawText ("No Active Modulations", headerArea, juce::Justification::centred);
    }

    if (getCurrentModulator() != nullptr)
    {
        auto a = labelArea;
        const auto w = juce::jmin (a.getWidth(), getWidth() / 2);
        g.setColour (laf.textColour);
        g.drawText ("Curve", a.removeFromLeft (w), juce::Justification::centred);
        g.drawText ("Plot", a.removeFromLeft (juce::jmin (w, a.getWidth())), juce::Justification::centred);
    }
}

bool MPEPanel::keyPressed (const juce::KeyPress& k)
{
    if (k.getKeyCode() == juce::KeyPress::escapeKey && !k.getModifiers().isAnyModifierKeyDown())
    {
        // Clearing the modulator hides the curve and the plot; the list selection is cleared
        // separately because the list keeps its own.
        setCurrentModulator (nullptr);
        list.deselectAllRows();
        return true;
    }

    return false;
}

void MPEPanel::buttonClicked (juce::Button* b)
{
    if (b != &enableButton || data == nullptr)
        return;

    auto* host = getModuleHost();
    const auto on = enableButton.getToggleState();
    // The data pointer and the state are copied for the callback, which may run after this panel
    // has been deleted; capturing this would leave it with a dangling pointer.
    auto* d = data;

    // Without a module tree there is no audio to hold off.
    if (host == nullptr || host->getMainSynthChain() == nullptr)
    {
        d->setMpeMode (on);
        return;
    }

    host->killVoicesAndCall (
        host->getMainSynthChain(),
        [d, on] (Processor*)
        {
            d->setMpeMode (on);
            return SafeFunctionCall::OK;
        },
        KillStateTypes::SampleLoadingThread);
}

void MPEPanel::disconnect (MPEModulator* m)
{
    auto* host = getModuleHost();

    if (m == nullptr || host == nullptr || data == nullptr)
        return;

    auto* d = data;

    host->killVoicesAndCall (
        m,
        [d] (Processor* p)
        {
            // Works on the processor handed to the callback, not on the captured m, and announces
            // the change asynchronously so that listeners are not called from inside this
            // callback.
            d->removeConnection (p);
            p->sendOtherChangeMessage (Processor::CustomChange, juce::sendNotificationAsync);
            return SafeFunctionCall::OK;
        },
        KillStateTypes::SampleLoadingThread);
}

void MPEPanel::connect (const juce::String& id)
{
    auto* host = getModuleHost();
    // Null when there is no data, when the ID is unknown or when the module found is of another
    // kind; the request is then dropped.
    auto* m = data != nullptr ? dynamic_cast<MPEModulator*> (data->findMPEModulator (id)) : nullptr;

    if (m == nullptr || host == nullptr)
        return;

    auto* d = data;
    juce::Component::SafePointer<MPEPanel> safeThis (this);
    // Two deferred steps follow, and either the panel or the modulator may be deleted before the
    // last one. The safe and weak pointers turn null then, and showAddedModulator() ignores a null
    // modulator.
    juce::WeakReference<Processor> weakModulator (m);

    host->killVoicesAndCall (
        m,
        [d, safeThis, weakModulator] (Processor* p)
        {
            d->addConnection (p, juce::sendNotification);

            // Back on the message thread, once the list has heard of the new connection.
            juce::MessageManager::callAsync (
                [safeThis, weakModulator]
                {
                    juce::Timer::callAfterDelay (51,
                                                 [safeThis, weakModulator]
                                                 {
                                                     if (auto* panel = safeThis.getComponent())
                                                         panel->showAddedModulator (
                                                             dynamic_cast<MPEModulator*> (weakModulator.get()));
                                                 });
                });
            return SafeFunctionCall::OK;
        },
        KillStateTypes::SampleLoadingThread);
}

void MPEPanel::showAddedModulator (MPEModulator* m)
{
    if (m == nullptr)
        return;

    // Runs the pending refresh now, before anything is selected. timerCallback() clears the
    // current modulator and the selection, so a refresh left for the next tick would undo the
    // steps below. Passing false leaves the stored mode as it is.
    notifier.setPending (false);
    notifier.timerCallback();
    setCurrentModulator (m);

    for (int i = 0; i < model.getNumRows(); ++i)
        if (model.getModulator (i) == m)
            list.selectRow (i, false, true);

    // Goes to the last row, which is the one for adding another modulator as long as unconnected
    // ones remain.
    list.scrollToEnsureRowIsOnscreen (model.getNumRows() - 1);
}

// Clipboard -------------------------------------------------------------------------------------

juce::PopupMenu MPEPanel::createRowMenu (const juce::String& clipboardText)
{
    // Text counts as curve data when it starts with digits followed by a dot: "12.abc" matches,
    // "abc" does not.
    const auto isTable = clipboardText.isNotEmpty() && RegexHelpers::search ("^[0-9]+\\.+", clipboardText);
    // The length is tested first, so an oversized clipboard is never parsed just to build a menu.
    // Well-formed XML of any kind enables the item; pasteValues() checks the content more
    // strictly.
    const auto isXml = clipboardText.length() <= maxPastedTextLength && parseXmlText (clipboardText) != nullptr;

    juce::PopupMenu m;
    m.addItem (ResetId, "Reset");
    m.addSeparator();
    // The last argument is the tick mark: a copy item is ticked while the clipboard holds that
    // kind of data, and the matching paste item is enabled by the same test.
    m.addItem (CopyCurveId, "Copy Curve Data", true, isTable);
    m.addItem (PasteCurveId, "Paste Curve Data", isTable);
    m.addSeparator();
    m.addItem (CopyValuesId, "Copy MPE values", true, isXml);
    m.addItem (PasteValuesId, "Paste values from clipboard", isXml);
    return m;
}

juce::String MPEPanel::getValuesAsText (const MPEModulator& m)
{
    if (auto xml = m.exportAsValueTree().createXml())
        return xml->toString();

    return {};
}

bool MPEPanel::pasteValues (MPEModulator& m, const juce::String& text)
{
    // The checked reader: a damaged document is refused instead of handed to the toolkit parser.
    if (text.length() > maxPastedTextLength)
        return false;

    auto xml = parseXmlText (text);

    // The root tag and the ID attribute are checked before the modulator is touched, so refused
    // text leaves its values as they were.
    if (xml == nullptr || !xml->hasTagName (processorTag.toString()) || !xml->hasAttribute (idProperty.toString()))
        return false;

    // The target keeps its own ID: values copied from "A" and pasted into "B" are restored under
    // the ID "B".
    xml->setAttribute (idProperty, m.getId());
    const auto v = juce::ValueTree::fromXml (*xml);

    if (!v.isValid())
        return false;

    m.restoreFromValueTree (v);
    m.sendOtherChangeMessage (Processor::CustomChange, juce::sendNotificationAsync);
    return true;
}

void MPEPanel::performRowMenuAction (MPEModulator& m, int menuId, const juce::String& clipboardText)
{
    // The clipboard text is the one read when the menu opened, so the action works on the same
    // text that enabled its item. A menu closed without a choice returns 0 and ends in the default
    // case.
    switch (menuId)
    {
    case ResetId:
        m.resetToDefaults();
        break;
    case CopyCurveId:
        if (auto* t = m.getGestureTable())
            copyToClipboard (t->exportPoints());
        break;
    case PasteCurveId:
        if (auto* t = m.getGestureTable())
        {
            t->fromBase64String (clipboardText);
            m.sendOtherChangeMessage (Processor::CustomChange, juce::sendNotificationAsync);
        }
        break;
    case CopyValuesId:
        copyToClipboard (getValuesAsText (m));
        break;
    case PasteValuesId:
        if (!pasteValues (m, clipboardText))
            showMessage ("No Valid Data", "The clipboard contains no valid MPE data.");
        break;
    default:
        break;
    }
}

// Notifier --------------------------------------------------------------------------------------

MPEPanel::Notifier::Notifier (MPEPanel& p) : panel (p) {}

void MPEPanel::Notifier::setPending (bool modeKnown, bool isEnabled)
{
    // The mode is stored before the pending flag, so a timer tick that sees the flag also sees the
    // new mode. With modeKnown false the last known mode stays.
    if (modeKnown)
        enabled.store (isEnabled);

    pending.store (true);
}

void MPEPanel::Notifier::timerCallback()
{
    // Reads and clears the flag in one step, before the work. Several requests between two ticks
    // cause one refresh, and a request arriving during the refresh is kept for the next tick.
    if (!pending.exchange (false))
        return;

    // Sent without notification, otherwise showing the mode would call buttonClicked() and set it
    // again.
    panel.enableButton.setToggleState (enabled.load(), juce::dontSendNotification);
    panel.setCurrentModulator (nullptr);
    panel.list.deselectAllRows();
    panel.list.updateContent();
    panel.repaint();
    // Runs last because it reads the toggle state and the current modulator changed above to
    // decide what is visible.
    panel.resized();
}

// Model -----------------------------------------------------------------------------------------

MPEModulator* MPEPanel::Model::getModulator (int row) const
{
    auto* d = panel.getMPEData();
    return d != nullptr ? dynamic_cast<MPEModulator*> (d->getConnectedModulator (row)) : nullptr;
}

int MPEPanel::Model::getNumRows()
{
    auto* d = panel.getMPEData();

    if (d == nullptr)
        return 0;

    // One extra row is offered for adding while unconnected modulators exist: three connected and
    // two free give four rows, three connected and none free give three.
    const auto addRow = d->getListOfUnconnectedModulators (false).isEmpty() ? 0 : 1;
    return d->getNumConnectedModulators() + addRow;
}

void MPEPanel::Model::paintListBoxItem (int, juce::Graphics& g, int width, int height, bool isSelected)
{
    if (isSelected)
    {
        g.setColour (panel.laf.fillColour.withAlpha (faintAlpha));
        g.fillRect (0, 0, width, height);
    }
}

juce::Component* MPEPanel::Model::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list hands over ownership of the old component, so it must be deleted or returned.
    // Building a new one each time keeps a row from showing a modulator that has since moved or
    // gone.
    delete existing;
    auto* d = panel.getMPEData();

    // The list also asks for the rows below the last one.
    if (d == nullptr || row < 0 || row >= getNumRows())
        return nullptr;

    // Row indices start at 0, so the index equal to the number of connections is the extra row;
    // the range check above has already ruled it out when nothing is left to add.
    if (row == d->getNumConnectedModulators())
        return new LastRow (panel);

    // A connected module that is gone or of another kind leaves its row empty.
    auto* m = getModulator (row);
    return m != nullptr ? new Row (m, panel.laf) : nullptr;
}

void MPEPanel::Model::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    auto* m = getModulator (row);

    if (m == nullptr)
        return;

    // A plain click selects the modulator for the curve and the plot, while a right click opens
    // the menu for that row without changing the current modulator.
    if (!e.mods.isRightButtonDown())
    {
        panel.setCurrentModulator (m);
        return;
    }

    const auto text = juce::SystemClipboard::getTextFromClipboard();
    // The menu is asynchronous, so the modulator or the panel may vanish while it is open; the
    // chosen action runs only if both still exist.
    juce::WeakReference<Processor> weakModulator (m);
    juce::Component::SafePointer<MPEPanel> safePanel (&panel);

    auto menu = createRowMenu (text);
    menu.setLookAndFeel (&panel.laf);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&panel.list),
                        [weakModulator, safePanel, text] (int result)
                        {
                            auto* mod = dynamic_cast<MPEModulator*> (weakModulator.get());

                            if (auto* p = safePanel.getComponent(); p != nullptr && mod != nullptr)
                                p->performRowMenuAction (*mod, result, text);
                        });
}

void MPEPanel::Model::deleteKeyPressed (int lastRowSelected)
{
    // With nothing selected the list hands over -1: nothing to delete.
    auto* m = getModulator (lastRowSelected);

    if (m == nullptr)
        return;

    // The removal goes through killVoicesAndCall(), while the curve and the plotter are let go
    // here at once, without waiting for the notifier.
    panel.disconnect (m);
    panel.setCurrentModulator (nullptr);
}

} // namespace vezu
