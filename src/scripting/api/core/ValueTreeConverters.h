// Conversions between script values (juce::var) and property trees (juce::ValueTree), and the
// base-64 text form of trees: preset data, dynamic containers, network descriptions and the
// interface designer's component lists go through them. Stateless; none reports an error:
// unusable input gives an invalid tree, an empty object, an empty text or void.
//
// The tree form cannot tell everything apart: a text that is a number's own text form comes
// back as that number ("42" reads 42, while "007", "1.10" and "-" stay texts), and an object
// holding nothing but one object or array comes back as an array (its tree looks like one). An
// empty array's tree carries a marker property, so that it comes back as an array.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu::ValueTreeConverters
{

/** Largest unpacked tree stream a base-64 text may hold. */
constexpr size_t maxUnpackedBytes = 32 * 1024 * 1024;

/** An object's properties become tree properties, object properties child trees named after
    them, and arrays a child per element (each element tree typed like the array). An array
    gives the array tree itself; anything else an empty tree of the type. The converters' own
    description names these two convertVarToValueTree and convertValueTreeToDynamicObject; the
    graph editor's summary calls the first convertDynamicObjectToValueTree, the sampler's
    summary the two valueTreeFromJSON and jsonFromValueTree. */
juce::ValueTree convertVarToValueTree (const juce::var& value, const juce::Identifier& treeType);

/** The reverse: a new object, or an array for a tree that looks like one. Numeric texts
    become numbers (parseNumericString). The converters' own description names it so; the user
    presets' summary calls it convertValueTreeToVar. */
juce::var convertValueTreeToDynamicObject (const juce::ValueTree& tree);

/** The tree stream, zlib-compressed at level 9, in the memory-block base-64 form. */
juce::String convertValueTreeToBase64 (const juce::ValueTree& tree);

/** The tree of such a text; an invalid tree for a text that is not one, is cut short, claims
    more bytes than it holds or unpacks past maxUnpackedBytes. */
juce::ValueTree convertBase64ToValueTree (const juce::String& text);

/** A tree stored as base-64 in any of the forms scripts meet, tried in this order: the zlib form
    above, a zstd frame (without dictionary) of the tree stream, the bare tree stream. Read with
    the same checks and caps as convertBase64ToValueTree; an invalid tree when none gives one. */
juce::ValueTree convertStoredBase64ToValueTree (const juce::String& text);

juce::var convertBase64ToDynamicObject (const juce::String& text);
juce::String convertDynamicObjectToBase64 (const juce::var& value, const juce::Identifier& treeType);

/** No properties, at least one child, and either a single child of the tree's own type or
    children all of the first child's type. */
bool isLikelyVarArray (const juce::ValueTree& tree);

/** Texts of digits and "-" become integers (64-bit past the 32-bit range), such texts with one
    "." doubles, but only when the number's own text form is the text itself; everything else
    is returned unchanged. */
juce::var parseNumericString (const juce::var& value);

void copyValueTreePropertiesToObject (const juce::ValueTree& tree, juce::var& object);
void copyObjectPropertiesToValueTree (juce::ValueTree& tree, const juce::var& object);

/** One child of childType per element, holding the element's properties. The converters' own
    description names these two so; the script objects' summary calls them convertArrayToValueTree
    and convertValueTreeToArray. */
juce::ValueTree convertArrayToFlatValueTree (const juce::var& array, const juce::Identifier& treeType,
                                             const juce::Identifier& childType);

/** One new object per child, holding the child's properties. */
juce::var convertFlatValueTreeToArray (const juce::ValueTree& tree);

/** DSP network descriptions: "Node" trees with "Nodes" and "Parameters" children. */
juce::ValueTree convertDynamicObjectToNodeTree (const juce::var& object);
juce::var convertNodeTreeToDynamicObject (const juce::ValueTree& tree);

/** Interface designer lists: "ContentProperties" and "Component" trees ("bounds" as x, y,
    width and height; "childComponents" as children). The converters' own description names it
    so; the components' summary calls it convertContentPropertiesToValueTree. */
juce::ValueTree convertContentToValueTree (const juce::var& value);
juce::var convertValueTreeToContent (const juce::ValueTree& tree);

/** User-preset data of a table, slider pack or audio waveform component (by the description's
    "type"); other types give an empty text or void. The converters' own description names these
    two so; the user presets' summary calls them convertComplexDataToText and
    convertTextToComplexData. */
juce::String convertComponentDataToString (const juce::var& value, const juce::var& componentDescription);
juce::var convertStringToComponentData (const juce::String& text, const juce::var& componentDescription);

} // namespace vezu::ValueTreeConverters
