// The developer panel of Lottie animations: "Load" takes an animation (JSON or its compressed
// form) from the clipboard, the preview shows it, the timeline scrubs it, "Play" loops it, the
// editor shows its JSON, "Apply changes" previews the edited text and "Compress" turns the JSON
// into the compressed text form that script panels take.
//
// Message thread only.
#pragma once

#include "ui/look/HiPropertyPanelLookAndFeel.h"
#include "ui/lottie/RLottieComponent.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace vezu
{

class RLottieDevComponent : public juce::Component, public juce::Timer
{
public:
    explicit RLottieDevComponent (juce::WeakReference<RLottieManager> lottieManager);
    ~RLottieDevComponent() override;

    /** What "Load" does with the clipboard's text. */
    void loadFromText (const juce::String& text);

    /** What "Compress" does: the document's JSON becomes its compressed text form. */
    void compressDocument();

    /** Previews the document's text (either form). */
    void applyDocument();

    /** Why the last action did nothing; empty after one that worked. */
    const juce::String& getStatusMessage() const noexcept { return statusMessage; }

    RLottieComponent& getPreview() noexcept { return preview; }
    juce::CodeDocument& getDocument() noexcept { return document; }
    juce::Slider& getTimeline() noexcept { return timeline; }
    juce::TextButton& getPlayButton() noexcept { return playButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::TextButton& getCompressButton() noexcept { return compressButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    void setStatus (const juce::String& message);
    void playStateChanged();
    void timelineMoved();
    void replaceDocument (const juce::String& text);

    HiPropertyPanelLookAndFeel laf;
    juce::WeakReference<RLottieManager> manager;
    RLottieComponent preview;
    juce::CodeDocument document;
    juce::CodeEditorComponent editor{ document, nullptr };
    juce::TextButton loadButton{ "Load" }, applyButton{ "Apply changes" };
    juce::Slider timeline{ "Timeline" };
    juce::TextButton playButton{ "Play" }, compressButton{ "Compress" };
    juce::Label statusLabel;
    juce::String statusMessage;

    JUCE_DECLARE_NON_COPYABLE (RLottieDevComponent)
};

} // namespace vezu
