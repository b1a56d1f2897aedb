// The development tools' popup of a broadcaster: the first source, one row per target with its
// enable toggle, the current values as editable text, and the reset and breakpoint buttons.
//
// Every tick reads the broadcaster under the script processor's debug lock, but only tries it:
// a compilation holds it for writing, and the tick is skipped rather than freezing the
// interface. Message thread only.
#pragma once

#include "runtime/updaters/PooledUIUpdater.h"
#include "scripting/api/broadcasters/ScriptBroadcasterTargets.h"
#include "ui/debug/ComponentForDebugInformation.h"
#include "ui/look/VezuShapeButton.h"

namespace vezu::ScriptingObjects
{

class ScriptBroadcaster::Display final : public juce::Component,
                                         public ComponentForDebugInformation,
                                         public PooledUIUpdater::SimpleTimer,
                                         private juce::Label::Listener,
                                         private juce::Button::Listener
{
public:
    /** "workspace", "reset", "breakpoint", "enable" and "delay". */
    class Icons final : public PathFactory
    {
    public:
        juce::String getId() const override { return "Broadcaster"; }
        juce::Path createPath (const juce::String& name) const override;
    };

    class Row final : public juce::Component, private juce::Button::Listener
    {
    public:
        Row (TargetBase* target, const PathFactory& icons);

        void paint (juce::Graphics& g) override;
        void resized() override;

        /** The bound object as text, one-line JSON or debug name; "Dangling" once the target is gone. */
        juce::String getItemText() const;
        bool hasDelayIcon() const noexcept { return !delayIcon.isEmpty(); }

        VezuShapeButton& getEnableButton() noexcept { return enableButton; }
        TargetBase* getTarget() const { return target.get(); }

    private:
        void buttonClicked (juce::Button* b) override;

        juce::WeakReference<TargetBase> target;
        VezuShapeButton enableButton, workspaceButton;
        juce::Path delayIcon;
    };

    explicit Display (ScriptBroadcaster* b);
    ~Display() override;

    /** Installs this class as the broadcaster's popup. */
    static void registerFactory();

    /** Rows follow the targets, the label the values (unless it is being edited). */
    void timerCallback() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() const noexcept { return rows.size(); }
    Row* getRow (int index) const noexcept { return rows[index]; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }
    VezuShapeButton& getResetButton() noexcept { return resetButton; }
    VezuShapeButton& getBreakpointButton() noexcept { return breakpointButton; }

    /** The values as one-line JSON without the enclosing brackets. */
    static juce::String getValueText (const juce::Array<juce::var>& values);

    /** What a failed edit shows (title, message, icon type); a message window unless replaced. */
    std::function<void (const juce::String&, const juce::String&, int)> showError;

private:
    ScriptBroadcaster* getBroadcaster();
    void rebuildRows (ScriptBroadcaster& b);

    void labelTextChanged (juce::Label* l) override;
    void buttonClicked (juce::Button* b) override;

    Icons icons;
    VezuShapeButton resetButton, breakpointButton;
    juce::Label valueLabel;
    juce::OwnedArray<Row> rows;
    juce::WeakReference<ScriptBroadcaster> shownBroadcaster;
};

} // namespace vezu::ScriptingObjects
