// The code editor's typing paths on a long script: a typed opening bracket scans the document on
// both sides of the caret for its balance, so its cost should grow with the script's length, not
// with its square.

#include <benchmark/benchmark.h>

#include "ui/codeeditor/TextDocument.h"
#include "ui/codeeditor/TextEditor.h"

namespace
{

juce::String longScript (int numCharacters)
{
    // Lines of 40 characters holding brackets of every kind, as a script has them.
    const juce::String line = "var x = f(a[1], {b: \"c\"}) + (d * e);  \n";
    return juce::String::repeatedString (line, numCharacters / line.length());
}

void BM_CodeEditorBracketInsertInLongScript (benchmark::State& state)
{
    juce::CodeDocument code;
    code.replaceAllContent (longScript ((int) state.range (0)));
    mcl::TextDocument doc (code);
    mcl::TextEditor editor (doc);
    editor.setSize (600, 300);

    const auto caret = juce::Point<int> (code.getNumLines() / 2, 8);
    const juce::CodeDocument::Position at (code, caret.x, caret.y);

    for (auto _ : state)
    {
        doc.setSelections ({ mcl::Selection (caret) }, false);
        editor.keyPressed (juce::KeyPress ('(', {}, '('));

        state.PauseTiming();
        code.deleteSection (at.getPosition(), at.getPosition() + 2);
        state.ResumeTiming();
    }

    state.SetComplexityN (state.range (0));
}

BENCHMARK (BM_CodeEditorBracketInsertInLongScript)->RangeMultiplier (4)->Range (5000, 80000)->Complexity();

} // namespace
