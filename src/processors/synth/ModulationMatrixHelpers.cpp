/*
 * Finds, creates and removes the connections of a matrix tree and works out the mode and intensity
 * a new connection starts with. getOrCreateConnection is the central path: it looks for the exact
 * connection, then for an unassigned one of the target, and appends a new one last. The defaults
 * come from the properties of the first global modulator container, or else from the mode of the
 * modulation whose id is the target. ValueTree parameters taken by value still refer to the
 * caller's data, so edits through them are seen by every holder of the tree.
 */
#include "processors/synth/ModulationMatrixHelpers.h"

#include "control/ModuleHost.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/modulators/Modulation.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

bool ValueTreeHelpers::hasTargetId (const juce::ValueTree& connection, const juce::String& targetId)
{
    return targetId.isEmpty() || connection[MatrixIds::TargetId].toString() == targetId;
}

namespace ModulationMatrixHelpers
{

namespace
{
Processor* getRoot (ModuleHost* host)
{
    return host != nullptr ? static_cast<Processor*> (host->getMainSynthChain()) : nullptr;
}

/** The target's initial value decides; without one, or one without a mode, the target's own
    modulation mode. */
std::pair<int, double> getDefaultModeAndIntensity (ModuleHost* host, const juce::String& targetId)
{
    auto* root = getRoot (host);
    auto* container = getFirstContainer (root);
    const auto* properties = container != nullptr ? &container->getMatrixModulationProperties() : nullptr;
    const auto* init = properties != nullptr ? properties->getInitValue (targetId) : nullptr;

    if (init != nullptr && init->mode != MatrixIds::NoMode)
    {
        auto intensity = init->intensity;

        // Scale keeps the stored intensity as it is. For the other modes the target's input range
        // turns it into an amount: on a linear range of 0 to 100, a value of 75 that is not
        // normalised becomes 0.75, and with the mid position as zero (0.75 - 0.5) * 2 = 0.5.
        if (init->mode != MatrixIds::Scale)
        {
            if (const auto* r = properties->getRangeData (targetId))
            {
                if (!init->isNormalized)
                {
                    const auto& range = r->inputRange.range;
                    // The limit keeps a stored value outside the range at its nearest end before
                    // the conversion.
                    intensity = range.convertTo0to1 (juce::jlimit (range.start, range.end, intensity));
                }

                // A normalised value is centred too: only the conversion depends on it.
                if (r->useMidPositionAsZero)
                    intensity = (intensity - 0.5) * 2.0;
            }
        }

        return { init->mode, intensity };
    }

    auto* target = root != nullptr ? ProcessorHelpers::findProcessorById (root, targetId) : nullptr;

    if (auto* m = dynamic_cast<Modulation*> (target))
    {
        const auto mode = m->getMode();

        if (mode == Modulation::GainMode || mode == Modulation::GlobalMode)
            return { MatrixIds::Scale, 1.0 };

        // The comparison relies on the order of the mode enum: every mode from PitchMode to
        // CombinedMode counts as bipolar.
        if (mode >= Modulation::PitchMode && mode <= Modulation::CombinedMode)
            return { MatrixIds::Bipolar, 0.0 };
    }

    // An initial value without a mode still supplies its intensity here, when the target's own
    // mode decides nothing.
    return { MatrixIds::NoMode, init != nullptr ? init->intensity : 0.0 };
}

// Sets every property of a connection except the target id, so a reused connection keeps no aux
// source, aux intensity or inversion from before.
void writeDefaults (juce::ValueTree& c, int mode, int sourceIndex, double intensity, juce::UndoManager* um)
{
    c.setProperty (MatrixIds::Mode, mode, um);
    c.setProperty (MatrixIds::SourceIndex, sourceIndex, um);
    c.setProperty (MatrixIds::Intensity, intensity, um);
    c.setProperty (MatrixIds::AuxIndex, -1.0, um);
    c.setProperty (MatrixIds::AuxIntensity, 0.0, um);
    c.setProperty (MatrixIds::Inverted, false, um);
}
} // namespace

GlobalModulatorContainer* getFirstContainer (Processor* root)
{
    if (root == nullptr)
        return nullptr;

    ProcessorIterator<GlobalModulatorContainer> it (root);
    return it.getNextProcessor();
}

juce::ValueTree findConnection (const juce::ValueTree& matrixData, int sourceIndex, const juce::String& targetId)
{
    // An empty target id matches every connection here, so the result is then the first one with
    // this source.
    for (const auto& c : matrixData)
        if (ValueTreeHelpers::hasTargetId (c, targetId) && (int) c[MatrixIds::SourceIndex] == sourceIndex)
            return c;

    return {};
}

bool removeConnectionsForTarget (juce::ValueTree matrixData, juce::UndoManager* um, const juce::String& targetId)
{
    bool removed = false;

    // Runs backwards because a removal shifts the later children down by one, which would make a
    // forward loop skip the next child.
    for (int i = matrixData.getNumChildren(); --i >= 0;)
    {
        if (ValueTreeHelpers::hasTargetId (matrixData.getChild (i), targetId))
        {
            matrixData.removeChild (i, um);
            removed = true;
        }
    }

    return removed;
}

bool removeConnection (juce::ValueTree matrixData, juce::UndoManager* um, const juce::String& targetId, int sourceIndex)
{
    for (int i = 0; i < matrixData.getNumChildren(); ++i)
    {
        const auto c = matrixData.getChild (i);

        // Compares the id directly instead of using hasTargetId, so an empty id matches just a
        // connection whose own target id is empty.
        if (c[MatrixIds::TargetId].toString() == targetId && (int) c[MatrixIds::SourceIndex] == sourceIndex)
        {
            matrixData.removeChild (i, um);
            return true;
        }
    }

    return false;
}

bool removeLastConnection (juce::ValueTree matrixData, juce::UndoManager* um, const juce::String& targetId)
{
    if (targetId.isEmpty())
        return true;

    for (int i = matrixData.getNumChildren(); --i >= 0;)
    {
        if (matrixData.getChild (i)[MatrixIds::TargetId].toString() == targetId)
        {
            matrixData.removeChild (i, um);
            return true;
        }
    }

    return false;
}

juce::ValueTree getMatrixDataFromGlobalContainer (ModuleHost* host)
{
    if (auto* c = getFirstContainer (getRoot (host)))
        return c->getMatrixData();

    return {};
}

juce::ValueTree getOrCreateConnection (juce::ValueTree matrixData, ModuleHost* host, const juce::String& targetId,
                                       int sourceIndex)
{
    // Source -1 stands for unassigned and skips both searches, so each such call appends another
    // connection. With sources 2 and -1 present for a target, asking for 2 returns the first, and
    // asking for 5 turns the -1 connection into 5.
    if (sourceIndex != -1)
        if (auto existing = findConnection (matrixData, sourceIndex, targetId); existing.isValid())
            return existing;

    const auto [mode, intensity] = getDefaultModeAndIntensity (host, targetId);
    auto* um = host != nullptr ? host->getControlUndoManager() : nullptr;

    if (sourceIndex != -1)
    {
        for (auto c : matrixData)
        {
            if (ValueTreeHelpers::hasTargetId (c, targetId) && (int) c[MatrixIds::SourceIndex] == -1)
            {
                writeDefaults (c, mode, sourceIndex, intensity, um);
                return c;
            }
        }
    }

    juce::ValueTree c (MatrixIds::Connection);
    // The new tree is filled without the undo manager, so the append below is the one step to
    // undo. With invalid matrix data the connection is returned without a parent.
    c.setProperty (MatrixIds::TargetId, targetId, nullptr);
    writeDefaults (c, mode, sourceIndex, intensity, nullptr);

    if (matrixData.isValid())
        matrixData.appendChild (c, um);

    return c;
}

bool collectTargetId (juce::StringArray& ids, const juce::ValueTree& tree)
{
    static const juce::Identifier matrixTargetId ("matrixTargetId");

    if (const auto& v = tree[matrixTargetId]; v.isString())
        if (const auto id = v.toString(); id.isNotEmpty())
            ids.addIfNotAlreadyThere (id);

    return false;
}

bool insertConnection (juce::ValueTree connections, const juce::ValueTree& newConnection, const juce::String& targetId,
                       juce::UndoManager* um)
{
    // The position past the last child counts as a child without target, so an empty id
    // appends.
    for (int i = connections.getNumChildren(); i >= 0; --i)
    {
        const auto here = i < connections.getNumChildren() ? connections.getChild (i)[MatrixIds::TargetId].toString()
                                                           : juce::String();

        // Inserting at the index of the match puts the new child before it: for targets A, B, B, C
        // a new B lands at index 2, between the two B connections.
        if (here == targetId)
        {
            connections.addChild (newConnection, i, um);
            return true;
        }
    }

    return false;
}

} // namespace ModulationMatrixHelpers

} // namespace vezu
