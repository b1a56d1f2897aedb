// The on-screen side of a script's multipage dialog and the dialog state behind it: the interface
// layer knows the component only by its type name, and the scripting layer reaches the dialog
// state through the interface that install() sets up.
#pragma once

#include "dialogs/multipage/Dialog.h"
#include "scripting/content/ScriptMultipageDialog.h"
#include "ui/scriptcomponents/ScriptCreatedComponentWrapper.h"

namespace vezu
{

/** Dims the interface and shows the dialog built from the component's description. */
class ScriptingApi::Content::ScriptMultipageDialog::Backdrop : public juce::Component
{
public:
    explicit Backdrop (ScriptMultipageDialog& owner);
    ~Backdrop() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    multipage::Dialog* getDialog() const noexcept { return dialog.get(); }
    bool closesOnClick() const noexcept { return closeOnClick; }

    static constexpr juce::uint32 backdropColour = 0xE6000000;

private:
    void onMessage (int message);
    void showDialog();
    void closeDialog();

    bool closeOnClick = false;
    juce::WeakReference<ScriptComponent> component;
    std::unique_ptr<multipage::Dialog> dialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Backdrop)
};

namespace ScriptCreatedComponentWrappers
{
/** The base wrapper with the backdrop as its component; values and own properties are ignored. */
class MultipageDialogWrapper final : public ScriptCreatedComponentWrapper
{
public:
    MultipageDialogWrapper (ScriptContentComponent& content, int index);

    void updateComponent() override {}
    void updateValue (const juce::var&) override {}
};
} // namespace ScriptCreatedComponentWrappers

namespace multipage
{
/** Installs the script side's framework and the wrapper of "ScriptMultipageDialog". */
void installScriptDialogSupport();
} // namespace multipage

} // namespace vezu
