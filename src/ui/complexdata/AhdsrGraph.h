// The shape of an attack-hold-decay-sustain-release envelope and a ball at its current position.
// The envelope publishes its shape as the nine samples of a display ring buffer and its play
// position as display-position events: the integer part picks the segment, the fraction the
// progress within it.
#pragma once

#include "ui/complexdata/RingBufferComponentBase.h"

namespace vezu
{

class AhdsrGraph : public RingBufferComponentBase, public juce::Component
{
public:
    /** A script look-and-feel implements these under the same names. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;
        virtual void drawAhdsrBackground (juce::Graphics& g, AhdsrGraph& graph);
        virtual void drawAhdsrPath (juce::Graphics& g, AhdsrGraph& graph, const juce::Path& p, bool isActive);
        virtual void drawAhdsrBall (juce::Graphics& g, AhdsrGraph& graph, juce::Point<float> p);
    };

    struct DefaultLookAndFeel : public RingBufferComponentBase::LookAndFeelMethods,
                                public AhdsrGraph::LookAndFeelMethods,
                                public juce::LookAndFeel_V3
    {
        DefaultLookAndFeel();
    };

    /** The samples of the ring buffer: the envelope node's display values, in the order of its
        parameters; the graph reads the first seven. */
    static constexpr int numValues = 9;

    AhdsrGraph();
    ~AhdsrGraph() override;

    /** The unhighlighted shape in the colours 0 … 3 instead of the global style. */
    void enableFlatLook();
    bool isFlatLook() const noexcept { return flatLook; }

    /** Reads the seven values from a read copy of nine samples; rebuilds only on a change. */
    void refresh() override;

    /** Display positions move the ball; every other event refreshes. */
    void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    float getBallPosition() const noexcept { return ballPosition; }

    const juce::Path& getFullPath() const noexcept { return fullPath; }
    const juce::Path& getAttackPath() const noexcept { return attackPath; }
    const juce::Path& getHoldPath() const noexcept { return holdPath; }
    const juce::Path& getDecayPath() const noexcept { return decayPath; }
    const juce::Path& getReleasePath() const noexcept { return releasePath; }

    /** The path of the segment the ball is in, or null (position 4 or none yet). */
    const juce::Path* getActivePath() const noexcept;

    /** Where the ball sits on the outline, or nothing when it is not drawn. */
    std::optional<juce::Point<float>> getBallPoint() const;

    /** How often the paths were rebuilt. */
    int getNumRebuilds() const noexcept { return numRebuilds; }

private:
    void rebuildPaths();

    juce::Path fullPath;
    float ballPosition = -1.0f;
    bool flatLook = false;

    float attack = 0.0f, attackLevel = 0.0f, hold = 0.0f, decay = 0.0f, sustain = 0.0f, release = 0.0f,
          attackCurve = 0.0f;

    juce::Path attackPath, holdPath, decayPath, releasePath;
    int numRebuilds = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AhdsrGraph)
};

} // namespace vezu
