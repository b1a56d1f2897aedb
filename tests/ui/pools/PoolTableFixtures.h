// Small pool files made in process (a PNG, a short WAV, a sample map, MIDI files with three
// notes, without notes and damaged) and a main controller whose project pools read them.
#pragma once

#include "support/ModuleHostFixtures.h"
#include "engine/files/FrontendHandler.h"
#include "support/ScopedTemporaryHome.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/pools/ExternalFileTable.h"
#include "support/AudioFiles.h"
#include "support/MidiFiles.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace vezu::test
{

inline void writePngFile (const juce::File& f, int w, int h)
{
    juce::Image img (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (img);
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0.0f, 0.0f, juce::Colours::darkblue, float (w),
                                                 float (h), false));
        g.fillAll();
        g.setColour (juce::Colours::white);
        g.fillEllipse (img.getBounds().reduced (w / 4, h / 4).toFloat());
    }

    f.getParentDirectory().createDirectory();
    // A juce::FileOutputStream opened on an existing file writes at its end. Without the deletion,
    // a second picture would be appended to the first.
    f.deleteFile();
    juce::FileOutputStream out (f);
    juce::PNGImageFormat().writeImageToStream (img, out);
}

inline void writeWavFile (const juce::File& f, int numSamples)
{
    juce::AudioBuffer<float> b (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // The sine fades linearly from full level towards zero. The right channel is the left one
        // inverted at half level, so swapped or merged channels can be noticed.
        const auto v = 0.8f * std::sin (float (i) * 0.05f) * (1.0f - float (i) / float (numSamples));
        b.setSample (0, i, v);
        b.setSample (1, i, -0.5f * v);
    }

    // This picks the overload that takes a buffer, so the call is not recursive.
    writeWavFile (f, b);
}

// Each zone is given as lowest key, highest key, lowest velocity, highest velocity. An empty list
// gives a valid map without samples.
inline juce::ValueTree makeSampleMap (std::initializer_list<std::array<int, 4>> zones)
{
    juce::ValueTree map ("samplemap");
    map.setProperty ("ID", "Piano", nullptr);

    for (const auto& z : zones)
    {
        juce::ValueTree s ("sample");
        s.setProperty ("LoKey", z[0], nullptr);
        s.setProperty ("HiKey", z[1], nullptr);
        s.setProperty ("LoVel", z[2], nullptr);
        s.setProperty ("HiVel", z[3], nullptr);
        map.appendChild (s, nullptr);
    }

    return map;
}

// Note i has pitch 60 + 2i, starts at tick 96i and lasts 90 ticks, so three notes are 60, 62 and
// 64 with gaps of 6 between them. A track has 2 x numNotes + 1 events. Pitches must stay within
// 127, which allows at most 34 notes.
inline juce::MidiFile makeMidiFile (int numNotes)
{
    juce::MidiMessageSequence track;
    for (int i = 0; i < numNotes; ++i)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, 60 + 2 * i, 0.8f), double (i * 96));
        track.addEvent (juce::MidiMessage::noteOff (1, 60 + 2 * i), double (i * 96 + 90));
    }
    // jmax gives a track without notes a length of 96 ticks instead of 0.
    track.addEvent (juce::MidiMessage::endOfTrack(), double (juce::jmax (1, numNotes) * 96));

    return midiFileOf (track, 96);
}

struct PoolTables : ::testing::Test
{
    PoolTables() : handler (*mc.getFrontendHandler()) {}

    // Messages still queued are run here, while the host and the pools they may refer to exist.
    ~PoolTables() override { settle(); }

    // Dispatches messages for 30 ms, so it must be called on the message thread. Tests call it
    // after changes that the table learns of through posted messages.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    /** A folder of pool files of the kind: the frontend keeps its pools in embedded data, so
        entries are loaded from here by full path. */
    juce::File folderOf (int kind) const
    {
        auto f = files.getChildFile (FileHandlerBase::getSubDirectoryName (kind));
        f.createDirectory();
        return f;
    }

    template <typename T> SharedPoolBase<T>& poolOf() { return *handler.getPoolCollection()->getPool<T>(); }

    // The entry is loaded strongly. Tests keep the returned handle for as long as they need the
    // entry to be held.
    template <typename T> typename SharedPoolBase<T>::Handle load (const juce::File& f)
    {
        const PoolEntryReference r (&handler, f.getFullPathName(), getPoolSubDirectoryKind<T>());
        return poolOf<T>().loadEntryFromReference (r, LoadStrong);
    }

    // The panel is chosen by its id in the JSON, so the tile creates and owns it. References from
    // tableOf() are valid only while the tile lives.
    template <typename T> std::unique_ptr<FloatingTile> makeTile (int w = 300, int h = 160)
    {
        auto json = juce::JSON::parse ("{\"Type\": \"" + getPoolPanelId<T>().toString() + "\"}");
        auto t = std::make_unique<FloatingTile> (mc.controller(), nullptr, json);
        t->setSize (w, h);
        return t;
    }

    template <typename T> static ExternalFileTableBase<T>& tableOf (FloatingTile& t)
    {
        auto* p = dynamic_cast<ExternalFileTableBase<T>*> (t.getCurrentFloatingPanel());
        EXPECT_NE (p, nullptr);
        return *p;
    }

    /** A current file-based expansion of the name; its pools read its folders. */
    juce::File makeCurrentExpansion (const juce::String& name)
    {
        auto& expansions = *mc.host()->getExpansionHandler();
        expansions.setExpansionType ("FilesOnly");
        auto pack = expansions.getExpansionFolder().getChildFile (name);
        pack.createDirectory();
        pack.getChildFile ("expansion_info.xml").replaceWithText ("<ExpansionInfo Name=\"" + name + "\"/>");
        expansions.createAvailableExpansions();
        EXPECT_TRUE (expansions.setCurrentExpansion (name));
        settle();
        return pack;
    }

    static juce::Image render (juce::Component& c, juce::Colour background = juce::Colour (0xff202020))
    {
        return renderComponent (c, background);
    }

    // The order of these members matters. The home is set up before the host and before files asks
    // for the user's home directory, and it is torn down after both. The handler reference is
    // taken from mc, which must therefore come before it.
    ScopedTemporaryHome home;
    BareModuleHost mc;
    FrontendHandler& handler;
    const juce::File files = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pool-files");
};

} // namespace vezu::test
