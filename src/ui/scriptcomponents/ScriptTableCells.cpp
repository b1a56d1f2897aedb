/*
 * Supplies the widgets of a script table's button, slider and combo box cells and paints the
 * table's header. The table calls the factory whenever a cell needs its widget: the first call
 * builds one and connects it to the model, later calls hand the same widget back with a new row
 * and value. The row is kept in the widget's properties and looked up when the user acts, so a
 * reused widget writes to the row it currently shows. The header painting keeps nothing and reads
 * its colours, font and sort state from the header on each call.
 */
#include "ui/scriptcomponents/ScriptTableCells.h"

#include "ui/scriptcomponents/ComponentUpdateHelpers.h"
#include "ui/widgets/HiToggleButton.h"

namespace vezu
{

namespace
{
using Model = ScriptTableListModel;
namespace Helpers = ComponentUpdateHelpers;

// A component that was never given a row answers -1.
int rowOf (const juce::Component& c)
{
    return (int) c.getProperties().getWithDefault ("RowIndex", -1);
}

// Needed on every refresh as well as at creation, because the widget callbacks read the row back
// from here.
void setRow (juce::Component& c, int row)
{
    c.getProperties().set ("RowIndex", row);
}

class Cells final : public Model::CellFactory
{
public:
    juce::LookAndFeel& getLookAndFeel() override { return look; }

    juce::Component* refreshComponentForCell (Model& model, int row, int columnId, bool,
                                              juce::Component* existing) override
    {
        // Column ids start at 1, since JUCE reserves 0 for no column, while the model's indexes
        // start at 0: id 3 reads index 2. The widget callbacks hand the id, not the index, back to
        // the model.
        const auto columnIndex = columnId - 1;
        const auto type = model.getCellType (columnIndex);
        const auto column = model.getColumn (columnIndex);
        const auto value = model.getCellValue (row, columnIndex);
        const auto rangeSet = model.getSliderRangeIdSet();
        // Without a set of range ids the cell's value itself describes the slider range; with one,
        // the whole row object does.
        const auto rangeSource = rangeSet == 0 ? value : model.getRowObject (row);

        // JUCE passes in the widget it already holds for the cell. Returning the same pointer
        // keeps it; returning a different one would make this method responsible for deleting the
        // old one.
        if (existing != nullptr)
        {
            if (type == Model::CellType::Button)
            {
                if (auto* b = dynamic_cast<MomentaryToggleButton*> (existing))
                {
                    setRow (*b, row);
                    // Set silently, because a notification would run onClick and write the value
                    // back as if the user had clicked.
                    b->setToggleState ((bool) value, juce::dontSendNotification);
                }
            }
            else if (type == Model::CellType::Slider)
            {
                if (auto* s = dynamic_cast<Helpers::ShiftSlider*> (existing))
                {
                    setRow (*s, row);
                    // The properties go in before the value, as a JUCE slider clips a value to the
                    // range it has at that moment.
                    Helpers::updateSliderProperties (*s, rangeSource, rangeSet, model.isCallbackOnSliderDrag());
                    Helpers::updateSliderValue (*s, value);
                }
            }
            else if (type == Model::CellType::ComboBox)
            {
                if (auto* cb = dynamic_cast<juce::ComboBox*> (existing))
                {
                    setRow (*cb, row);
                    Helpers::updateComboBoxItems (*cb, value);
                    Helpers::updateComboBoxValue (*cb, Helpers::getValueMode (model.getColumnMetadata(), columnIndex),
                                                  value);
                }
            }

            return existing;
        }

        // The widgets belong to the table, which the model outlives.
        const auto idText = column.getProperty ("ID", "").toString();

        if (type == Model::CellType::Button)
        {
            auto* b = new MomentaryToggleButton (column.getProperty ("Text", "Button").toString());
            const bool toggle = (bool) column.getProperty ("Toggle", false);
            b->setClickingTogglesState (true);
            b->setIsMomentary (!toggle);
            setRow (*b, row);
            GlobalVezuLookAndFeel::setDefaultColours (*b);

            if (toggle)
                b->setToggleState ((bool) value, juce::dontSendNotification);

            // The button owns this callback, so the captured pointer is valid whenever it runs.
            // The row is not captured: a button moved from row 2 to row 9 writes to row 9.
            b->onClick = [&model, b, columnId]
            { model.setCellValueFromWidget (rowOf (*b), columnId, b->getToggleState(), Model::EventType::Button); };
            return b;
        }

        if (type == Model::CellType::Slider)
        {
            auto* s = new Helpers::ShiftSlider (idText + juce::String (row));
            setRow (*s, row);
            s->setScrollWheelEnabled (false);
            GlobalVezuLookAndFeel::setDefaultColours (*s);
            s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

            // A range found in the cell or row wins, and the column's own description is the
            // fallback.
            const auto source = Helpers::hasRange (rangeSource, rangeSet) ? rangeSource : column;
            Helpers::updateSliderProperties (*s, source, rangeSet, model.isCallbackOnSliderDrag());
            Helpers::updateSliderValue (*s, value);

            // Attached after the first value is set, so that filling in a new slider never reaches
            // the model as an edit.
            s->onValueChange = [&model, s, columnId]
            { model.setCellValueFromWidget (rowOf (*s), columnId, s->getValue(), Model::EventType::Slider); };
            return s;
        }

        if (type == Model::CellType::ComboBox)
        {
            auto* cb = new juce::ComboBox (idText + juce::String (row));
            setRow (*cb, row);
            cb->setTextWhenNothingSelected (column.getProperty ("Text", "No selection").toString());
            GlobalVezuLookAndFeel::setDefaultColours (*cb);

            const auto mode = Helpers::getValueMode (model.getColumnMetadata(), columnIndex);

            // The value's own items come first and the column's are used when it has none. Both
            // steps precede the selection, which needs the items to be there.
            if (!Helpers::updateComboBoxItems (*cb, value))
                Helpers::updateComboBoxItems (*cb, column);

            Helpers::updateComboBoxValue (*cb, mode, value);

            cb->onChange = [&model, cb, columnId, mode]
            {
                // With items numbered from 1, choosing the second gives 2 in ID mode, 1 in Index
                // mode and its text in Text mode.
                juce::var v;

                if (mode == Helpers::ID)
                    v = cb->getSelectedId();
                else if (mode == Helpers::Index)
                    v = cb->getSelectedItemIndex();
                else if (mode == Helpers::Text)
                    v = cb->getText();

                model.setCellValueFromWidget (rowOf (*cb), columnId, v, Model::EventType::ComboBox);
            };
            return cb;
        }

        // Cells of other types get no widget and are left to the model's painting.
        return nullptr;
    }

private:
    // Handed out by reference, so the factory has to outlive whatever still draws with it.
    Model::DefaultLookAndFeel look;
};
} // namespace

std::unique_ptr<ScriptTableListModel::CellFactory> createScriptTableCells()
{
    return std::make_unique<Cells>();
}

void ScriptTableListModel::DefaultLookAndFeel::drawTableHeaderBackground (juce::Graphics& g,
                                                                          juce::TableHeaderComponent& header)
{
    g.setColour (Model::getHeaderLookAndFeelData (header).itemColour2);
    g.fillRect (g.getClipBounds());
}

void ScriptTableListModel::DefaultLookAndFeel::drawTableHeaderColumn (juce::Graphics& g,
                                                                      juce::TableHeaderComponent& header,
                                                                      const juce::String& columnName, int columnId,
                                                                      int width, int height, bool, bool, int)
{
    const auto d = Model::getHeaderLookAndFeelData (header);
    // The pixel left free on the right lets the header background show as a line between columns.
    const int w = width - 1, h = height;

    g.setFont (d.font);
    g.setColour (d.itemColour);
    g.fillRect (0, 0, w, h);

    g.setColour (d.textColour);
    g.drawText (columnName, juce::Rectangle<int> (3, 3, juce::jmax (0, w - 6), juce::jmax (0, h - 6)), d.justification,
                true);

    // Id 0 means that no column is sorted.
    if (columnId != 0 && columnId == d.sortColumnId)
    {
        // The arrow sits in a square at the right edge with a margin of 8 pixels. For w 99 and h
        // 28, m is 28, s is 12, the arrow spans x 79 to 91 and y 8 to 20. It points down when
        // sorting forwards.
        const float m = (float) juce::jmin (w, h);
        const float s = juce::jmax (0.0f, m - 16.0f);
        const float x0 = (float) w - m + 8.0f;
        const float bottom = juce::jmax (0.0f, (float) h - 16.0f) + 8.0f;
        const float top = 8.0f;

        juce::Path p;

        if (d.sortForwards)
            p.addTriangle (x0, top, x0 + s / 2.0f, bottom, x0 + s, top);
        else
            p.addTriangle (x0, bottom, x0 + s / 2.0f, top, x0 + s, bottom);

        g.fillPath (p);
    }
}

} // namespace vezu
