// The inline editor of envelope.voice_manager and envelope.silent_killer: how many voices the
// host reports as active (or a hint while the host has no voice resetter), and a "panic" button
// that asks the resetter to end every voice.

#pragma once

#include "radedodade/nodes/envelope/EnvelopeNodes.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "ui/look/VezuShapeButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace radedodade::envelope
{

class voice_manager_base::editor : public juce::Component,
                                   public vezu::PooledUIUpdater::SimpleTimer,
                                   public vezu::PathFactory,
                                   public juce::Button::Listener
{
public:
    editor (voice_manager_base* object, vezu::PooledUIUpdater* updater);
    ~editor() override;

    /** Makes the voice nodes build this editor. */
    static void registerFactory();

    /** The same icon for every name. */
    juce::Path createPath (const juce::String& name) const override;

    /** Reads the resetter and its voice count; repaints when either changed. */
    void timerCallback() override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void buttonClicked (juce::Button* b) override;

    /** What paint writes. */
    juce::String getText() const;

    juce::Button& getPanicButton() noexcept { return panicButton; }

private:
    diza::Types::VoiceResetter* getResetter() const;

    juce::WeakReference<mothernode> object;
    int lastNumVoices = 0;
    bool lastHadResetter = false;
    vezu::VezuShapeButton panicButton;
};

} // namespace radedodade::envelope
