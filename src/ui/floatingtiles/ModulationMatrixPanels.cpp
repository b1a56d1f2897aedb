/*
 * Builds the modulation matrix views for the connected module. The base class picks a target id
 * from the module's type and hands it to createMatrixComponent(), which each derived panel
 * implements: one returns a table or slider matrix, the other a controller. The matrix panel also
 * loads and saves its view type and slider style, which partly live in the built content, so the
 * order of steps when loading matters.
 */
#include "ui/floatingtiles/ModulationMatrixPanels.h"

#include "control/ModuleHost.h"
#include "control/ModuleHostOf.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/GlobalModulatorContainer.h"
#include "processors/synth/ModulationMatrixHelpers.h"
#include "modules/modulators/MatrixModulator.h"
#include "ui/floatingtiles/FloatingTile.h"
#include "ui/matrix/MatrixController.h"
#include "ui/matrix/SliderMatrix.h"

namespace vezu
{

namespace
{
/** The controller inside the style-sheet root of the matrix controls. */
struct FloatingTileParent final : public juce::Component, public MatrixContent::Parent
{
    explicit FloatingTileParent (MainController* mc)
        : controller (std::make_unique<MatrixContent::Controller> (mc, this))
    {
        addAndMakeVisible (*controller);
        controller->setCSS (css);
    }

    // The controller was given a pointer to this parent, so it is destroyed while the parent is
    // still complete.
    ~FloatingTileParent() override { controller.reset(); }

    void resized() override { controller->setBounds (0, 0, getWidth(), getHeight()); }

    std::unique_ptr<MatrixContent::Controller> controller;
};

// Runs parallel to sliderStyles below: "Vertical" at index 2 stands for LinearBarVertical. Add or
// move entries in both.
const juce::StringArray& getSliderStyleNames()
{
    static const juce::StringArray names{ "Knob", "Horizontal", "Vertical" };
    return names;
}

constexpr int sliderStyles[] = { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::LinearBar,
                                 juce::Slider::LinearBarVertical };
} // namespace

// Base ------------------------------------------------------------------------------------------

ModulationMatrixBasePanel::ModulationMatrixBasePanel (FloatingTile* parent) : PanelWithProcessorConnection (parent) {}

void ModulationMatrixBasePanel::listSelectableModules (juce::StringArray& ids)
{
    fillModuleListWithType<GlobalModulatorContainer> (ids);
    fillModuleListWithType<MatrixModulator> (ids);
}

juce::Component* ModulationMatrixBasePanel::buildContent (int)
{
    auto* p = getConnectedProcessor();

    if (p == nullptr)
        return nullptr;

    // A container is not tied to one target, so it passes an empty id. A module of neither type
    // gets no content.
    if (dynamic_cast<GlobalModulatorContainer*> (p) != nullptr)
        return createMatrixComponent ({});

    // A matrix modulator's connections name its target id (its custom id when it has one).
    if (auto* mm = dynamic_cast<MatrixModulator*> (p))
        return createMatrixComponent (mm->getTargetId());

    // Other modules hold no matrix targets.
    return nullptr;
}

// Matrix panel ----------------------------------------------------------------------------------

ModulationMatrixPanel::ModulationMatrixPanel (FloatingTile* parent) : ModulationMatrixBasePanel (parent) {}

juce::Identifier ModulationMatrixPanel::getDefaultablePropertyId (int index) const
{
    switch (index)
    {
    case SliderType:
        return "SliderType";
    case MatrixType:
        return "MatrixType";
    case TargetFilter:
        return "TargetFilter";
    default:
        return ModulationMatrixBasePanel::getDefaultablePropertyId (index);
    }
}

juce::var ModulationMatrixPanel::getDefaultProperty (int index) const
{
    switch (index)
    {
    case SliderType:
        return "Knob";
    case MatrixType:
        return "TableMatrix";
    case TargetFilter:
        return "";
    default:
        return ModulationMatrixBasePanel::getDefaultProperty (index);
    }
}

juce::var ModulationMatrixPanel::toDynamicObject() const
{
    auto obj = ModulationMatrixBasePanel::toDynamicObject();

    if (auto* o = obj.getDynamicObject())
    {
        if (auto* m = getContent<MatrixBase>())
        {
            o->setProperty ("MatrixStyle", m->getMatrixType().toString());

            // Translates the style back to its name by position. A style outside the table writes
            // no SliderStyle.
            for (int i = 0; i < getSliderStyleNames().size(); ++i)
                if (m->getSliderStyle() == sliderStyles[i])
                    o->setProperty ("SliderStyle", getSliderStyleNames()[i]);
        }
        else
        {
            o->setProperty ("SliderStyle", "Knob");
        }
    }

    return obj;
}

void ModulationMatrixPanel::fromDynamicObject (const juce::var& object)
{
    const auto style = object.getProperty ("MatrixStyle", {}).toString();
    // createMatrixComponent() reads matrixType and targetFilter, so both are set before the base
    // class call, which can build the content. A missing or empty MatrixStyle means the table.
    matrixType = style.isNotEmpty() ? juce::Identifier (style) : juce::Identifier ("TableMatrix");
    targetFilter = object.getProperty ("TargetFilter", {}).toString();

    ModulationMatrixBasePanel::fromDynamicObject (object);

    // Applied last because the style is set on the matrix itself, which has to exist. A missing or
    // unknown name gives -1 and leaves the matrix with the style it has.
    const auto index = getSliderStyleNames().indexOf (object.getProperty ("SliderStyle", {}).toString());

    if (auto* m = getContent<MatrixBase>(); m != nullptr && index >= 0)
        m->setSliderStyle (sliderStyles[index]);
}

juce::Component* ModulationMatrixPanel::createMatrixComponent (const juce::String& targetId)
{
    auto* mc = getMainController();
    // A filter from the description wins over the id of the connected module: with filter "A" and
    // target "B" the matrix gets "A".
    const auto filter = targetFilter.isNotEmpty() ? targetFilter : targetId;

    // Any type other than "SliderMatrix" ends up as the table. The caller owns the component
    // returned.
    if (matrixType == juce::Identifier ("SliderMatrix"))
        return new SliderMatrix (mc, filter);

    return new MatrixContent (mc, filter);
}

// Control panel ---------------------------------------------------------------------------------

ModulationMatrixControlPanel::ModulationMatrixControlPanel (FloatingTile* parent) : ModulationMatrixBasePanel (parent)
{
}

juce::Component* ModulationMatrixControlPanel::createMatrixComponent (const juce::String& targetId)
{
    auto* mc = getMainController();

    // In a script interface the controller takes its style sheets from the interface; elsewhere
    // it gets a style-sheet root of its own.
    std::unique_ptr<juce::Component> content;
    // A plain pointer to the controller inside content, whichever branch creates it. Moving the
    // unique_ptr does not move the object, so the pointer stays valid for setData() below.
    MatrixContent::Controller* controller = nullptr;

    // A null parent marks the controller that stands alone in a script interface; in the other
    // branch FloatingTileParent is its parent and sizes it.
    if (auto* tile = getParentShell(); tile != nullptr && tile->isCreatedByScript())
    {
        auto bare = std::make_unique<MatrixContent::Controller> (mc, nullptr);
        controller = bare.get();
        content = std::move (bare);
    }
    else
    {
        auto parent = std::make_unique<FloatingTileParent> (mc);
        controller = parent->controller.get();
        content = std::move (parent);
    }

    // Without valid matrix data from a global container the controller is still returned, just
    // with no data set.
    if (const auto data = ModulationMatrixHelpers::getMatrixDataFromGlobalContainer (hostOf (mc)); data.isValid())
        controller->setData (data, targetId, hostOf (mc)->getControlUndoManager());

    // Ownership passes to the caller.
    return content.release();
}

} // namespace vezu
