/*
 * Draws a live table of a stack's records from a snapshot of its own. The constructor makes one
 * row per record, filled with the members' defaults; on a tick, timerCallback finds the stack,
 * copies its used records into the rows under the debug lock and asks for a repaint. paint reads
 * that snapshot and not the stack. The stack is held weakly, and getStack searches for it again by
 * its expression once it is gone.
 */
#include "scripting/api/data/FixObjectStackViewer.h"

#include "radedodade/core/ValueToCodeString.h"
#include "scripting/api/core/DebugObjectFinder.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::fixobj
{

namespace
{
// The text of one cell. A float text ending in ".f" gets a zero: "1.f" loses its last character
// and gains "0f", giving "1.0f". The other types print as an integer, so true shows as 1, and the
// void that readValue returns for an array member shows as 0.
juce::String valueText (const juce::var& v, int type)
{
    if (type == LayoutBase::Float)
    {
        auto s = radedodade::valueToCodeString (v, diza::Types::ID::Float);
        return s.endsWith (".f") ? s.dropLastCharacters (1) + "0f" : s;
    }

    return juce::String (v.isVoid() ? 0 : (int) v);
}

juce::Font monoFont()
{
    return juce::Font ("Consolas", "Regular", 14.0f);
}
} // namespace

juce::Component* Stack::createDebugPopupComponent (juce::Component*)
{
    return new Viewer (this);
}

Stack::Viewer::Viewer (Stack* s)
    : SimpleTimer (findDebugViewUpdater (s)), stack (s), processor (s != nullptr ? s->getScriptProcessor() : nullptr),
      expression (s != nullptr ? s->getCurrentExpression() : juce::String())
{
    setName ("FixObjectStack Viewer");

    const auto numElements = s != nullptr ? s->getNumElements() : 0;

    if (s != nullptr)
        for (auto* item : s->getLayout())
            columns.add (item->id);

    setSize (columnWidth * columns.size() + indexWidth, rowHeight * juce::jmin (numElements, maxVisibleRows));

    for (int i = 0; i < numElements; ++i)
    {
        auto* row = rows.add (new Row());
        row->index = i;

        for (auto* item : s->getLayout())
        {
            row->types.add (item->type);
            row->values.add (item->defaultValue);
            row->flash.add (0.0f);
        }
    }
}

Stack::Viewer::~Viewer()
{
    detachFromUpdater();
}

// The weak reference is to the base class Array, hence the casts. When it has expired, the
// expression saved at construction is looked up again and the result kept; if nothing is found
// this returns null and the next tick tries again.
Stack* Stack::Viewer::getStack()
{
    if (auto* s = dynamic_cast<Stack*> (stack.get()))
        return s;

    stack = dynamic_cast<Stack*> (findDebugObjectByExpression (
        processor.get(), expression, [] (DebugableObjectBase* d) { return dynamic_cast<Stack*> (d) != nullptr; }));
    return dynamic_cast<Stack*> (stack.get());
}

void Stack::Viewer::timerCallback()
{
    auto* s = getStack();

    if (s == nullptr)
        return;

    // A pointer, because the lock is taken only when there is a processor but must then last until
    // the function returns.
    std::unique_ptr<juce::ScopedReadLock> sl;

    if (auto* p = processor.get())
        sl = std::make_unique<juce::ScopedReadLock> (p->getDebugLock());

    const auto& layout = s->getLayout();

    for (auto* row : rows)
    {
        row->active = row->index < s->size();

        // A row out of use keeps its last values, so when it is used again the comparison below
        // runs against those.
        if (!row->active)
            continue;

        auto* e = s->getElement (row->index);

        for (int c = 0; c < layout.size(); ++c)
        {
            const auto v = e != nullptr ? layout[c]->readValue (e->getData()) : juce::var();

            // A stack found again by expression may have more members than the rows were built
            // for; values and flash grow together because both are indexed by c.
            if (c >= row->values.size())
            {
                row->values.add (v);
                row->flash.add (1.0f);
                continue;
            }

            // A change sets the flash to 1.0; without another it loses 0.05 per tick and reaches 0
            // after about 20 ticks.
            if (v != row->values[c])
                row->flash.set (c, 1.0f);
            else
                row->flash.set (c, juce::jmax (0.0f, row->flash[c] - 0.05f));

            row->values.set (c, v);
        }
    }

    repaint();
}

void Stack::Viewer::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    auto header = area.removeFromTop (juce::jmin (area.getHeight(), rowHeight));

    if (!columns.isEmpty())
    {
        header.removeFromLeft (juce::jmin (header.getWidth(), indexWidth));

        for (const auto& c : columns)
        {
            auto cell = header.removeFromLeft (juce::jmin (header.getWidth(), columnWidth));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
            g.fillRect (cell.getX() + 1, 1, juce::jmax (0, cell.getWidth() - 2), juce::jmax (0, cell.getHeight() - 2));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
            g.setFont (juce::Font (14.0f));
            g.drawText (c.toString(), cell, juce::Justification::centred, true);
        }
    }

    for (auto* row : rows)
    {
        if (area.isEmpty())
            break;

        auto r = area.removeFromTop (juce::jmin (area.getHeight(), rowHeight));

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        g.setFont (monoFont());
        g.drawText (juce::String (row->index), r.removeFromLeft (juce::jmin (r.getWidth(), indexWidth)),
                    juce::Justification::centred);

        for (int c = 0; c < columns.size(); ++c)
        {
            auto cell = r.removeFromLeft (juce::jmin (r.getWidth(), columnWidth));
            g.setColour (juce::Colours::white.withAlpha (row->active ? 0.05f : 0.02f));
            g.fillRect (cell.reduced (1));

            if (row->active)
            {
                // A fresh change lays white at alpha 0.4 over the cell; at flash 0.5 it is 0.2.
                g.setColour (juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, row->flash[c] * 0.4f)));
                g.fillRect (cell);
            }

            g.setColour (juce::Colours::white.withAlpha (row->active ? 0.8f : 0.1f));
            g.setFont (monoFont());
            g.drawText (valueText (row->values[c], row->types[c]), cell, juce::Justification::centred, true);
        }
    }
}

} // namespace vezu::fixobj
