// The "MatrixPeakMeter" panel: bar or LED-segment meters of the per-channel peaks that a
// routable module's routing matrix records, with held maxima.
#pragma once

#include "control/ControlledObject.h"
#include "processors/routing/RoutableProcessor.h"
#include "runtime/updaters/PooledUIUpdater.h"
#include "ui/floatingtiles/PanelWithProcessorConnection.h"

namespace vezu
{

class MatrixPeakMeter : public PanelWithProcessorConnection
{
public:
    enum SpecialPanelIds
    {
        SegmentLedSize = PanelWithProcessorConnection::numSpecialPanelIds,
        UseSourceChannels,
        ChannelIndexes,
        UpDecayTime,
        DownDecayTime,
        SkewFactor,
        PaddingSize,
        ShowMaxPeak,
        numSpecialPanelIds
    };

    /** A look-and-feel that implements this draws the meter instead of the default. */
    struct LookAndFeelMethods
    {
        virtual ~LookAndFeelMethods() = default;

        /** maxPeaks is null while the maxima are not shown; colour ids 0 (background), 1 (track or
            unlit segment), 2 (level or lit segment) and 3 (maximum). */
        virtual void drawMatrixPeakMeter (juce::Graphics& g, const float* peakValues, const float* maxPeaks,
                                          int numChannels, bool isVertical, float segmentSize, float paddingSize,
                                          juce::Component* c);
    };

    class InternalComp;

    explicit MatrixPeakMeter (FloatingTile* parent);
    ~MatrixPeakMeter() override;

    static juce::Identifier getPanelId() { return "MatrixPeakMeter"; }
    juce::Identifier getIdentifierForBaseClass() const override { return getPanelId(); }

    juce::var toDynamicObject() const override;
    void fromDynamicObject (const juce::var& object) override;

    juce::Component* buildContent (int index) override;
    void listSelectableModules (juce::StringArray& ids) override;

    /** exp (-2 pi 1000 / time / blocks per second): 1 for a time of 0 or an unknown rate, 0 for
        a result that is not a normal float. */
    static float computeDecayFactor (float timeMs, double blocksPerSecond);

private:
    float segmentLedSize = 0.0f;
    float upDecayTime = 1.0f;
    float downDecayTime = 1.0f;
    bool useSourceChannels = false;
    float skewFactor = 1.0f;
    float paddingSize = 1.0f;
    float showMaxPeak = 1.0f;
    juce::Array<int> channelIndexes;
};

/** The meter itself, on the pooled UI timer. */
class MatrixPeakMeter::InternalComp : public juce::Component,
                                      public ControlledObject,
                                      public PooledUIUpdater::SimpleTimer
{
public:
    static constexpr int maxChannels = RoutableProcessor::maxChannels;
    static constexpr int holdTicks = 40;

    InternalComp (MainController* mc, RoutableProcessor::MatrixData* matrix);
    ~InternalComp() override;

    /** Unwatches the old channels at the matrix, then watches the new ones. */
    void setChannelIndexes (const juce::Array<int>& indexes);

    /** Reads the peaks while the meter shows. */
    void timerCallback() override;

    /** One tick's reading: the levels, the held maxima and a repaint when they changed. */
    void readPeaks();

    void paint (juce::Graphics& g) override;

    int getNumChannels() const noexcept { return numChannels; }
    float getValue (int i) const noexcept { return values[i]; }
    float getMaxPeak (int i) const noexcept { return maxPeaks[i]; }

    bool useSourceChannels = true;
    float skewFactor = 1.0f;
    float segmentLedSize = 0.0f;
    float paddingSize = 1.0f;
    bool showMaxPeak = false;

private:
    LookAndFeelMethods defaultMethods;
    float values[maxChannels] = {};
    float maxPeaks[maxChannels] = {};
    int holdCounters[maxChannels] = {};
    juce::WeakReference<RoutableProcessor::MatrixData> matrix;
    int numChannels = 0;
    juce::Array<int> channelIndexes;
};

} // namespace vezu
