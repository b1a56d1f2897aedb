// The small complex data objects modules and networks share: lookup tables, slider packs and
// filter coefficient sets (the display ring buffer has its own file). Each is a
// ComplexDataUIBase, so editors, scripts and nodes follow it through the same updater.
#pragma once

#include "runtime/containers/ComplexDataUIBase.h"
#include "runtime/containers/FilterDataObject.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/updaters/SafeChangeBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>

namespace vezu
{

/** A user-drawn curve: points in the unit square joined by straight lines or quadratic bends,
    sampled into a lookup the audio code reads. The points are guarded by their own lock; the
    lookup is written under the data lock that nodes read it under.

    Threads: point edits from the message, scripting or loading thread; the audio thread only
    reads the lookup. */
class Table : public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Table>;
    using ValueTextConverter = std::function<juce::String (float)>;

    /** x, y in 0 ... 1; curve 0.5 is a straight segment from the previous point. */
    struct CurvePoint
    {
        float x = 0.0f, y = 0.0f, curve = 0.5f;

        bool operator<(const CurvePoint& other) const noexcept { return x < other.x; }
    };

    /** Editors and module updaters: the position a reader last read, and point changes.
        The table's own description names the two slots tablePositionChanged and
        tablePointsChanged; the event summary calls them indexChanged and graphHasChanged. */
    class Listener : public ComplexDataUIUpdaterBase::EventListener
    {
    public:
        void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

        virtual void tablePositionChanged (float position) { juce::ignoreUnused (position); }

        /** The index of the changed point, -1 for all of them. */
        virtual void tablePointsChanged (int index) = 0;
    };

    /** While it lives, point edits change the points only; its end sends one asynchronous
        change (-1) and refreshes the lookup once. */
    class ScopedUpdateDelayer
    {
    public:
        explicit ScopedUpdateDelayer (Table& t);
        ~ScopedUpdateDelayer();

    private:
        Table& table;
        bool previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedUpdateDelayer)
    };

    ~Table() override;

    /** Restores the points from the text form; false only for a text refused as a whole
        (not base-64, or a value that is not finite), which leaves the points as they were. */
    bool fromBase64String (const juce::String& b64) override;
    juce::String toBase64String() const override { return exportPoints(); }

    virtual int getLookupSize() const noexcept = 0;
    virtual const float* getLookupReadPointer() const noexcept = 0;

    /** Empty for the default line, else the points as little-endian float triples in JUCE's
        base-64 form. */
    virtual juce::String exportPoints() const;

    /** An empty text resets; see fromBase64String for the text that is refused. The table's own
        description names it restorePoints; the data summary calls it restoreData. */
    virtual bool restorePoints (const juce::String& text);

    /** Sorts the points and samples the curve into the lookup. The table's own description
        names it refreshLookup; the data summary calls it fillLookUpTable. */
    virtual void refreshLookup();

    /** Written only by refreshLookup; the audio thread reads the values without a lock. */
    virtual std::atomic<float>* getLookupWritePointer() noexcept = 0;

    /** Appended unclamped; the next refresh sorts it into place. */
    void addTablePoint (float x, float y, float curve = 0.5f);

    /** y and curve clamped to 0 ... 1, x too except for the first and last point, whose x
        never changes. An index outside the list changes nothing. */
    void setTablePoint (int index, float x, float y, float curve);

    /** Back to (0, 0) and (1, 1). */
    void reset();

    /** Replaces the points with the first numPoints entries (all when negative or too many)
        and always sends a synchronous change, also while updates are delayed. The table's own
        description names it setPoints; the data summary calls it setTablePoints. */
    void setPoints (const juce::Array<CurvePoint>& newPoints, int numPoints = -1, bool refreshLookupTable = true);

    /** The values drawn at x = 0 and x = 1 around the points when the path is built with
        them; negative counts as 0. */
    void setStartAndEndValues (float startValue, float endValue);

    juce::Array<CurvePoint> getPointsCopy() const;

    /** One [x, y, curve] array per point. */
    juce::var getPointsAsVar() const;

    /** The curve in the unit square, y pointing down (a value v at 1 - v). An empty point list
        is drawn as the default line. */
    void buildCurvePath (juce::Path& path, bool closePath, bool drawStartAndEndValues) const;

    /** numSamples values of the curve at x = i / (numSamples - 1). */
    void fillExternalLookupTable (float* buffer, int numSamples) const;

    void setXTextConverter (ValueTextConverter c) { xTextConverter = std::move (c); }
    void setYTextConverter (ValueTextConverter c) { yTextConverter = std::move (c); }

    /** Through the converter; without one, the number with two decimals. */
    juce::String getXValueText (float x) const;
    juce::String getYValueText (float y) const;

    /** The value times 100 rounded to a whole number (halves to even), then "%". */
    static juce::String getDefaultTextValue (float normalisedValue);

    /** The text form as script values; void when it holds no data. */
    static juce::var pointsVarFromBase64 (const juce::String& b64);

    /** Every array entry becomes a point (missing elements count as 0, nothing clamped). */
    static juce::String base64FromPointsVar (const juce::var& pointList);

    SimpleReadWriteLock& getPointLock() const noexcept { return pointLock; }

protected:
    Table();

private:
    bool delayUpdates = false;
    float startValue = -1.0f;
    float endValue = -1.0f;
    juce::Array<CurvePoint> points;
    mutable SimpleReadWriteLock pointLock{ true };
    ValueTextConverter xTextConverter = getDefaultTextValue;
    ValueTextConverter yTextConverter = getDefaultTextValue;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Table)
};

/** The table with a 512-value lookup and the interpolating read of the audio code. A new
    table holds the rising line. */
class SampleLookupTable : public Table
{
public:
    static constexpr int lookupSize = 512;

    SampleLookupTable();
    ~SampleLookupTable() override;

    int getLookupSize() const noexcept override { return lookupSize; }
    const float* getLookupReadPointer() const noexcept override;
    std::atomic<float>* getLookupWritePointer() noexcept override { return lookup.data(); }

    /** Audio thread (no lock): the lookup at position × 512, linearly interpolated; from
        511 / 512 on the last value, below 0 (or NaN) the first. Any mode but
        dontSendNotification also posts the position for the editors. */
    float getInterpolatedValue (double position, juce::NotificationType n);

private:
    std::array<std::atomic<float>, lookupSize> lookup{};

    // Scales the read position; 1 reads the whole table over 0 ... 1.
    const double lookupFactor = 1.0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SampleLookupTable)
};

/** A row of values, one per slider, with the range, step and default its editors use. The
    object never limits values to its range (the editor sliders do); every write stores a value
    that is not a normal float as 0. The values live in a VariantBuffer: the data lock guards
    its identity and size, so single writes and reads share the read lock and only a new buffer
    or count takes the write lock. With a preallocated length the buffer views fixed storage and
    resizing up to that length never allocates. The text form is base-64 of the values as
    little-endian floats. */
class SliderPackData : public SafeChangeBroadcaster, public ComplexDataUIBase
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SliderPackData>;

    /** The most sliders setNumSliders makes (a script or node count beyond it is clamped): a
        huge count from a script or a stored file would allocate gigabytes and can abort the host. */
    static constexpr int maxNumSliders = 1024;

    /** One undoable change: a single value, or every value at once. */
    class SliderPackAction : public juce::UndoableAction
    {
    public:
        SliderPackAction (SliderPackData* data, int index, float oldValue, float newValue, juce::NotificationType n);

        /** Copies the current values of the data as the old ones. */
        SliderPackAction (SliderPackData* data, const juce::Array<float>& newValues, juce::NotificationType n);

        /** False, changing nothing, once the data object has gone. */
        bool perform() override;
        bool undo() override;

    private:
        bool apply (bool useNew);

        juce::WeakReference<SliderPackData> data;
        int index = -1;
        float oldValue = 0.0f, newValue = 0.0f;
        juce::NotificationType notification;
        bool singleValue;
        juce::Array<float> oldValues, newValues;
    };

    /** Hears value changes (index or -1 for all), new counts and the highlighted index. */
    class Listener : public ComplexDataUIUpdaterBase::EventListener
    {
    public:
        ~Listener() override;

        void onComplexDataEvent (ComplexDataUIUpdaterBase::EventType t, juce::var value) override;

        virtual void sliderPackChanged (SliderPackData* data, int index) = 0;
        virtual void sliderAmountChanged (SliderPackData*) {}
        virtual void displayedIndexChanged (SliderPackData*, int) {}

    private:
        friend class SliderPackData;
        juce::WeakReference<SliderPackData> connectedPack;
    };

    /** 16 sliders at 1, range 0 ... 1, step 0.01, default 1, flash and value text on. */
    SliderPackData();
    ~SliderPackData() override;

    bool fromBase64String (const juce::String& b64) override;
    juce::String toBase64String() const override;

    /** Any thread: the size of the buffer. */
    int getNumSliders() const;

    /** Counts below 1 and the current count change nothing; more than maxNumSliders is clamped.
        New sliders take the default value (or, with preallocated storage, what it holds).
        Posts a synchronous ContentReplaced. Not the audio thread (unless preallocated). */
    void setNumSliders (int count);

    /** Any thread: the value, or the default value for an index outside the pack. */
    float getValue (int index) const;

    /** Stores the sanitised value (an index outside the pack is ignored) and posts a forced
        ValueChange with the index either way. With useUndo and an undo manager the change goes
        through a SliderPackAction. */
    void setValue (int index, float value, juce::NotificationType n = juce::sendNotificationAsync,
                   bool useUndo = false);

    /** Overwrites the first min(count, size) values (sanitised) and posts ValueChange -1. */
    void setFromFloatArray (const juce::Array<float>& values, juce::NotificationType n = juce::sendNotificationAsync,
                            bool useUndo = false);

    /** Appends every value. */
    void writeToFloatArray (juce::Array<float>& values) const;

    /** An array of numbers becomes a new buffer (sanitised); a var holding a VariantBuffer is
        installed as it is (shared). Neither notifies; any other var changes nothing. */
    void setFromVar (const juce::var& v);

    /** Installs the buffer (copied into the preallocated storage while that is in use); the
        previous one is released outside the lock. With notify, a synchronous ContentReplaced. */
    void swapBuffer (VariantBuffer::Ptr otherBuffer, bool notify);

    /** A positive length gives the buffer fixed storage of that many values (holding the first
        current ones, zero beyond); 0 or less returns to an own buffer with the same values. */
    void setPreallocatedLength (int length);

    /** The maximum is raised to the minimum if below it. No event. */
    void setRange (double minimum, double maximum, double newStepSize);
    juce::Range<double> getRange() const noexcept { return { minimum, maximum }; }
    double getStepSize() const noexcept { return stepSize; }

    float getDefaultValue() const noexcept { return defaultValue; }
    void setDefaultValue (double v) noexcept { defaultValue = (float) v; }

    bool isFlashActive() const noexcept { return flashActive; }
    void setFlashActive (bool shouldBeActive) noexcept { flashActive = shouldBeActive; }
    bool isValueOverlayShown() const noexcept { return showValueOverlay; }
    void setShowValueOverlay (bool shouldBeShown) noexcept { showValueOverlay = shouldBeShown; }

    /** Any thread, the audio thread included (no lock, no allocation, never a synchronous
        call): the index the editors flash, delivered on the next UI tick. */
    void setHighlightedIndex (int index) noexcept;
    int getHighlightedIndex() const noexcept { return nextIndexToDisplay.load (std::memory_order_relaxed); }

    /** The value buffer itself (shared, not copied). */
    juce::var getDataArray() const;

    /** The first value (under the data lock, as nodes read it), or null without sliders. */
    float* getCachedData() noexcept;

    juce::String toBase64() const;

    /** An empty text or one that holds no whole float changes nothing; otherwise a new buffer
        of the whole floats it holds (values that are not normal become 0). */
    void fromBase64 (const juce::String& b64);

    /** Non-numbers and a var that is no array encode as they would in a pack (0, or nothing). */
    static juce::String varArrayToBase64 (const juce::var& array);
    static juce::var base64ToVarArray (const juce::String& b64);

    void addListener (Listener* l);
    void removeListener (Listener* l);

    /** Audio thread: copies up to maxNum values with one attempt at the data lock, never
        waiting. Returns how many were copied, or -1 while another thread replaces the buffer. */
    int getValuesWithoutWaiting (float* dest, int maxNum) const noexcept;

    /** Audio thread: writes the first num values (sanitised, at most the pack's count) with one
        attempt at the data lock, never waiting or allocating. Displays learn of a change through
        one asynchronous ValueChange of the last changed index. False, with nothing written,
        while another thread replaces the buffer. */
    bool setValuesWithoutWaiting (const float* newValues, int num) noexcept;

    /** Audio thread: writes one value (sanitised; an index outside the pack is ignored) with one
        attempt at the data lock and posts an asynchronous ValueChange of that index, as setValue
        does. The other sliders are not touched, so a change another thread makes to them stays.
        False, with nothing written, while another thread replaces the buffer. */
    bool setValueWithoutWaiting (int index, float value) noexcept;

private:
    void postRedirect();

    bool flashActive = true;
    bool showValueOverlay = true;
    VariantBuffer::Ptr dataBuffer;
    std::atomic<int> nextIndexToDisplay{ -1 };
    double minimum = 0.0, maximum = 1.0;
    juce::HeapBlock<float> preallocatedData;
    int preallocatedLength = 0;
    double stepSize = 0.01;
    float defaultValue = 1.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SliderPackData)
};

} // namespace vezu
