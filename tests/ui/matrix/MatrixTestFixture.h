// What the matrix editor tests share: a root chain with a global modulator container of three
// modulators ("LFO 1", "Env", "Random"), its matrix data and helpers that read the editors.
#pragma once

#include "support/TestPaths.h"
#include "../../processors/modulators/TestModulators.h"
#include "support/ModuleHostFixtures.h"
#include "pools/ids/SharedIdentifiers.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "modules/modulators/MatrixModulator.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/MessageLoop.h"
#include "support/MouseEvents.h"
#include "support/ReferenceImages.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/floatingtiles/ModulationMatrixPanels.h"
#include "ui/matrix/MatrixController.h"
#include "ui/matrix/SliderMatrix.h"

#include <gtest/gtest.h>

namespace vezu::test
{

inline const juce::File referenceFolder = juce::File (VEZU_TEST_DATA_DIR).getChildFile ("matrix");

struct MatrixEditorFixture : public ::testing::Test
{
    MatrixEditorFixture()
    {
        container = new GlobalModulatorContainer (mc.host(), "gmc", 8);
        mc.root().getHandler()->add (container, nullptr);

        for (auto id : { "LFO 1", "Env", "Random" })
            container->getGainChain()->getHandler()->add (
                new TestTimeVariantModulator (mc.host(), id, Modulation::GainMode, 1.0f), nullptr);

        matrix = container->getMatrixData();
        um().clearUndoHistory();
    }

    ~MatrixEditorFixture() override
    {
        pumpUntil ([] { return false; }, 20);
    }

    juce::UndoManager& um() { return *mc.host()->getControlUndoManager(); }

    juce::ValueTree connect (const juce::String& target, int source, double intensity, int mode = 0)
    {
        juce::ValueTree c (MatrixIds::Connection, { { MatrixIds::TargetId, target },
                                                    { MatrixIds::SourceIndex, source },
                                                    { MatrixIds::Mode, mode },
                                                    { MatrixIds::Intensity, intensity },
                                                    { MatrixIds::AuxIndex, -1.0 },
                                                    { MatrixIds::AuxIntensity, 0.0 },
                                                    { MatrixIds::Inverted, false } });
        matrix.appendChild (c, nullptr);
        return c;
    }

    /** "target:source:intensity" per connection, in child order. */
    juce::String describeMatrix() const
    {
        juce::StringArray s;

        for (const auto& c : matrix)
            s.add (c[MatrixIds::TargetId].toString() + ":" + c[MatrixIds::SourceIndex].toString() + ":" +
                   juce::String ((double) c[MatrixIds::Intensity], 2));

        return s.joinIntoString (" ");
    }

    RootChainHost mc;
    GlobalModulatorContainer* container = nullptr;
    juce::ValueTree matrix;
};

inline juce::StringArray visibleTargets (MatrixContent& m)
{
    juce::StringArray s;

    for (int i = 0; i < m.getNumRows(); ++i)
        if (m.getRow (i)->isVisible())
            s.add (m.getRow (i)->getTargetId() + "/" + m.getRow (i)->getSourceBox().getText());

    return s;
}

inline juce::String classesOf (juce::Component& c)
{
    juce::StringArray s;

    if (auto* a = c.getProperties()["class"].getArray())
        for (const auto& v : *a)
            s.add (v.toString());

    return s.joinIntoString (" ");
}

/** Types into the search bar as a user would, one character at a time, and waits for the
    filter to run (once, after the last key). */
inline void typeSearch (MatrixBase& m, const juce::String& text)
{
    auto& bar = m.getSearchBar();
    const auto runs = bar.getNumSearchesRun();
    bar.showEditor();
    auto* e = bar.getCurrentTextEditor();
    ASSERT_NE (e, nullptr);
    EXPECT_FALSE (bar.getClearButton().isVisible()) << "hidden while editing";

    for (int i = text.isEmpty() ? 0 : 1; i <= text.length(); ++i)
        e->setText (text.substring (0, i), true);

    if (text.isEmpty())
        e->setText ("x", true), e->setText ({}, true);

    EXPECT_TRUE (pumpUntil ([&] { return bar.getNumSearchesRun() > runs && !bar.isSearchPending(); }));
    EXPECT_EQ (bar.getNumSearchesRun(), runs + 1) << "one search after the last key";
    EXPECT_EQ (bar.getPendingSearch(), text.toLowerCase());
    bar.hideEditor (false);
    EXPECT_EQ (bar.getClearButton().isVisible(), text.isNotEmpty());
}

} // namespace vezu::test
