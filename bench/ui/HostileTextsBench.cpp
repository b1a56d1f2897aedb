// Texts from outside that once took the square of their length (or their count) on the message
// thread: a style sheet's long calc(), its many properties and an unterminated string, a code
// editor search in one minified line, and a markdown document of many list items and tables.
// Each runs over a range of sizes; the fitted complexity should read as linear (N or N lgN).

#include <benchmark/benchmark.h>

#include "ui/codeeditor/SearchBoxComponent.h"
#include "ui/codeeditor/TextDocument.h"
#include "ui/css/Parser.h"
#include "ui/markdown/MarkdownParser.h"

#include <functional>

namespace
{
using namespace vezu;

juce::String repeatedText (const std::function<void (juce::MemoryOutputStream&, int)>& piece, int times)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < times; ++i)
        piece (out, i);

    return out.toUTF8();
}

void parseStyleSheet (benchmark::State& state, const juce::String& css)
{
    for (auto _ : state)
    {
        simple_css::Parser p (css);
        auto r = p.parse();
        auto sheets = p.getCSSValues();
        benchmark::DoNotOptimize (r);
        benchmark::DoNotOptimize (sheets);
    }

    state.SetComplexityN (state.range (0));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) css.getNumBytesAsUTF8());
}

void BM_StyleSheetCalcTerms (benchmark::State& state)
{
    parseStyleSheet (
        state, "a { width: calc(" +
                   repeatedText ([] (juce::MemoryOutputStream& o, int) { o << "1px + "; }, (int) state.range (0)) +
                   "1px); }");
}

void BM_StyleSheetPropertiesOfOneRule (benchmark::State& state)
{
    parseStyleSheet (state, "a {" +
                                repeatedText ([] (juce::MemoryOutputStream& o, int i) { o << " p" << i << ": 1px;"; },
                                              (int) state.range (0)) +
                                "}");
}

void BM_StyleSheetUnterminatedString (benchmark::State& state)
{
    parseStyleSheet (state, "a { content: \"" + juce::String::repeatedString ("x", (int) state.range (0)));
}

void BM_CodeEditorSearchInOneLongLine (benchmark::State& state)
{
    juce::CodeDocument code;
    code.replaceAllContent (juce::String::repeatedString ("var a=b;", (int) state.range (0) / 8));
    mcl::TextDocument doc (code);
    mcl::SearchBoxComponent box (doc, 1.0f);

    for (auto _ : state)
    {
        box.search ("a=b");
        benchmark::DoNotOptimize (doc.getSearchResults().size());
    }

    state.SetComplexityN (state.range (0));
}

void BM_MarkdownListItemsHoldingTables (benchmark::State& state)
{
    const auto text = repeatedText ([] (juce::MemoryOutputStream& o, int) { o << "- a\n| h |\n|-|\n| c |\n"; },
                                    (int) state.range (0));

    for (auto _ : state)
    {
        MarkdownParser p ("");
        p.setNewText (text);
        benchmark::DoNotOptimize (p.getNumElements());
    }

    state.SetComplexityN (state.range (0));
}

BENCHMARK (BM_StyleSheetCalcTerms)->RangeMultiplier (4)->Range (1 << 10, 1 << 18)->Complexity();
BENCHMARK (BM_StyleSheetPropertiesOfOneRule)->RangeMultiplier (4)->Range (1 << 8, 1 << 16)->Complexity();
BENCHMARK (BM_StyleSheetUnterminatedString)->RangeMultiplier (4)->Range (1 << 12, 1 << 20)->Complexity();
BENCHMARK (BM_CodeEditorSearchInOneLongLine)->RangeMultiplier (4)->Range (1 << 10, 1 << 18)->Complexity();
BENCHMARK (BM_MarkdownListItemsHoldingTables)->RangeMultiplier (4)->Range (1 << 8, 1 << 16)->Complexity();

} // namespace
