// The FFT object's debug view ("FFT Display"): its input and output spectrograms, repainted on
// every tick of the UI updater.
#pragma once

#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/api/data/ScriptFFT.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu
{
class JavascriptProcessor;
}

namespace vezu::ScriptingObjects
{

/** With the 2-D spectrum on, the input spectrogram fills the view (the top half when the
    inverse transform runs, the output spectrogram below it); without it a note says so. When a
    recompilation replaced the object, the view finds the new one by the expression the debugger
    opened it with. Message thread only. */
class ScriptFFT::FFTDebugComponent final : public juce::Component, private PooledUIUpdater::SimpleTimer
{
public:
    explicit FFTDebugComponent (ScriptFFT* fft);
    ~FFTDebugComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The object shown, looked up again when the last one is gone; null when none is found. */
    ScriptFFT* getObject();

private:
    void timerCallback() override;

    juce::WeakReference<ScriptFFT> object;
    juce::WeakReference<JavascriptProcessor> processor;
    const juce::String expression;
    juce::ResizableCornerComponent corner;
};

} // namespace vezu::ScriptingObjects
