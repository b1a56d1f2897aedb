// The FFT object's debug view.
#include "scripting/api/data/ScriptFFTDebugComponent.h"

#include "scripting/api/core/DebugObjectFinder.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

// With a null fft the processor stays null and paint() draws nothing. The processor and the
// expression are taken now, while the object is alive, because getObject() needs both once it is
// gone.
ScriptFFT::FFTDebugComponent::FFTDebugComponent (ScriptFFT* fft)
    : SimpleTimer (findDebugViewUpdater (fft)), object (fft),
      processor (fft != nullptr ? fft->getScriptProcessor() : nullptr),
      expression (fft != nullptr ? fft->getCurrentExpression() : juce::String()), corner (this, nullptr)
{
    setName ("FFT Display");
    addAndMakeVisible (corner);
    setSize (500, 500);
}

ScriptFFT::FFTDebugComponent::~FFTDebugComponent()
{
    // Done first, so that no tick asks for a repaint while the members are being destroyed.
    detachFromUpdater();
}

ScriptFFT* ScriptFFT::FFTDebugComponent::getObject()
{
    // The weak reference turns null when the object is deleted; only then is the search below
    // made, and its result is cached for the next call. A failed search is repeated on the next
    // call.
    if (auto* fft = object.get())
        return fft;

    auto* o = findDebugObjectByExpression (
        processor.get(), expression, [] (DebugableObjectBase* d) { return dynamic_cast<ScriptFFT*> (d) != nullptr; });
    object = dynamic_cast<ScriptFFT*> (o);
    return object.get();
}

void ScriptFFT::FFTDebugComponent::timerCallback()
{
    repaint();
}

void ScriptFFT::FFTDebugComponent::resized()
{
    const int size = juce::jmin (15, getWidth(), getHeight());
    corner.setBounds (getWidth() - size, getHeight() - size, size, size);
}

void ScriptFFT::FFTDebugComponent::paint (juce::Graphics& g)
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    // A compilation replaces (and frees) the object under this lock: skip the tick it runs in.
    const juce::ScopedTryLock sl (p->getScriptLock());
    // The object is looked up only while the lock is held, and the raw pointer stays in use under
    // it until paint() returns.
    auto* fft = sl.isLocked() ? getObject() : nullptr;

    if (fft == nullptr)
        return;

    auto area = getLocalBounds().toFloat();

    auto drawInto = [&g] (const juce::Image& img, juce::Rectangle<float> r)
    {
        if (img.isValid())
            g.drawImage (img, r, juce::RectanglePlacement::stretchToFit);
    };

    if (!fft->isSpectrum2DEnabled())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xB2));
        g.setFont (juce::Font (14.0f));
        g.drawText ("Spectrum is disabled", getLocalBounds(), juce::Justification::centred);
        return;
    }

    if (fft->isInverseEnabled())
    {
        // removeFromTop() also cuts the strip off area, so the output image must be drawn second:
        // a view 500 high gives 250 to each.
        drawInto (fft->getCurrentSpectrum (false), area.removeFromTop (area.getHeight() * 0.5f));
        drawInto (fft->getCurrentSpectrum (true), area);
    }
    else
    {
        drawInto (fft->getCurrentSpectrum (false), area);
    }
}

} // namespace vezu::ScriptingObjects
