/*
 * Loads one map with overlapping key and velocity ranges and asks the sampler, case by case, for
 * the highest group that can sound there. The answers come from a table that keeps its state, so a
 * changed group counts only after rebuildRRGroupTable has run again.
 */
#include "support/SamplerRig.h"

using namespace vezu;
using namespace vezu::test;

namespace
{

TEST (ModulatorSampler, RRGroupTableHoldsTheHighestGroupOfPlayableSounds)
{
    SamplerRig r;
    const auto file = r.writeSample ("rr.wav", 300);
    const auto sample = [&file] (int lo, int hi, int loVel, int hiVel, int group)
    {
        return SamplerRig::sampleTree (
            file, { { "LoKey", lo }, { "HiKey", hi }, { "LoVel", loVel }, { "HiVel", hiVel }, { "RRGroup", group } });
    };

    auto missing = sample (70, 70, 0, 127, 3);
    missing.setProperty (SampleIds::FileName, r.folder.getChildFile ("gone.wav").getFullPathName(), nullptr);

    r.load (SamplerRig::mapTree ("Table", { sample (60, 60, 0, 127, 1), sample (60, 60, 0, 127, 2),
                                            sample (60, 61, 0, 63, 4), sample (62, 62, 0, 127, 5), missing }));
    ASSERT_EQ (r.sampler->getNumSounds(), 5);
    r.sound (3)->setPurged (true);
    r.sampler->rebuildRRGroupTable();

    struct Case
    {
        int note, velocity, expected;
    };

    // Note 60 lies in groups 1, 2 and 4, but group 4 ends at velocity 63, so velocity 10 gives 4
    // and 100 gives 2. 0 means nothing playable, as for the purged 62 and the missing file at 70;
    // -1 means a note or velocity outside 0 to 127.
    const Case cases[] = { { 60, 10, 4 },  { 60, 100, 2 }, { 61, 63, 4 },   { 61, 64, 0 },  { 62, 100, 0 },
                           { 70, 100, 0 }, { 0, 0, 0 },    { 128, 64, -1 }, { 60, -1, -1 }, { 60, 128, -1 } };

    for (const auto& c : cases)
        EXPECT_EQ (r.sampler->getRRGroupsForMessage (c.note, c.velocity), c.expected) << c.note << " " << c.velocity;

    // The table only changes on request.
    r.sound (0)->setGroupMask (7, false);
    EXPECT_EQ (r.sampler->getRRGroupsForMessage (60, 100), 2);
    r.sampler->rebuildRRGroupTable();
    EXPECT_EQ (r.sampler->getRRGroupsForMessage (60, 100), 7);
}

} // namespace
