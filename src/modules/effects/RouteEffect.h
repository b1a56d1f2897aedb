// The routing matrix effect ("RouteFX"): adds channels of the synth's buffer into other
// channels along its matrix's send targets, to build parallel paths in a multi-channel chain.
#pragma once

#include "processors/effects/EffectProcessor.h"

namespace vezu
{

/** No attributes, no chains and no soft bypass: the routing keeps running while the module is
    bypassed, since the paths after it rely on the channels it fills.

    Threads: renderMasterBlock on the audio thread; the sends are edited on the message thread
    under the matrix's lock and read here without it (single words). */
class RouteEffect final : public MasterEffectProcessor
{
public:
    RouteEffect (ModuleHost* mc, const juce::String& id);

    static juce::Identifier getClassType()
    {
        static const juce::Identifier id ("RouteFX");
        return id;
    }

    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Routing Matrix"; }
    juce::String getDescription() const override;

    float getAttribute (int) const override { return 1.0f; }

    bool hasTail() const override { return false; }
    bool isFadingOut() const override { return false; }
    void setSoftBypass (bool, bool) override {}

    void processEffectRange (juce::AudioSampleBuffer&, int, int) override {}

    /** Audio thread: the sends in increasing source order, each adding the whole block, so a
        channel that received a send earlier passes it on. */
    void renderMasterBlock (juce::AudioSampleBuffer& chainBuffer) override;

protected:
    void applyAttribute (int, float) override {}

private:
    void storeMatrixPeaks (const juce::AudioSampleBuffer& b, bool isSource) noexcept;

    JUCE_DECLARE_NON_COPYABLE (RouteEffect)
};

} // namespace vezu
