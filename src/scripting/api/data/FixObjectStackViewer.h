// The debugger's view of a fixed-layout stack ("FixObjectStack Viewer"): one column per member,
// one row per element; the used rows show their values and a changed value lights its cell,
// which fades on every tick of the UI updater. Message thread only.
#pragma once

#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/api/data/FixObject.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vezu::fixobj
{

class Stack::Viewer final : public juce::Component, public PooledUIUpdater::SimpleTimer
{
public:
    explicit Viewer (Stack* stack);
    ~Viewer() override;

    void paint (juce::Graphics& g) override;

    /** Reads the stack's used elements into the rows and repaints. */
    void timerCallback() override;

    struct Row
    {
        int index = 0;
        bool active = false;
        juce::Array<int> types;
        juce::Array<juce::var> values;
        juce::Array<float> flash;
    };

    const Row* getRow (int index) const { return rows[index]; }

    static constexpr int columnWidth = 100, indexWidth = 32, rowHeight = 24, maxVisibleRows = 16;

private:
    Stack* getStack();

    juce::WeakReference<Array> stack;
    juce::WeakReference<JavascriptProcessor> processor;
    const juce::String expression;
    juce::Array<juce::Identifier> columns;
    juce::OwnedArray<Row> rows;
};

} // namespace vezu::fixobj
