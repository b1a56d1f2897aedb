// The progress reporter of a long job made of nested steps: each level maps its local progress
// into the range its parent gave it, and the result lands in one double the interface reads; an
// update also says whether the job's thread may go on.
#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace vezu
{

/** The worker thread only. The helpers' own description names it NestedProgress; the runtime's
    summary and the wavetable resynthesis' description call it ThreadController. */
class NestedProgress
{
public:
    static constexpr int maxDepth = 16;

    NestedProgress (double* target = nullptr, juce::Thread* worker = nullptr, juce::uint32* lastUpdate = nullptr)
        : progress (target), thread (worker), lastUpdateMs (lastUpdate)
    {
    }

    /** Step index of numSteps equal steps. */
    void pushStep (int index, int numSteps)
    {
        push ({ true, static_cast<double> (index), static_cast<double> (numSteps) });
    }

    /** The interval start ... end of the parent. */
    void pushRange (double start, double end) { push ({ false, start, end }); }

    static void popRange (NestedProgress* p)
    {
        if (p != nullptr && p->depth > 0)
            --p->depth;
    }

    /** Folds x through the ranges from the innermost out and stores it (within 0 ... 1). True to go on: false
        once the worker was asked to stop, and also when there is no worker. */
    bool setProgress (double x)
    {
        if (progress == nullptr)
            return true;

        for (int i = depth; --i >= 0;)
        {
            const auto& r = ranges[(size_t) i];
            x = r.steps ? (r.b > 0.0 ? (r.a + x) / r.b : 0.0) : r.a + (r.b - r.a) * x;
            x = juce::jlimit (0.0, 1.0, x);
        }

        *progress = juce::jlimit (0.0, 1.0, x);

        if (thread == nullptr)
            return false;

        if (lastUpdateMs != nullptr)
            *lastUpdateMs = juce::Time::getMillisecondCounter();

        return !thread->threadShouldExit();
    }

    int getDepth() const noexcept { return depth; }

    /** A step of a reporter that may be null: pushed for the scope's lifetime. */
    struct ScopedStep
    {
        ScopedStep (NestedProgress* c, int index, int numSteps) : controller (c)
        {
            if (controller != nullptr)
                controller->pushStep (index, numSteps);
        }

        ~ScopedStep() { popRange (controller); }

        NestedProgress* const controller;
        JUCE_DECLARE_NON_COPYABLE (ScopedStep)
    };

private:
    struct Range
    {
        bool steps;
        double a, b;
    };

    void push (Range r)
    {
        // Deeper levels than any job uses are folded into the last one rather than overflowing.
        ranges[(size_t) juce::jmin (depth, maxDepth - 1)] = r;
        depth = juce::jmin (depth + 1, maxDepth);
        setProgress (0.0);
    }

    double* progress;
    juce::Thread* thread;
    juce::uint32* lastUpdateMs;
    std::array<Range, maxDepth> ranges{};
    int depth = 0;
};

} // namespace vezu
