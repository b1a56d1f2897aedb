// The gateway to the Lottie renderer: loads animations into handles, asks them for their frame
// count and rate and renders their frames. The main controller owns one (VezuRLottieManager),
// made on first request; animations keep a weak reference to it.
//
// The handle operations need no state of the manager: an animation frees its handle even when
// the manager went first.
#pragma once

#include "control/ControlledObject.h"

#include <cstdint>

struct Lottie_Animation_S;

namespace vezu
{

class RLottieManager
{
public:
    using Handle = Lottie_Animation_S*;

    RLottieManager() = default;
    virtual ~RLottieManager();

    /** Readies the manager: empties the error message. */
    juce::Result init();

    /** Empty once initialised; else says why the manager can't be used. */
    const juce::String& getErrorMessage() const noexcept { return errorMessage; }

    /** The folder the renderer library comes from. */
    virtual juce::File getLibraryFolder() const = 0;

    /** The most shapes an animation may draw, its repeaters' copies (nested ones multiplied) and
        its precompositions' layers (once per layer that shows them) counted: the renderer builds
        every copy up front, and a million copies took 447 MB. */
    static constexpr double maxShapes = 100000.0;

    /** Precompositions showing precompositions nest at most this deep. */
    static constexpr int maxPrecompositionDepth = 64;

    /** Ok when the text may be handed to the renderer; else why not (not JSON, too deep or
        large for the JSON reader, a precomposition that shows itself, or more shapes than
        maxShapes). */
    static juce::Result checkAnimation (const juce::String& json);

    /** Any thread. A handle for the Lottie JSON, or null when the text is no animation or
        checkAnimation refuses it; the result, when asked for, says why it was refused. Equal
        texts share the parsed model. It needs no state of a manager (the renderer is linked in),
        so animations load without one, and before init too. */
    static Handle createAnimation (const juce::String& json, juce::Result* result = nullptr);

    /** The key under which the renderer caches the parsed model of a text. */
    static juce::String getCacheKey (const juce::String& json);

    static void destroy (Handle h);
    static int getNumFrames (Handle h);
    static double getFrameRate (Handle h);

    /** Renders the frame (at most the last one) into premultiplied ARGB rows. */
    static void render (Handle h, int frame, uint32_t* pixels, int width, int height, int bytesPerLine);

private:
    juce::String errorMessage{ "This Manager is not initialised. Call init() before using it" };

    JUCE_DECLARE_WEAK_REFERENCEABLE (RLottieManager)
    JUCE_DECLARE_NON_COPYABLE (RLottieManager)
};

/** The main controller's manager. */
class VezuRLottieManager final : public RLottieManager, public ControlledObject
{
public:
    explicit VezuRLottieManager (ModuleHost* host) : ControlledObject (host) {}

    /** The folder the linked renderer library was loaded from. */
    juce::File getLibraryFolder() const override;
};

} // namespace vezu
