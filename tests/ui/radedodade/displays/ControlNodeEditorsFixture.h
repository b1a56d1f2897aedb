// The control node editors installed for one test: the creators are process-wide, and other tests
// in the same program lay out boxes of these node types without them.
#pragma once

#include "radedodade/nodes/control/MultiLogic.h"
#include "radedodade/nodes/control/MultiParameter.h"
#include "ui/radedodade/displays/ControlNodeEditors.h"
#include "ui/radedodade/displays/ModeNodeEditors.h"

namespace vezu::test
{

struct ScopedControlNodeEditors
{
    ScopedControlNodeEditors() { radedodade::control::registerControlNodeEditors(); }

    ~ScopedControlNodeEditors()
    {
        using namespace radedodade;
        using namespace radedodade::control;
        control::pimpl::editor_factory<input_toggle_base, mothernode>::function = nullptr;
        control::pimpl::editor_factory<pimpl::transport_display_kind, mothernode>::function = nullptr;
        control::pimpl::editor_factory<tempo_sync_base, mothernode>::function = nullptr;
        control::pimpl::editor_factory<resetter, mothernode>::function = nullptr;
        control::pimpl::editor_factory<xy<>, mothernode>::function = nullptr;
        control::pimpl::modulation_display_factory::function = nullptr;
        control::pimpl::editor_factory<smoothed_parameter_base, mothernode>::function = nullptr;
        control::pimpl::editor_factory<xfader_node, mothernode>::function = nullptr;
        control::pimpl::editor_factory<midi<midi_logic::dynamic>, mothernode>::function = nullptr;
        control::pimpl::editor_factory<clone_cable>::function = nullptr;
        control::pimpl::combined_parameter_base<multilogic::bang>::editorFactory = nullptr;
        control::pimpl::combined_parameter_base<multilogic::change>::editorFactory = nullptr;
        control::pimpl::combined_parameter_base<multilogic::delay_cable>::editorFactory = nullptr;
    }
};

} // namespace vezu::test
