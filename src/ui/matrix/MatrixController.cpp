/*
 * Provides the bar that adds and removes connections and offers modulation sources for dragging,
 * plus a style-sheet root with default rules. Pressing a dragger starts a drag whose description
 * carries the source index, and marks the sliders that can take it; releasing clears the marks.
 * Selecting a source goes through the first container's broadcaster, and the controller highlights
 * the dragger when the message comes back. The buttons change the value tree given to setData and
 * stay disabled until it is valid. Styling is picked up from the nearest style-sheet root as soon
 * as one can be found.
 */
#include "ui/matrix/MatrixController.h"
#include "engine/fonts/EmbeddedTypefaces.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "runtime/text/TextReaders.h"
#include "ui/css/ComponentSelectors.h"
#include "ui/css/Parser.h"
#include "ui/css/Renderer.h"
#include "ui/css/StyleSheetLookAndFeel.h"
#include "ui/widgets/DiVivada.h"
#include "ui/widgets/SliderHoverPopup.h"

namespace vezu
{

namespace
{
// The keys must match those read by getSourceIndex. The object is reference-counted and the
// returned var holds it, so nobody has to delete it.
juce::var makeModulationDragDescription (int sourceIndex)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("Type", "ModulationDrag");
    o->setProperty ("SourceIndex", sourceIndex);
    return juce::var (o);
}

juce::DragAndDropContainer* findModulationDragContainer (juce::Component* source)
{
    return source != nullptr ? juce::DragAndDropContainer::findParentDragContainerFor (source) : nullptr;
}

/** Four arrows pointing away from the centre. */
juce::String createDragPathData()
{
    juce::Path p;
    const float c = 50.0f, shaft = 6.0f, head = 16.0f, len = 50.0f;

    // Builds the upward arrow and turns it by a quarter circle each time. Before rotation the
    // shaft spans x 47 to 53 and y 16 to 50, and the head runs from x 34 to 66 at y 16 to its tip
    // at (50, 0). The four arrows together fill a square from 0 to 100.
    for (int i = 0; i < 4; ++i)
    {
        juce::Path arrow;
        arrow.addRectangle (c - shaft * 0.5f, c - len + head, shaft, len - head);
        arrow.addTriangle (c - head, c - len + head, c + head, c - len + head, c, c - len);
        arrow.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi * (float) i, c, c));
        p.addPath (arrow);
    }

    juce::MemoryOutputStream out;
    p.writePathToStream (out);
    // This is JUCE's own text form of a memory block, which begins with the byte count. It is not
    // standard Base64 and has to be read back with the matching JUCE method.
    return out.getMemoryBlock().toBase64Encoding();
}

// Callers have to check the result: it is null without a main controller.
GlobalModulatorContainer* firstContainerOf (MainController* mc)
{
    return mc != nullptr ? ModulationMatrixHelpers::getFirstContainer (hostOf (mc)->getMainSynthChain()) : nullptr;
}
} // namespace

// Dragger ---------------------------------------------------------------------------------------

juce::String MatrixContent::Controller::ModulationDragger::getStyleSheetId (const juce::String& modulatorId)
{
    // Turns a name into a selector usable in a style sheet: "LFO 1" becomes "#lfo_1". Spaces and
    // upper case are the only things converted, so other characters stay in the selector.
    return "#" + modulatorId.toLowerCase().replace (" ", "_");
}

MatrixContent::Controller::ModulationDragger::ModulationDragger (const juce::String& modulatorId)
    : juce::Component (modulatorId), dragPathData (createDragPathData())
{
    // Repaints on mouse enter, leave, press and release, without which the ":hover" and ":active"
    // rules would not show in time.
    setRepaintsOnMouseActivity (true);
    setTooltip ("Drag on a knob / slider to modulate it with " + modulatorId);

    simple_css::setCustomTypeSelector (this, "div");
    simple_css::setSelectorsOfComponent (this, { ".dragger", getStyleSheetId (modulatorId) });
    // Passes the arrows to the sheet as a variable. The default sheet's ".dragger::before" rule
    // draws them through var(--dragPath), so both names must agree.
    simple_css::setDefaultInlineStyle (this, "width: auto; height: 24px;--dragPath:" + dragPathData + ";");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void MatrixContent::Controller::ModulationDragger::setActive (bool shouldBeActive)
{
    // Drawn as ":checked" while active (the style's state is computed when painting).
    active = shouldBeActive;
    repaint();
}

void MatrixContent::Controller::ModulationDragger::mouseDown (const juce::MouseEvent&)
{
    auto* controller = findParentComponentOfClass<Controller>();
    // The position among the draggers is the source index, because the controller creates them in
    // the order of the global modulator ids. Outside a controller the index is -1.
    const auto index = controller != nullptr ? controller->indexOfDragger (this) : -1;

    startDrag (this, index);

    auto* mc = controller != nullptr ? controller->getMainController() : nullptr;

    // The dragger does not highlight itself. The message goes to the listeners of the container,
    // so other controllers on the same container can mark the same source.
    if (auto* c = firstContainerOf (mc); c != nullptr && c->getMatrixModulationProperties().selectableSources)
        c->getSelectedSourceBroadcaster().sendMessage (juce::sendNotificationAsync, index);
}

void MatrixContent::Controller::ModulationDragger::mouseUp (const juce::MouseEvent&)
{
    // JUCE sends the release to the component that received the press, wherever the mouse is by
    // then, so the marks set by startDrag are cleared after a drop elsewhere too.
    stopDrag (this);
}

// Lets a drop target tell modulation drags from others. A description without the expected type,
// or one that is no object at all, gives -1, the same value as a drag without a source.
int MatrixContent::Controller::ModulationDragger::getSourceIndex (const juce::var& description)
{
    return description["Type"].toString() == "ModulationDrag" ? (int) description["SourceIndex"] : -1;
}

void MatrixContent::Controller::ModulationDragger::setSliderDragState (juce::Component& root, int state)
{
    callForEachSliderRecursive (&root,
                                [state] (DiVivada& s)
                                {
                                    // Only a slider with a modulation target takes a connection.
                                    if (s.getModUpdater() != nullptr && s.getModUpdater()->getQuery() != nullptr)
                                    {
                                        // Stored as a component property, 1 during a drag and 0
                                        // afterwards, so whatever draws the slider can read it
                                        // without knowing this class.
                                        s.getProperties().set ("modulationDragState", state);
                                        s.repaint();
                                    }

                                    return false;
                                });
}

void MatrixContent::Controller::ModulationDragger::startDrag (juce::Component* source, int sourceIndex)
{
    auto* container = findModulationDragContainer (source);

    if (container == nullptr)
        return;

    const auto description = makeModulationDragDescription (sourceIndex);

    // The container is not a component by type, hence the cast. Index -1 still starts the drag but
    // marks no slider, since there is no source to connect.
    if (auto* c = dynamic_cast<juce::Component*> (container); c != nullptr && getSourceIndex (description) != -1)
        setSliderDragState (*c, 1);

    // A transparent pixel: without an image the toolkit would drag a snapshot of the source.
    container->startDragging (description, source, juce::ScaledImage (juce::Image (juce::Image::ARGB, 1, 1, true), 1.0),
                              false);
}

void MatrixContent::Controller::ModulationDragger::stopDrag (juce::Component* source)
{
    // Casting a null pointer gives null again, so a source without a drag container needs no check
    // of its own.
    if (auto* c = dynamic_cast<juce::Component*> (findModulationDragContainer (source)))
        setSliderDragState (*c, 0);
}

void MatrixContent::Controller::ModulationDragger::paint (juce::Graphics& g)
{
    // The selected source is ":checked", so ".dragger:checked" rules mark it.
    if (const MatrixHelpers::Style style (*this); style)
    {
        simple_css::Renderer r (this, style.root->stateTracker);
        auto state = simple_css::Renderer::getPseudoClassState (this);

        // Added to the mouse state instead of replacing it, so a selected dragger still reacts to
        // ":hover" and ":active" rules.
        if (active)
            state |= (int) simple_css::Checked;

        r.stateIsForced = true;
        r.pseudoClassState = state;
        // The tracker gets the same state as the renderer. If Checked were left out here, it would
        // not notice a change of selection.
        style.root->stateTracker.checkChanges ({ this }, style.sheet, state);
        r.drawBackground (g, getLocalBounds().toFloat(), style.sheet);
        r.renderText (g, juce::Rectangle<int> (2, 0, juce::jmax (0, getWidth() - 4), getHeight()).toFloat(), getName(),
                      style.sheet);
    }

    // Without a style nothing is drawn.
}

// Controller ------------------------------------------------------------------------------------

MatrixContent::Controller::Controller (MainController* mc, juce::Component* styleSource)
    : simple_css::FlexboxComponent ("div"), ControlledObject (mc)
{
    // The buttons are added before the draggers and therefore come first in the flex layout.
    for (auto* b : { &addButton, &removeButton, &clearButton })
    {
        addFlexItem (*b);
        b->addListener (this);
    }

    // May find no style-sheet root at this point; resized tries again.
    updateLookAndFeel (styleSource);

    // There is no matrix data yet. setData enables the buttons once it has a valid tree.
    for (auto* b : { &addButton, &removeButton, &clearButton })
        b->setEnabled (false);

    addButton.setTooltip ("Add a new modulation connection");
    removeButton.setTooltip ("Remove the last modulation connection");
    clearButton.setTooltip ("Clear all modulation connections");

    simple_css::setSelectorsOfComponent (&addButton, { "#add", ".control-button" });
    simple_css::setSelectorsOfComponent (&removeButton, { "#remove", ".control-button" });
    simple_css::setSelectorsOfComponent (&clearButton, { "#clear", ".control-button" });
    simple_css::setSelectorsOfComponent (this, { "#controller" });

    for (auto* b : { &addButton, &removeButton, &clearButton })
        simple_css::setDefaultInlineStyle (b, "width: 128px;height:24px;");

    simple_css::setDefaultInlineStyle (this, "width:100%;gap:10px;height:100%;margin:5px;display:flex;flex-wrap: "
                                             "wrap;align-items:center;background:rgba(0,0,0,0.1);border-radius:3px;");

    if (auto* c = firstContainerOf (mc))
    {
        // Remembered for the destructor, which must unregister from this very container and not
        // from whichever one is first by then.
        container = c;

        juce::StringArray ids;
        hostOf (mc)->getGlobalModulatorIds (ids);

        for (const auto& id : ids)
            addFlexItem (*draggers.add (new ModulationDragger (id)));

        c->getSelectedSourceBroadcaster().addListener (
            this, [] (Controller& self, int index) { self.setActiveDragger (index); }, false);
    }
}

MatrixContent::Controller::~Controller()
{
    // Without a container at construction nothing was registered, and the cast then gives null and
    // skips this step.
    if (auto* c = dynamic_cast<GlobalModulatorContainer*> (container.get()))
        c->getSelectedSourceBroadcaster().removeListener (this);

    // The buttons point to a look-and-feel owned by this object, so they have to let go of it
    // before it is destroyed.
    for (auto* b : { &addButton, &removeButton, &clearButton })
        b->setLookAndFeel (nullptr);

    // Invalidates weak references while the object is still intact.
    masterReference.clear();
}

void MatrixContent::Controller::setData (const juce::ValueTree& matrixData, const juce::String& target,
                                         juce::UndoManager* um)
{
    data = matrixData;
    targetId = target;
    undoManager = um;

    // Calling this with an invalid tree disables the buttons again. The repaint that follows is
    // needed because paint shows a message in that case.
    for (auto* b : { &addButton, &removeButton, &clearButton })
        b->setEnabled (data.isValid());

    repaint();
}

void MatrixContent::Controller::updateLookAndFeel (juce::Component* c)
{
    // Takes effect once: after a root has been found, later calls return here and another root is
    // not picked up. Until then a call without a result changes nothing and can be repeated.
    if (styleLookAndFeel != nullptr)
        return;

    auto* root = simple_css::CSSRootComponent::findRootComponent (c != nullptr ? c : this);

    if (root == nullptr)
        return;

    styleLookAndFeel = std::make_unique<simple_css::StyleSheetLookAndFeel> (*root);

    for (auto* b : { &addButton, &removeButton, &clearButton })
        b->setLookAndFeel (styleLookAndFeel.get());

    setCSS (root->css);
}

void MatrixContent::Controller::setActiveDragger (int index)
{
    // Visits all draggers so that the previous one is switched off. Index 1 of three marks the
    // second; -1 matches none and clears the selection.
    for (int i = 0; i < draggers.size(); ++i)
        draggers[i]->setActive (i == index);
}

void MatrixContent::Controller::paint (juce::Graphics& g)
{
    const juce::String text = data.isValid() ? "" : "No global modulator container found!";

    if (const MatrixHelpers::Style style (*this); style)
    {
        simple_css::Renderer r (this, style.root->stateTracker);
        const auto state = r.getPseudoClassState();
        style.root->stateTracker.checkChanges ({ this }, style.sheet, state);
        const auto area = getLocalBounds().toFloat();
        r.drawBackground (g, area, style.sheet);

        if (getWidth() > 0 && getHeight() > 0)
            r.renderText (g, area, text, style.sheet);
    }

    // Without a style nothing is drawn.
}

void MatrixContent::Controller::resized()
{
    // By now the component usually has a parent through which a root can be found. This must
    // precede the base call, so the layout already uses the sheet.
    updateLookAndFeel (this);
    simple_css::FlexboxComponent::resized();
}

void MatrixContent::Controller::buttonClicked (juce::Button* b)
{
    // Guards calls that do not depend on the enabled state of the buttons.
    if (!data.isValid())
        return;

    // The new connection starts with source -1, which a table row shows as "No connection". Tables
    // are not told directly: they learn of added and removed connections from their own listeners
    // on the tree.
    if (b == &addButton)
        ModulationMatrixHelpers::getOrCreateConnection (data, getModuleHost(), targetId, -1);
    else if (b == &removeButton)
        ModulationMatrixHelpers::removeLastConnection (data, undoManager, targetId);
    else if (b == &clearButton)
        ModulationMatrixHelpers::removeConnectionsForTarget (data, undoManager, targetId);
}

// Style-sheet root ------------------------------------------------------------------------------

MatrixContent::Parent::Parent()
{
    simple_css::Parser parser (getDefaultStyleSheet());
    // The values exist after parsing, so the order matters. The animator is set last because
    // assigning css replaces the whole object.
    parser.parse();
    css = parser.getCSSValues();
    css.setAnimator (&animator);
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const juce::String& MatrixContent::Parent::getDefaultStyleSheet()
{
    // The "div" rule reaches the controller and the draggers, since both use that type selector.
    // The ".dragger" rule then overrides it where both set a property: padding becomes 0px 10px
    // instead of 10px. "#targetid" hides the element with that id.
    static const juce::String text = "button\n"
                                     "{\n"
                                     "\tbackground: rgba(0, 0, 0, 0.3);\n"
                                     "\twidth: auto;\n"
                                     "\tpadding: 5px 15px;\n"
                                     "\tfont-size: 13px;\n"
                                     "\tfont-weight: bold;\n"
                                     "\tfont-family: Lato;\n"
                                     "\tcolor: rgba(255,255,255,0.7);\n"
                                     "}\n"
                                     "\n"
                                     "div\n"
                                     "{\n"
                                     "\tmargin: 0px;\n"
                                     "\tflex-wrap: wrap;\n"
                                     "\tbackground: rgba(0, 0, 0, 0.2);\n"
                                     "\tpadding: 10px;\n"
                                     "\tborder-radius: 3px;\n"
                                     "}\n"
                                     "\n"
                                     ".dragger\n"
                                     "{\n"
                                     "\tbackground-color: rgba(0, 0, 0, 0.3);\n"
                                     "\tfont-family: 'Lato';\n"
                                     "\tcolor: rgba(255,255,255, 0.7);\n"
                                     "\twidth: auto;\n"
                                     "\tborder-radius: 50%;\n"
                                     "\tpadding: 0px 10px;\n"
                                     "\tcursor: grabbing;\n"
                                     "}\n"
                                     "\n"
                                     ".dragger:hover { color: white; }\n"
                                     ".dragger:active { transform: scale(98%); }\n"
                                     "button:hover { color: white; }\n"
                                     "#targetid { display: none; }\n"
                                     "\n"
                                     ".dragger::before\n"
                                     "{\n"
                                     "\tcontent: '';\n"
                                     "\tbackground-color: white;\n"
                                     "\tbackground-image: var(--dragPath);\n"
                                     "\twidth: 24px;\n"
                                     "\tmargin: 5px;\n"
                                     "}\n"
                                     "\n"
                                     "tr\n"
                                     "{\n"
                                     "\tbackground: rgba(0, 0, 0, 0.1);\n"
                                     "\tpadding: 3px 10px;\n"
                                     "\tmargin: 1px;\n"
                                     "\tborder-radius: 3px;\n"
                                     "}\n";
    return text;
}

} // namespace vezu
