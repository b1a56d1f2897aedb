/*
 * Fills the completion list for Faust code. addTokens makes one token per row of the library
 * table, then the composition operators, then snippets that write a whole call. Each constructor
 * prepares the help text that goes with its token. Later, matches filters the library tokens
 * against what was typed, while operators and snippets keep the matching of the base class, and
 * getCodeToInsert decides what goes into the document.
 */
#include "scripting/completion/FaustLibraryTokenProvider.h"

#include "scripting/completion/SimpleDocumentTokenProvider.h"

namespace mcl
{
namespace
{

// Two spaces before a newline are a hard line break in Markdown; a lone newline would run the code
// and the help together in one paragraph.
const juce::String faustLineBreak ("  \n");

juce::String faustQuotedCode (const juce::String& code, const juce::String& help)
{
    return "> `" + code + "`" + faustLineBreak + help;
}

} // namespace

FaustLibraryTokenProvider::LibraryToken::LibraryToken (const juce::String& name, const juce::String& codeTemplate,
                                                       const juce::String& link)
    : Token (name)
{
    colour = juce::Colour (0xff772299);
    priority = 5;
    description = "`" + codeTemplate + "`" + faustLineBreak + "Reference: [" + name + "](" + link + ")";
    // A row without a template inserts its bare name.
    code = codeTemplate.isEmpty() ? name : codeTemplate;
}

bool FaustLibraryTokenProvider::LibraryToken::matches (const juce::String& input, const juce::String& previousToken,
                                                       int) const
{
    if (previousToken.isEmpty())
        return matchesInput (input, text);

    if (!text.startsWith (previousToken))
        return false;

    // With the name "os.osc" and the previous token "os.", the first three characters are dropped
    // and the input is compared with "osc". The prefix test above is case-sensitive.
    return matchesInput (input, text.substring (previousToken.length()));
}

juce::String FaustLibraryTokenProvider::LibraryToken::codeAfterLastDot (const juce::String& code,
                                                                        const juce::String& input)
{
    // Both texts need a dot for the cut: with the input "os.o" the code "os.osc" becomes "osc",
    // while with the input "osc" it is returned whole.
    if (!input.containsChar ('.') || !code.containsChar ('.'))
        return code;

    return code.fromLastOccurrenceOf (".", false, false);
}

juce::String FaustLibraryTokenProvider::LibraryToken::getCodeToInsert (const juce::String& input) const
{
    return codeAfterLastDot (code, input);
}

FaustLibraryTokenProvider::OperatorToken::OperatorToken (const juce::String& symbol, const juce::String& codeTemplate,
                                                         const juce::String& help)
    : Token (symbol), code (codeTemplate)
{
    colour = juce::Colour (0xff44aa99);
    priority = 1000;
    description = faustQuotedCode (code, help);
}

juce::Array<juce::Range<int>> FaustLibraryTokenProvider::OperatorToken::getRangesToSelect (const juce::String&) const
{
    juce::Array<juce::Range<int>> ranges;
    // Positions count from the start of the code: "(A, B)" gives [1, 2) and [4, 5). The A is taken
    // without a test, so a template must contain one; "@(A)" has no B and yields the single range
    // [2, 3).
    const auto a = code.indexOfChar ('A');
    ranges.add ({ a, a + 1 });

    const auto b = code.indexOfChar ('B');

    if (b >= 0)
        ranges.add ({ b, b + 1 });

    return ranges;
}

juce::String FaustLibraryTokenProvider::OperatorToken::getCodeToInsert (const juce::String& input) const
{
    // None of the operator templates in addTokens holds a dot, so they are inserted whole and the
    // ranges above fit the inserted text.
    return LibraryToken::codeAfterLastDot (code, input);
}

template <int snippetKind>
FaustLibraryTokenProvider::UISnippet<snippetKind>::UISnippet (const juce::String& name, const juce::String& help,
                                                              const juce::StringArray& argumentNames)
    : Token (name), arguments (argumentNames)
{
    colour = juce::Colour (snippetKind == interfacePrimitiveSnippet ? 0xff8833aa : 0xff1499cc);
    priority = snippetKind == interfacePrimitiveSnippet ? 50 : 60;
    // The preview is built from the name and the arguments, so both must be set by the initialiser
    // list first. A virtual call in a constructor runs this class's own version, which is the one
    // needed here.
    description = faustQuotedCode (getCodeToInsert ({}), help);
}

template <int snippetKind>
juce::String FaustLibraryTokenProvider::UISnippet<snippetKind>::getCodeToInsert (const juce::String&) const
{
    return buildCallText();
}

template <int snippetKind> juce::String FaustLibraryTokenProvider::UISnippet<snippetKind>::buildCallText() const
{
    // Working on a copy keeps the stored arguments bare. The "button" snippet gives
    // button("label"), with the quotes because Faust takes a label as a string; "par" gives
    // par(iterator, numIterations, expression).
    auto args = arguments;

    if (snippetKind == interfacePrimitiveSnippet && !args.isEmpty())
        args.set (0, args[0].quoted());

    return text + "(" + args.joinIntoString (", ") + ")";
}

// The template's members are defined in this file, so other files can link only against the kinds
// instantiated here; a new kind needs its own line.
template struct FaustLibraryTokenProvider::UISnippet<FaustLibraryTokenProvider::iterationSnippet>;
template struct FaustLibraryTokenProvider::UISnippet<FaustLibraryTokenProvider::interfacePrimitiveSnippet>;

void FaustLibraryTokenProvider::addTokens (TokenCollection::List& tokens)
{
    const auto thread = getRebuildThread();

    for (const auto& row : createLibraryTable())
    {
        // The check runs before each row. An abort leaves the list with the rows added so far and
        // without operators or snippets; after this loop there is no further check.
        if (shouldAbortRebuild (thread))
            return;

        tokens.add (new LibraryToken (row.name, row.codeTemplate, row.link));
    }

    // A code must name its operands with a capital A and, if there are two, a capital B, since
    // getRangesToSelect looks for the first of each letter.
    struct Operator
    {
        const char *symbol, *code, *help;
    };

    // clang-format off
    static const Operator operators[] = {
        { ",", "(A, B)", "The parallel composition (e.g., (A,B)) is places the two block-diagrams one on top of the other, without connections. The inputs of the resulting block-diagram are the inputs of A and B. The outputs of the resulting block-diagram are the outputs of A and B." },
        { ":", "(A : B)", "The sequential composition (e.g., A:B) expects:  \n`outputs(A)=inputs(B)`  \nIt connects each output of A to the corresponding input of B. Sequential composition is an associative operation: `(A:(B:C))` and `((A:B):C)` are equivalents." },
        { "<:", "(A <: B)", "The split composition operator is used to distribute the outputs of A to the inputs of B. For the operation to be valid, the number of inputs of B must be a multiple of the number of outputs of A:  \n> `outputs(A).k = inputs(B)`" },
        { ":>", "(A :> B)", "The merge composition is the opposite of the split composition. The number of outputs of **A** must be a multiple of the number of inputs of **B**:  \n> `outputs(A)=k.inputs(B)`" },
        { "~", "(A ~ B)", "The recursive composition is used to create cycles in the block-diagram in order to express recursive computations. Each input of **B** is connected to the corresponding output of **A** via an implicit 1-sample delay:  \n> `A[i]->Z-1[i]B`  \nand each output of **B** is connected to the corresponding input of **A**:  \n> `B[i]->[i]A`  \nThe inputs of the resulting block diagram are the remaining unconnected inputs of **A**. The outputs are all the outputs of **A**." },
        { "@", "@(A)", "**@** is used to express a delay with an arbitrary number of samples. A delay expressed with **@** doesn't have to be fixed but it must be bounded and cannot be negative." },
    };
    // clang-format on

    for (const auto& o : operators)
        tokens.add (new OperatorToken (o.symbol, o.code, o.help));

    // In the lists for interface primitives the label must come first, since buildCallText quotes
    // whatever stands there.
    const juce::StringArray slider{ "label", "init", "min", "max", "step" }, label{ "label" }, group{ "label", "x" },
        bargraph{ "label", "min", "max" }, iteration{ "iterator", "numIterations", "expression" };

    const auto groupHelp = [] (const char* name, const char* kind, const char* extra)
    {
        // Starting with a juce::String makes each + join text, as two plain literals can't be
        // added. The extra text sits directly before the next sentence, so it has to end with a
        // space, as the one for tgroup does.
        return juce::String ("The ") + name + " primitive implements a " + kind + " group. " + extra +
               "A group contains other UI elements that can also be groups. " + name +
               " is not a signal processor per se and is just a way to label/delimitate part of a Faust code.";
    };

    tokens.add (new UISnippet<interfacePrimitiveSnippet> (
        "hslider", "The hslider primitive implements a horizontal slider.", slider));
    tokens.add (new UISnippet<interfacePrimitiveSnippet> (
        "vslider", "The vslider primitive implements a vertical slider.", slider));
    tokens.add (new UISnippet<interfacePrimitiveSnippet> (
        "nentry", "The nentry primitive implements a numerical entry.", slider));
    tokens.add (
        new UISnippet<interfacePrimitiveSnippet> ("button", "The button primitive implements a button.", label));
    tokens.add (new UISnippet<interfacePrimitiveSnippet> (
        "checkbox", "The checkbox primitive implements a checkbox/toggle.", label));
    tokens.add (new UISnippet<interfacePrimitiveSnippet> ("hgroup", groupHelp ("hgroup", "horizontal", ""), group));
    tokens.add (new UISnippet<interfacePrimitiveSnippet> ("vgroup", groupHelp ("vgroup", "vertical", ""), group));
    tokens.add (new UISnippet<interfacePrimitiveSnippet> (
        "tgroup", groupHelp ("tgroup", "tab", "Tab groups can be used to group UI elements in tabs in the interface. "),
        group));
    tokens.add (new UISnippet<interfacePrimitiveSnippet> (
        "vbargraph",
        "The vbargraph primitive implements a vertical bar-graph (typically a meter displaying the level of a signal).",
        bargraph));
    tokens.add (new UISnippet<interfacePrimitiveSnippet> (
        "hbargraph",
        "The hbargraph primitive implements a horizontal bar-graph (typically a meter "
        "displaying the level of a signal).",
        bargraph));

    const auto iterationHelp = [] (const char* name, const char* how, const char* shape)
    {
        // For "seq" the help says that an expression is duplicated in series, then shows the shape
        // A1 : A2 : ... An as code on its own line.
        return juce::String ("The **") + name + "** iteration can be used to duplicate an expression " + how +
               ":  \n`" + shape + "`";
    };

    tokens.add (
        new UISnippet<iterationSnippet> ("par", iterationHelp ("par", "in parallel", "A1, A2, ... An"), iteration));
    tokens.add (
        new UISnippet<iterationSnippet> ("seq", iterationHelp ("seq", "in series", "A1 : A2 : ... An"), iteration));
    tokens.add (
        new UISnippet<iterationSnippet> ("sum", iterationHelp ("sum", "as a sum", "A1 + A2 + ... An"), iteration));
    tokens.add (new UISnippet<iterationSnippet> ("prod", iterationHelp ("prod", "as a product", "A1 * A2 * ... An"),
                                                 iteration));
}

void FaustLibraryTokenProvider::addLanguageProviders (TokenCollection& collection, juce::CodeDocument& editedDocument)
{
    // Both providers are made here and handed over through unique_ptr, so the caller has just the
    // document to look after. Calling this twice on a collection hands it a second pair.
    collection.addProvider (std::make_unique<FaustLibraryTokenProvider>());
    collection.addProvider (std::make_unique<SimpleDocumentTokenProvider> (editedDocument));
}

} // namespace mcl
