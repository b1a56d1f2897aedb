/*
 * Turns broadcast state changes into a set of bits and derives the label, the buttons and the
 * backdrop from it. A message enters through overlayMessageSent() and reaches setState(), which
 * chooses between showing, fading and hiding and then calls resized() to lay out the buttons. That
 * queues an async update, in which refreshBackground() prepares the picture that paint() draws
 * under a black veil. fadeCounter ties these steps together: it drives blur, noise and veil, and
 * at 0 the timer hides the overlay and drops its pictures. The ignore button and a chosen folder
 * lead back to setState().
 */
#include "ui/modal/DeactiveOverlay.h"

#include "control/ModuleHost.h"
#include "engine/OverlayMessageBroadcaster.h"
#include "engine/files/FrontendHandler.h"
#include "runtime/gui/ImageEffects.h"
#include "scripting/drawing/StackBlur.h"
#include "ui/look/AlertWindowLookAndFeel.h"
#include "ui/modal/AlertHelpers.h"
#include "ui/modal/ModalBaseWindow.h"
#include "ui/modal/SampleDataImporter.h"

namespace vezu
{

namespace
{
using B = OverlayMessageBroadcaster;

// True for the states whose text arrives with the message. They share the one customMessage
// string, so the latest text replaces an earlier one; the other states take a fixed text from the
// broadcaster.
bool carriesOwnText (int state)
{
    return state == B::CriticalCustomErrorMessage || state == B::CustomErrorMessage || state == B::CustomInformation;
}

// Upper bound for setState() and for the loop in clearAllStates(). A state added above it would be
// ignored until this constant is raised.
constexpr int highestState = B::CustomInformation;
} // namespace

DeactiveOverlay::DeactiveOverlay (MainController* m)
    : ControlledObject (m), alertLookAndFeel (createAlertWindowLookAndFeel())
{
    addAndMakeVisible (descriptionLabel);
    descriptionLabel.setFont (alertLookAndFeel->getAlertWindowMessageFont());
    descriptionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    descriptionLabel.setEditable (false, false);
    descriptionLabel.setJustificationType (juce::Justification::centredTop);

    for (auto* b : { &chooseSampleFolderButton, &installSamplesButton, &ignoreButton })
    {
        addAndMakeVisible (*b);
        b->setLookAndFeel (alertLookAndFeel.get());
        b->addListener (this);
    }

    if (auto* host = getModuleHost())
        host->getOverlayMessageBroadcaster().addOverlayListener (this);
}

// Timer, async update and broadcaster are cut off first, so no callback arrives while the members
// go. The buttons let go of the look and feel before it is destroyed.
DeactiveOverlay::~DeactiveOverlay()
{
    stopTimer();
    cancelPendingUpdate();

    if (auto* host = getModuleHost())
        host->getOverlayMessageBroadcaster().removeOverlayListener (this);

    folderChooser = nullptr;

    for (auto* b : { &chooseSampleFolderButton, &installSamplesButton, &ignoreButton })
    {
        b->removeListener (this);
        b->setLookAndFeel (nullptr);
    }
}

// The text is stored before setState(), because refreshText() reads customMessage during that
// call. For a state with a fixed text the message is dropped.
void DeactiveOverlay::overlayMessageSent (int state, const juce::String& message)
{
    if (carriesOwnText (state))
        customMessage = message;

    setState (state, true);
}

// Compares the set before and after the change: the first bit on shows the overlay, the last bit
// off starts the fade, and a change in between only updates the text. Numbers outside 0 to
// highestState are ignored.
void DeactiveOverlay::setState (int state, bool on)
{
    if (state < 0 || state > highestState)
        return;

    const bool wasEmpty = currentState.isZero();
    currentState.setBit (state, on);
    const bool isEmpty = currentState.isZero();

    if (wasEmpty && !isEmpty)
    {
        // 10 is full strength: paint() gets a veil of 10 * 0.66 / 10 = 0.66 and
        // refreshBackground() a first noise amount of 0.1.
        fadeCounter = 10;
        setVisible (true);
        refreshText();
    }
    else if (!wasEmpty && isEmpty)
    {
        refreshText();
        // Starting at 1, the first tick brings the counter to 0 and timerCallback() hides the
        // overlay.
        fadeCounter = 1;
        startTimer (30);
    }
    else if (!isEmpty)
    {
        refreshText();
    }
    else
    {
        // Nothing was on and nothing is on now, so the overlay is hidden at once, without a fade.
        setVisible (false);
        refreshText();
    }

    // The layout depends on the states as well as on the size, so it is redone here even though
    // the bounds did not change.
    resized();
    repaint();
}

void DeactiveOverlay::clearAllStates()
{
    // Bits that are off are skipped for a reason: another "off" after the last bit went would take
    // the hiding branch of setState() and cut the fade short.
    for (int s = 0; s <= highestState; ++s)
        if (currentState[s])
            setState (s, false);
}

void DeactiveOverlay::refreshText()
{
    // Gives the lowest set bit, or -1 for an empty set, which clears the label. With 8 and 13 on,
    // 8 decides the text.
    const auto shown = currentState.findNextSetBit (0);

    if (shown < 0)
    {
        descriptionLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    descriptionLabel.setText (carriesOwnText (shown) ? customMessage : B::getOverlayTextMessage (shown),
                              juce::dontSendNotification);
}

void DeactiveOverlay::resized()
{
    // Later steps win: the buttons end up as the last applicable state lays them out. The
    // states 0 and 11 leave them as they were.
    const auto w = getWidth(), h = getHeight();
    const auto centred = [this] (int bw, int bh) { return getLocalBounds().withSizeKeepingCentre (bw, bh); };

    // Hidden by default, since only the SamplesNotInstalled step shows it.
    installSamplesButton.setVisible (false);

    // Queued rather than done here: several state changes in one go are merged into a single,
    // costly blur.
    if (getParentComponent() != nullptr && isVisible())
        triggerAsyncUpdate();

    if (!currentState.isZero())
        descriptionLabel.setBounds (centred (w - 20, 150));

    if (currentState[B::CustomInformation] || currentState[B::CustomErrorMessage])
    {
        chooseSampleFolderButton.setVisible (false);
        ignoreButton.setVisible (true);
        ignoreButton.setBounds (centred (200, 32));
        ignoreButton.setButtonText (currentState[B::CustomErrorMessage] ? "Ignore" : "OK");
    }

    if (currentState[B::SamplesNotFound])
    {
        chooseSampleFolderButton.setVisible (true);
        chooseSampleFolderButton.setBounds (centred (200, 32));
        ignoreButton.setVisible (true);
        // The buttons are 32 high, so a step of 40 leaves a gap of 8. At a height of 600 they
        // start at 284 and 324.
        ignoreButton.setBounds (centred (200, 32).withY (chooseSampleFolderButton.getY() + 40));
        ignoreButton.setButtonText ("Ignore");
    }

    if (currentState[B::SamplesNotInstalled])
    {
        // The two buttons form a block of 32 + 18 = 50, centred as a whole. In 800 x 600 it starts
        // at (300, 275) and the lower button at 307.
        const auto x = (w - 200) / 2, y = (h - 50) / 2;
        installSamplesButton.setVisible (true);
        installSamplesButton.setBounds (x, y, 200, 32);
        chooseSampleFolderButton.setVisible (true);
        chooseSampleFolderButton.setBounds (x, y + 32, 200, 18);
        ignoreButton.setVisible (false);
    }

    // Checked last so that it overrides the steps above: a critical error offers no button to
    // dismiss it.
    if (currentState[B::CriticalCustomErrorMessage])
    {
        installSamplesButton.setVisible (false);
        chooseSampleFolderButton.setVisible (false);
        ignoreButton.setVisible (false);
    }
}

void DeactiveOverlay::handleAsyncUpdate()
{
    refreshBackground();
    repaint();
}

// The unprocessed picture stays in snapshot until the fade ends, and each refresh works on a new
// copy. Blurring the previous result instead would add up from one refresh to the next.
void DeactiveOverlay::refreshBackground()
{
    bool takenNow = false;

    if (snapshot.isNull())
    {
        if (auto* parent = getParentComponent())
        {
            // The overlay hides itself while its parent is drawn, otherwise it would appear in its
            // own backdrop.
            setVisible (false);
            snapshot = parent->createComponentSnapshot (parent->getLocalBounds(), true, 1.0f);
            setVisible (true);
            takenNow = true;
        }
    }

    // A plain assignment would share the pixels, and the effects below would then change the
    // snapshot too. Without a parent there is no snapshot and the backdrop stays null.
    backdrop = snapshot.isNull() ? juce::Image() : snapshot.createCopy();

    if (backdrop.isNull())
        return;

    if (takenNow)
    {
        {
            // Lives only in this inner scope, so that its access to the pixels has ended before
            // StackBlur::apply() works on the same image.
            const juce::Image::BitmapData data (backdrop, juce::Image::BitmapData::readWrite);
            ImageEffects::addNoise (data, (float) fadeCounter * 0.1f / 10.0f);

            // The blur routines step through the pixels by their size in bytes, so the call has to
            // match the image format.
            if (backdrop.getFormat() == juce::Image::ARGB)
                StackBlur::blurARGB (data, 6);
            else if (backdrop.getFormat() == juce::Image::RGB)
                StackBlur::blurRGB (data, 6);
            else
                StackBlur::blurSingleChannel (data, 6);
        }
    }

    if (fadeCounter != 0)
        StackBlur::apply (backdrop, fadeCounter);

    if (takenNow)
    {
        const juce::Image::BitmapData data (backdrop, juce::Image::BitmapData::readWrite);
        ImageEffects::addNoise (data, 0.03f);
    }
}

// The black ground covers the interface even before the first backdrop is ready. The veil comes
// last, over the picture: its alpha is 0.66 at a counter of 10 and 0.066 at 1.
void DeactiveOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    if (backdrop.isValid() && !g.getClipBounds().isEmpty())
        g.drawImageAt (backdrop, 0, 0);

    g.fillAll (juce::Colour (0xff000000).withAlpha (juce::jlimit (0.0f, 1.0f, (float) fadeCounter * 0.66f / 10.0f)));
}

void DeactiveOverlay::timerCallback()
{
    --fadeCounter;

    if (fadeCounter > 0)
    {
        triggerAsyncUpdate();
        return;
    }

    fadeCounter = 0;
    stopTimer();
    cancelPendingUpdate(); // a refresh now would take a new snapshot and show the overlay again
    setVisible (false);
    // A null snapshot makes the next appearance take a new picture of the interface as it is then.
    snapshot = juce::Image();
    backdrop = juce::Image();
}

void DeactiveOverlay::buttonClicked (juce::Button* b)
{
    if (b == &installSamplesButton)
    {
        openSampleInstaller();
        return;
    }

    if (b == &chooseSampleFolderButton)
    {
        // When the samples count as not installed, the user is asked first, as choosing a folder
        // helps only once they are extracted. Otherwise the chooser opens directly.
        if (!currentState[B::SamplesNotInstalled])
        {
            chooseSampleFolder();
            return;
        }

        // Asked without a modal loop: a nested loop inside the host's mouse event lets the host
        // close the editor and delete this overlay under the question. The answer comes later.
        juce::Component::SafePointer<DeactiveOverlay> safe (this);

        AlertHelpers::showOkCancelWindowAsync (
            "Have you installed the samples yet",
            "Use this only if you have previously installed and extracted all samples from the .hr1 file.\nIf you "
            "don't have installed them yet, press cancel to open the sample install dialogue instead",
            2,
            [safe] (bool ok)
            {
                // Null when the overlay was deleted while the question was open; the answer is
                // then dropped.
                if (auto* o = safe.getComponent())
                {
                    if (ok)
                        o->chooseSampleFolder();
                    else
                        o->openSampleInstaller();
                }
            });
        return;
    }

    // "Ignore" or "OK": an error and an information go together; otherwise the missing samples
    // are taken as found.
    if (currentState[B::CustomErrorMessage])
        setState (B::CustomErrorMessage, false);

    // An information takes this press for itself: missing samples that are on as well stay on
    // until the next one.
    if (currentState[B::CustomInformation])
    {
        setState (B::CustomInformation, false);
    }
    else if (currentState[B::SamplesNotFound])
    {
        if (auto* host = getModuleHost())
            if (auto* fh = host->getFrontendHandler())
                fh->setAllSamplesFound (true);

        setState (B::SamplesNotFound, false);
    }
}

void DeactiveOverlay::openSampleInstaller()
{
    auto* window = findParentComponentOfClass<ModalBaseWindow>();
    auto* importer = new SampleDataImporter (window);

    // Without a window nobody would show it; showInModalParent then deletes it.
    importer->showInModalParent (this);

    if (importer->isShownInModalParent())
        importer->askForArchiveAndFolder();
}

void DeactiveOverlay::chooseSampleFolder()
{
    auto* host = getModuleHost();
    auto* fh = host != nullptr ? host->getFrontendHandler() : nullptr;

    if (fh == nullptr)
        return;

    // Kept in a member because the chooser has to outlive this call until its callback has run.
    // Opening another one replaces it.
    folderChooser = std::make_unique<juce::FileChooser> ("Select Sample Location", fh->getSampleLocation(), "*.*");
    juce::Component::SafePointer<DeactiveOverlay> safe (this);

    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [safe] (const juce::FileChooser& chooser)
                                {
                                    auto* o = safe.getComponent();
                                    const auto chosen = chooser.getResult();

                                    // A cancelled chooser changes neither the link nor the states.
                                    if (o != nullptr && chosen != juce::File())
                                        o->sampleFolderChosen (chosen);
                                });
}

void DeactiveOverlay::sampleFolderChosen (const juce::File& folder)
{
    auto* host = getModuleHost();
    auto* fh = host != nullptr ? host->getFrontendHandler() : nullptr;

    if (fh == nullptr)
        return;

    fh->setSampleLocation (folder);
    // Read back from the handler, so the checks below judge the location it really reports and not
    // the folder that was picked.
    const auto linked = fh->getSampleLocation();

    if (!linked.isDirectory())
    {
        setState (B::SamplesNotFound, true);
        return;
    }

    // Has to run before the query below, which then reports the result for the new folder.
    fh->checkAllSamplesFound();
    const auto found = fh->areAllSamplesFound();

    // Without a modal loop, as the question above.
    if (found)
        AlertHelpers::showMessageWindowAsync ("Sample Folder changed",
                                              "The sample folder was relocated, but you might need to open a new "
                                              "instance of this plugin before it can be "
                                              "used.",
                                              0);

    // Both states follow the result. When samples are found, the last bit to go starts the fade.
    // When they are not, both are on and resized() ends with the layout of SamplesNotInstalled:
    // install and choose, without the ignore button.
    setState (B::SamplesNotFound, !found);
    setState (B::SamplesNotInstalled, !found);
}

} // namespace vezu
