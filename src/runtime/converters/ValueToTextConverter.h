// Turns parameter values into the texts sliders, host parameters and popups show, and back.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

/** A plain value type: copy it into any function slot and to any thread.

    The mode functions are plain function pointers, so a converter can tell which mode it
    carries when it is stored as text (toString / fromString).
*/
struct ValueToTextConverter
{
    using ToTextFunction = juce::String (*) (double);
    using ToValueFunction = double (*) (const juce::String&);

    class CustomConverter
    {
    public:
        virtual ~CustomConverter() = default;
        virtual juce::String getText (double value) const = 0;
        virtual double getValue (const juce::String& text) const = 0;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (CustomConverter)
    };

    /** The seven mode names, in the order of the mode table. */
    static const juce::StringArray& getModeNames();

    ValueToTextConverter() = default;
    explicit ValueToTextConverter (const juce::StringArray& items);
    explicit ValueToTextConverter (CustomConverter* custom);

    /** A known mode name gives an active converter with its functions; any other an inactive one. */
    static ValueToTextConverter createForMode (const juce::String& modeName);

    /** Reads the stored form; an empty or unreadable text gives an inactive converter. */
    static ValueToTextConverter fromString (const juce::String& stored);

    /** The stored form: a compressed "ValueConverter" tree as memory-block text. */
    juce::String toString() const;

    juce::String getTextForValue (double value) const;
    double getValueForText (const juce::String& text) const;

    juce::String operator() (double value) const { return getTextForValue (value); }
    double operator() (const juce::String& text) const { return getValueForText (text); }

    /** The mode whose to-text function this converter carries, or an empty text. */
    juce::String getModeName() const;

    bool active = false;
    ToTextFunction valueToText = nullptr;
    ToValueFunction textToValue = nullptr;
    juce::StringArray itemList;
    juce::WeakReference<CustomConverter> customConverter;
    double stepSize = 0.01;
    juce::String suffix;

    // The mode functions.
    static juce::String frequencyToText (double v);
    static double textToFrequency (const juce::String& t);
    static juce::String timeToText (double v);
    static double textToTime (const juce::String& t);
    static juce::String tempoSyncToText (double v);
    static double textToTempoSync (const juce::String& t);
    static juce::String panToText (double v);
    static double textToPan (const juce::String& t);
    static juce::String normalizedPercentageToText (double v);
    static double textToNormalizedPercentage (const juce::String& t);
    static juce::String decibelToText (double v);
    static double textToDecibel (const juce::String& t);
    static juce::String semitonesToText (double v);
    static double textToSemitones (const juce::String& t);
};

} // namespace vezu
