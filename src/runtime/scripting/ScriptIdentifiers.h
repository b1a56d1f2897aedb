// The identifiers the scripting layer compares with and looks up by, one instance each: the
// names of the script value kinds, the keys of a dynamic container's component data, and the
// keys of a script macro connection. Made at static initialisation, in this order.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

namespace ScriptTypeNames
{
// An Identifier keeps its text in a shared pool, so comparing two of them compares pointers, not
// characters. As inline variables they are one object per program, and a static object defined
// after the include in a source file can already use them while it is being initialised.
inline const juce::Identifier undefined ("undefined");
// The underscore is only in the C++ name, because int is a keyword; the text that lookups see is
// plain "int".
inline const juce::Identifier int_ ("int");
inline const juce::Identifier double_ ("double");
inline const juce::Identifier number ("number");
inline const juce::Identifier string ("string");
// Case counts in an Identifier: "Colour" and "colour" would be two different names, so the mix of
// capitals and small letters in this list has to stay as it is.
inline const juce::Identifier Colour ("Colour");
inline const juce::Identifier Array ("Array");
inline const juce::Identifier Buffer ("Buffer");
inline const juce::Identifier ObjectWithLength ("ObjectWithLength");
inline const juce::Identifier JSON ("JSON");
inline const juce::Identifier ScriptObject ("ScriptObject");
// Names a combined kind of VarTypeChecker: Integer | Array, which is 1 | 8 = 9.
inline const juce::Identifier IndexOrArray ("IndexOrArray");
// Belongs to VarTypeChecker's Object, JSON | ScriptObject (32 | 64 = 96). The enumerator has a
// capital, the text has none.
inline const juce::Identifier object ("object");
inline const juce::Identifier AudioData ("AudioData");
inline const juce::Identifier Function ("Function");
inline const juce::Identifier ComplexType ("ComplexType");
} // namespace ScriptTypeNames

namespace dyncomp::PropertyIds
{
// The text is the key and must match the component data letter for letter. Changing a text here
// makes lookups miss data written with the old one, while renaming the C++ variable leaves the
// data alone.
inline const juce::Identifier ContentProperties ("ContentProperties");
inline const juce::Identifier Component ("Component");
inline const juce::Identifier id ("id");
inline const juce::Identifier type ("type");
inline const juce::Identifier text ("text");
inline const juce::Identifier enabled ("enabled");
inline const juce::Identifier visible ("visible");
inline const juce::Identifier tooltip ("tooltip");
inline const juce::Identifier defaultValue ("defaultValue");
inline const juce::Identifier useUndoManager ("useUndoManager");
// class is a keyword, hence the underscore; the key in the data is "class".
inline const juce::Identifier class_ ("class");
inline const juce::Identifier elementStyle ("elementStyle");
inline const juce::Identifier parentComponent ("parentComponent");
inline const juce::Identifier bounds ("bounds");
// Names as short as this are hidden by a local variable or member called the same, so code that
// has its own x must qualify the identifier.
inline const juce::Identifier x ("x");
inline const juce::Identifier y ("y");
inline const juce::Identifier width ("width");
inline const juce::Identifier height ("height");
inline const juce::Identifier isMomentary ("isMomentary");
inline const juce::Identifier radioGroupId ("radioGroupId");
inline const juce::Identifier setValueOnClick ("setValueOnClick");
inline const juce::Identifier popupMenuAlign ("popupMenuAlign");
inline const juce::Identifier useCustomPopup ("useCustomPopup");
inline const juce::Identifier items ("items");
inline const juce::Identifier editable ("editable");
inline const juce::Identifier multiline ("multiline");
inline const juce::Identifier updateEachKey ("updateEachKey");
// To the preprocessor this definition and the next look like macro calls, so no function-like
// macro named min or max may be defined where the header is included.
inline const juce::Identifier min ("min");
inline const juce::Identifier max ("max");
inline const juce::Identifier middlePosition ("middlePosition");
inline const juce::Identifier stepSize ("stepSize");
inline const juce::Identifier mode ("mode");
inline const juce::Identifier suffix ("suffix");
inline const juce::Identifier style ("style");
inline const juce::Identifier showValuePopup ("showValuePopup");
inline const juce::Identifier processorId ("processorId");
inline const juce::Identifier parameterId ("parameterId");
inline const juce::Identifier filmstripImage ("filmstripImage");
inline const juce::Identifier numStrips ("numStrips");
inline const juce::Identifier isVertical ("isVertical");
inline const juce::Identifier scaleFactor ("scaleFactor");
inline const juce::Identifier animationSpeed ("animationSpeed");
inline const juce::Identifier dragMargin ("dragMargin");
inline const juce::Identifier polyFX ("polyFX");
inline const juce::Identifier FloatingTileData ("FloatingTileData");
inline const juce::Identifier bgColour ("bgColour");
inline const juce::Identifier itemColour ("itemColour");
inline const juce::Identifier itemColour2 ("itemColour2");
inline const juce::Identifier textColour ("textColour");
inline const juce::Identifier index ("index");
} // namespace dyncomp::PropertyIds

namespace ScriptIds
{
/** The member name of a length (arrays, buffers, strings). */
inline const juce::Identifier length ("length");
} // namespace ScriptIds

namespace MacroConnectionIds
{
// The namespaces separate only the C++ names. Two identifiers with equal text are equal wherever
// they are declared, so a key here is distinct from the component keys only through its text.
inline const juce::Identifier MacroIndex ("MacroIndex");
inline const juce::Identifier Processor ("Processor");
inline const juce::Identifier Attribute ("Attribute");
inline const juce::Identifier CustomAutomation ("CustomAutomation");
} // namespace MacroConnectionIds

} // namespace vezu
