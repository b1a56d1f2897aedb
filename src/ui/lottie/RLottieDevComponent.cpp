/*
 * Ties a JSON editor, a preview and a timeline together. Text from the clipboard or the editor
 * goes through loadFromText, which expands and checks it before it replaces the document and the
 * preview's animation. While playing, a timer copies the preview's progress to the timeline; when
 * the user moves the timeline, playback stops and the preview jumps to the chosen frame. Failed
 * actions leave the document as it was and put their reason in the status label.
 */
#include "ui/lottie/RLottieDevComponent.h"

#include "runtime/text/JSONReader.h"

namespace vezu
{

namespace
{
// The weak reference reads null once the manager is deleted, so that case gets a message of its
// own. Empty text means the manager can be used.
juce::String managerError (const juce::WeakReference<RLottieManager>& m)
{
    if (auto* manager = m.get())
        return manager->getErrorMessage();

    return "No Lottie manager";
}

// Lottie documents are JSON objects. Empty text, text that does not expand or anything but a
// JSON object is refused with the reason: replacing the document with it would lose the work.
juce::Result parseAnimationJson (const juce::String& text, juce::var& parsed)
{
    if (text.trim().isEmpty())
        return juce::Result::fail ("The text is empty");

    if (const auto r = JSONReader::parse (text, parsed); r.failed())
        return juce::Result::fail ("The text is no JSON: " + r.message);

    if (parsed.getDynamicObject() == nullptr || parsed.isArray())
        return juce::Result::fail ("The text is no JSON object");

    return juce::Result::ok();
}
} // namespace

RLottieDevComponent::RLottieDevComponent (juce::WeakReference<RLottieManager> lottieManager)
    : manager (lottieManager), preview (lottieManager.get())
{
    // laf is a member and dies before the Component base, so the destructor has to detach it
    // again.
    setLookAndFeel (&laf);
    playButton.setClickingTogglesState (true);

    for (auto* c : std::initializer_list<juce::Component*>{ &preview, &editor, &loadButton, &applyButton, &playButton,
                                                            &timeline, &compressButton })
        addAndMakeVisible (c);

    // Added after the others so that it is drawn in front of the preview, and hidden until
    // setStatus has something to say.
    addChildComponent (statusLabel);
    statusLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    statusLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xaa000000));
    statusLabel.setJustificationType (juce::Justification::centredLeft);

    // Without a usable manager every child is hidden, and paint writes the error in the middle of
    // the empty panel.
    if (managerError (manager).isNotEmpty())
        for (auto* c : getChildren())
            c->setVisible (false);

    timeline.setColour (juce::Slider::thumbColourId, juce::Colour (0xff888888));
    editor.setColour (juce::CodeEditorComponent::backgroundColourId, juce::Colour (0xff333333));
    editor.setColour (juce::CodeEditorComponent::defaultTextColourId, juce::Colour (0xffdddddd));
    editor.setColour (juce::CodeEditorComponent::lineNumberTextId, juce::Colour (0xff999999));
    editor.setColour (juce::CodeEditorComponent::lineNumberBackgroundId, juce::Colour (0xff2b2b2b));
    editor.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    timeline.setSliderStyle (juce::Slider::LinearBar);
    timeline.setRange (0.0, 1.0, 0.001);
    timeline.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    loadButton.onClick = [this] { loadFromText (juce::SystemClipboard::getTextFromClipboard()); };
    applyButton.onClick = [this] { applyDocument(); };
    compressButton.onClick = [this] { compressDocument(); };
    playButton.onClick = [this] { playStateChanged(); };
    timeline.onValueChange = [this] { timelineMoved(); };

    setSize (800, 600);
}

RLottieDevComponent::~RLottieDevComponent()
{
    stopTimer();
    preview.stop();
    setLookAndFeel (nullptr);
}

void RLottieDevComponent::setStatus (const juce::String& message)
{
    statusMessage = message;
    statusLabel.setText (message, juce::dontSendNotification);
    // With a manager error the label stays hidden, but statusMessage still holds the reason for
    // getStatusMessage.
    statusLabel.setVisible (message.isNotEmpty() && managerError (manager).isEmpty());
}

void RLottieDevComponent::replaceDocument (const juce::String& text)
{
    // One undoable change.
    document.newTransaction();
    document.replaceAllContent (text);
    document.newTransaction();
}

void RLottieDevComponent::loadFromText (const juce::String& text)
{
    auto r = juce::Result::ok();
    // Plain JSON and the compressed form both arrive here; r tells whether the expansion worked,
    // and parsing is skipped if it didn't.
    const auto json = RLottieAnimation::decompressIfNeeded (text, &r);
    juce::var parsed;

    if (r.wasOk())
        r = parseAnimationJson (json, parsed);

    if (r.failed())
    {
        setStatus ("Nothing loaded: " + r.getErrorMessage());
        return;
    }

    // The editor gets an indented version for reading, while the preview loads the text as it
    // came.
    replaceDocument (juce::JSON::toString (parsed, false, 15));
    preview.loadAnimation (json);
    // A notification would run timelineMoved, which stops playback, but a playing preview should
    // go on with the new animation.
    timeline.setValue (0.0, juce::dontSendNotification);
    setStatus ({});
}

void RLottieDevComponent::applyDocument()
{
    loadFromText (document.getAllContent());
}

void RLottieDevComponent::compressDocument()
{
    juce::var parsed;

    // The document must hold JSON here: text that is already compressed fails to parse and stays
    // as it is.
    if (const auto r = parseAnimationJson (document.getAllContent(), parsed); r.failed())
    {
        setStatus ("Nothing compressed: " + r.getErrorMessage());
        return;
    }

    juce::String compressed;

    // Written on a single line first, so the editor's indentation doesn't add to the compressed
    // text.
    if (const auto r = RLottieAnimation::compress (juce::JSON::toString (parsed, true, 15), compressed); r.failed())
    {
        setStatus ("Nothing compressed: " + r.getErrorMessage());
        return;
    }

    replaceDocument (compressed);
    setStatus ({});
}

void RLottieDevComponent::playStateChanged()
{
    if (playButton.getToggleState())
    {
        timeline.setEnabled (false);
        // Polls the progress 20 times a second, independently of the preview's own frame timer.
        startTimer (50);
        preview.play();
        playButton.setButtonText ("Stop");
    }
    else
    {
        stopTimer();
        preview.stop();
        timeline.setEnabled (true);
        playButton.setButtonText ("Play");
    }
}

void RLottieDevComponent::timelineMoved()
{
    // When the button was on, this runs playStateChanged before it returns, so the preview's timer
    // has stopped before the frame is set. When it was off, nothing changes and no callback runs.
    playButton.setToggleState (false, juce::sendNotificationSync);

    // With 200 frames, a timeline value of 0.25 shows frame 50.
    if (auto* a = preview.getAnimation())
        preview.setCurrentFrame (juce::roundToInt ((double) a->getNumFrames() * timeline.getValue()));
}

void RLottieDevComponent::timerCallback()
{
    // Set silently, since a notification would reach timelineMoved and end the playback being
    // followed.
    if (playButton.getToggleState())
        timeline.setValue (preview.getProgress(), juce::dontSendNotification);
}

void RLottieDevComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff555555));

    if (const auto error = managerError (manager); error.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.drawText (error, getLocalBounds(), juce::Justification::centred, true);
    }
}

void RLottieDevComponent::resized()
{
    // Slices are cut off b in turn, so their order is the layout. At 800 x 600 the editor takes
    // the lower 200 pixels, the bar 28, and the preview the remaining 372 less a 5 pixel left
    // margin.
    auto b = getLocalBounds();
    editor.setBounds (b.removeFromBottom (getHeight() / 3));

    auto bar = b.removeFromBottom (28);
    loadButton.setBounds (bar.removeFromLeft (100));
    applyButton.setBounds (bar.removeFromLeft (100));
    compressButton.setBounds (bar.removeFromRight (80));
    playButton.setBounds (bar.removeFromRight (80));
    timeline.setBounds (bar.reduced (5, 2));

    b.removeFromLeft (5);
    preview.setBounds (b);
    // The preview already has its bounds, so the label covers its bottom 22 pixels instead of
    // shrinking it.
    statusLabel.setBounds (b.removeFromBottom (22));
}

} // namespace vezu
