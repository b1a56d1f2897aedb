/*
 * Converts between note-value indices, their names and their lengths in milliseconds, samples or
 * Hertz at a given tempo. The position in one constant table is the index, and the factor found
 * there, in quarter notes, is multiplied by 60 / bpm seconds. The search by time runs the same
 * conversion over the whole table and picks the nearest entry.
 */
#include "runtime/converters/TempoSyncer.h"

#include <cmath>

namespace vezu
{

namespace
{

struct TempoEntry
{
    const char* name;
    float quarters;
};

// The row order defines the index, and "1/4" must stay at quarterIndex. D rows last 1.5 times and
// T rows two thirds of the plain value: "1/2" is 2, "1/2D" is 3 and "1/2T" is 4/3.
constexpr TempoEntry tempoTable[TempoSyncer::numTempos] = {
    { "1/1", 4.0f },          { "1/2D", 3.0f },        { "1/2", 2.0f },           { "1/2T", 4.0f / 3.0f },
    { "1/4D", 1.5f },         { "1/4", 1.0f },         { "1/4T", 2.0f / 3.0f },   { "1/8D", 0.75f },
    { "1/8", 0.5f },          { "1/8T", 1.0f / 3.0f }, { "1/16D", 0.375f },       { "1/16", 0.25f },
    { "1/16T", 1.0f / 6.0f }, { "1/32D", 0.1875f },    { "1/32", 0.125f },        { "1/32T", 1.0f / 12.0f },
    { "1/64D", 0.09375f },    { "1/64", 0.0625f },     { "1/64T", 1.0f / 24.0f },
};

bool isValidIndex (int index) noexcept
{
    return index >= 0 && index < TempoSyncer::numTempos;
}

float bpmToUse (double bpm) noexcept
{
    return bpm == 0.0 ? 120.0f : (float) bpm;
}

} // namespace

juce::String TempoSyncer::getTempoName (int index)
{
    return isValidIndex (index) ? juce::String (tempoTable[index].name) : juce::String ("Invalid");
}

int TempoSyncer::getTempoIndex (const juce::String& name)
{
    for (int i = 0; i < numTempos; ++i)
        if (name == tempoTable[i].name)
            return i;

    return quarterIndex;
}

juce::StringArray TempoSyncer::getTempoNames()
{
    juce::StringArray names;
    for (const auto& e : tempoTable)
        names.add (e.name);
    return names;
}

float TempoSyncer::getTempoFactor (int index) noexcept
{
    return isValidIndex (index) ? tempoTable[index].quarters : 1.0f;
}

float TempoSyncer::getTempoInMilliSeconds (double bpm, int index) noexcept
{
    // At 120 bpm, "1/8" (index 8) gives 60 / 120 * 0.5 * 1000 = 250 ms.
    return 60.0f / bpmToUse (bpm) * getTempoFactor (index) * 1000.0f;
}

double TempoSyncer::getTempoInSamples (double bpm, double sampleRate, int index) noexcept
{
    return getTempoInSamples (bpm, sampleRate, getTempoFactor (index));
}

double TempoSyncer::getTempoInSamples (double bpm, double sampleRate, float multiplier) noexcept
{
    const double b = bpm == 0.0 ? 120.0 : bpm;
    return 60.0 / b * (double) multiplier * sampleRate;
}

double TempoSyncer::getSamplesPerQuarter (double bpm, double sampleRate) noexcept
{
    return 60.0 / (bpm > 0.0 ? bpm : 120.0) * sampleRate;
}

float TempoSyncer::getTempoInHertz (double bpm, int index) noexcept
{
    return 1.0f / (60.0f / bpmToUse (bpm) * getTempoFactor (index));
}

int TempoSyncer::getTempoIndexForTime (double bpm, double milliSeconds) noexcept
{
    // An entry must be closer than 200000 ms to be chosen. If none is, or the time is NaN, best
    // stays -1 and the quarter note is returned. At 120 bpm, 260 ms picks "1/8" (distance 10).
    float bestDistance = 200000.0f;
    int best = -1;

    for (int i = 0; i < numTempos; ++i)
    {
        const float distance = std::abs (getTempoInMilliSeconds (bpm, i) - (float) milliSeconds);

        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }

    return best < 0 ? quarterIndex : best;
}

} // namespace vezu
