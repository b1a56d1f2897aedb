// Reading and editing the matrix data of a global modulator container: one "Connection" child
// per (target id, source index) with its mode, intensity, aux source and inversion. None of the
// helpers keeps state; structural changes go through the given undo manager.
//
// Threads: the message or scripting thread that edits the matrix.
#pragma once

#include "pools/ids/SharedIdentifiers.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

class GlobalModulatorContainer;
class ModuleHost;
class Processor;

namespace MatrixIds
{
/** "Mode" values; the name list index is the value. */
enum ModeValue
{
    Scale = 0,
    Unipolar,
    Bipolar,
    NoMode = 4
};

/** The length of a connection's display buffer, the same for the matrix modulator's items and
    the slider matrix's cable targets. */
constexpr int displayBufferLength = 44110;
} // namespace MatrixIds

namespace ValueTreeHelpers
{
/** True for an empty target id, or when the connection's "TargetId" is that id. */
bool hasTargetId (const juce::ValueTree& connection, const juce::String& targetId);
} // namespace ValueTreeHelpers

namespace ModulationMatrixHelpers
{
/** The first container below the root, in module-tree order. */
GlobalModulatorContainer* getFirstContainer (Processor* root);

juce::ValueTree findConnection (const juce::ValueTree& matrixData, int sourceIndex, const juce::String& targetId);

/** Every connection of the target; an empty id removes all. True when one was removed. The
    matrix's own description names it so; the script glue's summary calls it removeAllConnections. */
bool removeConnectionsForTarget (juce::ValueTree matrixData, juce::UndoManager* um, const juce::String& targetId);

/** The first connection whose "TargetId" is exactly the id and whose source is the index. */
bool removeConnection (juce::ValueTree matrixData, juce::UndoManager* um, const juce::String& targetId,
                       int sourceIndex);

/** Removes the last connection whose "TargetId" is exactly the id. True when one was removed, and
    for an empty id, which removes nothing. */
bool removeLastConnection (juce::ValueTree matrixData, juce::UndoManager* um, const juce::String& targetId);

/** The matrix data of the first container below the host's main synth chain, or invalid. */
juce::ValueTree getMatrixDataFromGlobalContainer (ModuleHost* host);

/** The connection of (target, source), reused when it exists, an unassigned one of the target
    taken over, or a new one appended with the target's default mode and intensity. */
juce::ValueTree getOrCreateConnection (juce::ValueTree matrixData, ModuleHost* host, const juce::String& targetId,
                                       int sourceIndex);

/** A tree visitor: adds the tree's "matrixTargetId" when it is a text not listed yet. Always
    false, so a walk visits every tree. */
bool collectTargetId (juce::StringArray& ids, const juce::ValueTree& tree);

/** Inserts the connection directly before the last one of the target, so connections of one
    target stay together; an empty id appends. False (nothing inserted) when the target has no
    connection yet. */
bool insertConnection (juce::ValueTree connections, const juce::ValueTree& newConnection, const juce::String& targetId,
                       juce::UndoManager* um = nullptr);
} // namespace ModulationMatrixHelpers

} // namespace vezu
