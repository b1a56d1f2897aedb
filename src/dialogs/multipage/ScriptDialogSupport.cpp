/*
 * Connects the scripting API's multipage dialog component to the dialog classes that draw and run
 * it. A state adapter passes script calls on to one multipage state: plain values change at once
 * on the calling thread, while work on open dialogs goes to the message thread with a weak
 * reference to that state. A backdrop listens to the component's show, close and refresh messages
 * and builds or destroys the visible dialog over the same state, so values and page index outlive
 * a closed dialog. The install function at the end must run first, as it registers both the
 * framework that makes the states and the wrapper that makes the backdrops.
 */
#include "dialogs/multipage/ScriptDialogSupport.h"

#include "dialogs/multipage/DialogFormat.h"
#include "dialogs/multipage/State.h"
#include "runtime/text/JSONReader.h"
#include "ui/scriptcomponents/ScriptContentComponent.h"
#include "ui/scriptcomponents/ScriptWrapperRegistry.h"

namespace vezu
{

using ScriptDialog = ScriptingApi::Content::ScriptMultipageDialog;

namespace
{
bool isScriptDialogMessageThread()
{
    // Asking must not create a message manager as a side effect. Without one the answer is false,
    // so the caller posts instead of running directly.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

/** Runs f now on the message thread, else posts it there while the state lives. */
void runWithStateOnMessageThread (multipage::State& s, std::function<void (multipage::State&)> f)
{
    if (isScriptDialogMessageThread())
    {
        f (s);
        return;
    }

    // The posted call may arrive after the state was deleted; the weak reference then reads null
    // and f is dropped.
    juce::WeakReference<multipage::State> weak (&s);
    juce::MessageManager::callAsync (
        [weak, f]
        {
            if (auto* st = weak.get())
                f (*st);
        });
}

void forEachDialogOfState (multipage::State& s, const std::function<void (multipage::Dialog&)>& f)
{
    for (const auto& c : s.getDialogs())
        if (auto* d = dynamic_cast<multipage::Dialog*> (c.get()))
            f (*d);
}

multipage::Dialog* firstDialogOfState (multipage::State& s)
{
    // Entries that are null or of another component type fail the cast and are skipped, so null
    // comes back when no dialog is open.
    for (const auto& c : s.getDialogs())
        if (auto* d = dynamic_cast<multipage::Dialog*> (c.get()))
            return d;

    return nullptr;
}

struct ScriptDialogState final : public ScriptDialog::DialogState
{
    explicit ScriptDialogState (const juce::var& source) : state (new multipage::State (source)) {}

    ~ScriptDialogState() override
    {
        // The state's thread and its jobs end with it.
        state = nullptr;
    }

    juce::var getGlobalState() const override { return state->globalState; }

    // Puts a new object in place rather than emptying the old one: a var fetched earlier through
    // getGlobalState still refers to the old object and no longer sees the state's values.
    void clearGlobalState() override { state->globalState = juce::var (new juce::DynamicObject()); }

    void reset() override
    {
        // Values and page index are cleared before the call returns, whatever the thread. The
        // state's own reset follows directly on the message thread and later from any other.
        clearGlobalState();
        state->currentPageIndex = 0;
        runWithStateOnMessageThread (*state, [] (multipage::State& s) { s.reset (juce::var()); });
    }

    void stopJobs() override
    {
        runWithStateOnMessageThread (*state, [] (multipage::State& s) { s.stopJobs(); });
    }

    // Stores the index only; an open dialog shows the new page after its next refresh.
    void setCurrentPage (int pageIndex) override { state->currentPageIndex = pageIndex; }

    void navigate (int pageIndex, bool submit) override
    {
        juce::WeakReference<multipage::State> weak (state.get());
        juce::MessageManager::callAsync (
            [weak, pageIndex, submit]
            {
                auto* s = weak.get();

                if (s == nullptr)
                    return;

                // With submit, the dialog itself has to make the step. For page 3 the index is
                // first set to 2, so that moving one page forward from there lands on 3. One
                // dialog is enough, because the index belongs to the shared state. Without an open
                // dialog, submit is ignored and the index is set directly.
                if (auto* d = firstDialogOfState (*s); submit && d != nullptr)
                {
                    s->currentPageIndex = pageIndex - 1;
                    d->navigate (true);
                    return;
                }

                s->currentPageIndex = pageIndex;
                forEachDialogOfState (*s, [] (multipage::Dialog& dlg) { dlg.refreshCurrentPage(); });
            });
    }

    void setNativeFunction (const juce::String& id, NativeFunction f) override
    {
        state->setNativeFunction (id, std::move (f));
    }

    void refreshElement (const juce::var& element, const juce::Identifier& changedProperty) override
    {
        juce::WeakReference<multipage::State> weak (state.get());
        juce::MessageManager::callAsync (
            [weak, element, changedProperty]
            {
                if (auto* s = weak.get())
                    forEachDialogOfState (*s,
                                          [&] (multipage::Dialog& d)
                                          {
                                              // A dialog that does not currently show the element
                                              // gives null here and is left alone.
                                              if (auto* pb = d.findPageBaseForInfo (element))
                                              {
                                                  // A null property means the whole element is set up
                                                  // again; otherwise the update is limited to what the
                                                  // named property affects.
                                                  if (changedProperty.isNull())
                                                      pb->postInit();
                                                  else
                                                      multipage::Dialog::updateForProperty (*pb, changedProperty);
                                              }
                                          });
            });
    }

    void showModalPage (const juce::var& page, const juce::var& data, std::function<void()> onFinish) override
    {
        juce::WeakReference<multipage::State> weak (state.get());
        juce::MessageManager::callAsync (
            [weak, page, data, onFinish]
            {
                auto* s = weak.get();

                if (s == nullptr)
                    return;

                auto info = multipage::Factory().create (page);

                if (info == nullptr)
                    return;

                // The page gets data as its own state object, so its elements bind to that and not
                // to the dialog's global state.
                info->setStateObject (data);
                // The custom check serves as the finish signal: it runs when the page is checked,
                // ahead of the page's own checkGlobalState, and its ok result lets that check go
                // on.
                info->setCustomCheckFunction (
                    [onFinish] (multipage::PageBase*, juce::var)
                    {
                        onFinish();
                        return juce::Result::ok();
                    });

                if (auto* d = firstDialogOfState (*s))
                    d->showModalPopup (info);
            });
    }

    juce::Result exportAsMonolith (juce::OutputStream& output) override
    {
        const auto error = state->exportAsMonolith (output);
        return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
    }

    // Accepts either an exported monolith or a JSON file. On failure the result is void and error
    // holds the message; on success error is left untouched.
    juce::var readDescription (const juce::File& file, juce::String& error) override
    {
        constexpr int monolithHeader = 9133, headerInts = 5;

        if (auto input = file.createInputStream(); input != nullptr && input->readInt() == monolithHeader)
        {
            // The test above has already consumed the first of the five header integers, so four
            // remain: 4 x 4 bytes are skipped and reading goes on at byte 20.
            for (int i = 1; i < headerInts; ++i)
                input->readInt();

            try
            {
                return multipage::State::readDescriptionFromMonolith (*input);
            }
            catch (const juce::String& e)
            {
                error = e;
                return {};
            }
        }

        juce::var description;
        JSONLimits limits;
        limits.maxBytes = (size_t) multipage::State::maxDescriptionBytes;

        // The file is opened anew from its path, so the integer read for the header test is not
        // missing from the JSON. An unreadable file also ends up here and is reported as a parse
        // failure.
        if (const auto outcome = JSONReader::parseFile (file, description, limits); outcome.failed())
        {
            error = outcome.message;
            return {};
        }

        return description;
    }

    // Holds the state for as long as the adapter lives. The posted callbacks above keep weak
    // references only, so a waiting one does not prolong its life.
    multipage::State::Ptr state;
};

struct ScriptDialogFramework final : public ScriptDialog::Framework
{
    juce::StringArray getTypeNames() const override
    {
        const multipage::Factory registry;
        juce::StringArray names;

        for (const auto& item : registry.getItems())
            names.add (item.id.toString());

        return names;
    }

    juce::StringArray getPropertyIds() const override
    {
        juce::StringArray names;

        for (const auto& id : multipage::DialogPropertyIds::getAll())
            names.add (id.toString());

        return names;
    }

    ScriptDialog::DialogState::Ptr createState (const juce::var& source) override
    {
        return new ScriptDialogState (source);
    }
};

// Null when the component's state was not made by the framework above; callers must check.
multipage::State* multipageStateOf (ScriptDialog& sc)
{
    if (auto* s = dynamic_cast<ScriptDialogState*> (sc.getOrCreateState()))
        return s->state.get();

    return nullptr;
}
} // namespace

// Backdrop ------------------------------------------------------------------------------------

ScriptDialog::Backdrop::Backdrop (ScriptMultipageDialog& owner) : component (&owner)
{
    owner.backdropBroadcaster.addListener (
        this, [] (Backdrop& b, int message) { b.onMessage (message); }, false);

    // Nothing shown: the interface below stays undimmed and reachable.
    setInterceptsMouseClicks (false, false);

    // A backdrop can be made after the dialog was opened and has to catch up: a current message of
    // ShowDialog or RefreshDialog opens it at once.
    if (owner.getCurrentMessage() != MessageType::CloseDialog)
        showDialog();
}

ScriptDialog::Backdrop::~Backdrop()
{
    // The script component may be gone already, in which case there is no broadcaster left to
    // leave.
    if (auto* sc = dynamic_cast<ScriptMultipageDialog*> (component.get()))
        sc->backdropBroadcaster.removeListener (this);

    dialog = nullptr;
}

void ScriptDialog::Backdrop::onMessage (int message)
{
    switch ((MessageType) message)
    {
    case MessageType::ShowDialog:
        showDialog();
        break;
    case MessageType::CloseDialog:
        closeDialog();
        break;
    case MessageType::RefreshDialog:
        repaint();

        if (dialog != nullptr)
            dialog->refreshCurrentPage();

        break;
    }
}

void ScriptDialog::Backdrop::showDialog()
{
    // A repeated ShowDialog replaces the open dialog, so the new one is built from a fresh
    // description.
    closeDialog();

    auto* sc = dynamic_cast<ScriptMultipageDialog*> (component.get());
    auto* s = sc != nullptr ? multipageStateOf (*sc) : nullptr;

    if (s == nullptr)
        return;

    const auto description = sc->createDialogData();
    dialog = std::make_unique<multipage::Dialog> (description, *s);
    addAndMakeVisible (*dialog);
    dialog->toFront (false);

    juce::WeakReference<ScriptComponent> weak (sc);
    // Closing goes through the broadcaster, so every backdrop of the component closes. It is sent
    // asynchronously because CloseDialog destroys the dialog whose callback is running here.
    dialog->setFinishCallback (
        [weak]
        {
            if (auto* c = dynamic_cast<ScriptMultipageDialog*> (weak.get()))
                c->backdropBroadcaster.sendMessage (juce::sendNotificationAsync, (int) MessageType::CloseDialog);
        });

    dialog->loadStyleFromPositionInfo();
    dialog->refreshCurrentPage();

    // With ConfirmClose set, a click beside the dialog does nothing.
    closeOnClick = !(bool) sc->getPropertyValue ("ConfirmClose");
    setInterceptsMouseClicks (true, true);
    setVisible (true);
    // The backdrop's own size has not changed, so no resize callback would come and the new dialog
    // would stay without bounds.
    resized();
}

void ScriptDialog::Backdrop::closeDialog()
{
    if (dialog == nullptr)
        return;

    // The dialog may be deleted from a callback of its own: the message thread only.
    const juce::MessageManagerLock mml;
    dialog = nullptr;
    setInterceptsMouseClicks (false, false);
    repaint();
}

void ScriptDialog::Backdrop::paint (juce::Graphics& g)
{
    if (dialog != nullptr)
        g.fillAll (juce::Colour (backdropColour));
}

void ScriptDialog::Backdrop::resized()
{
    if (dialog == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto p = dialog->getPositionInfo();
    // The size comes from the dialog's position info and is not limited to the backdrop: 600 x 400
    // in 1000 x 800 sits at 200, 200, but in a backdrop 500 wide it starts at x = -50.
    dialog->setBounds (getLocalBounds().withSizeKeepingCentre (p.dialogWidth, p.dialogHeight));
}

void ScriptDialog::Backdrop::mouseDown (const juce::MouseEvent& e)
{
    // Presses that began on the dialog or its children are ignored; only the free area around it
    // closes.
    if (e.eventComponent != this || !closeOnClick)
        return;

    if (auto* sc = dynamic_cast<ScriptMultipageDialog*> (component.get()))
        sc->backdropBroadcaster.sendMessage (juce::sendNotificationAsync, (int) MessageType::CloseDialog);
}

// MultipageDialogWrapper ----------------------------------------------------------------------

namespace ScriptCreatedComponentWrappers
{
MultipageDialogWrapper::MultipageDialogWrapper (ScriptContentComponent& content, int index)
    : ScriptCreatedComponentWrapper (content, index)
{
    auto* sc = dynamic_cast<ScriptDialog*> (getScriptComponent());
    jassert (sc != nullptr);

    // The dereference relies on the creator registered below, which makes this wrapper only for an
    // index that holds a script dialog.
    setComponent (std::make_unique<ScriptDialog::Backdrop> (*sc));
    initAllProperties();
}
} // namespace ScriptCreatedComponentWrappers

namespace multipage
{
void installScriptDialogSupport()
{
    ScriptDialog::setFramework (std::make_unique<ScriptDialogFramework>());
    ScriptCreatedComponentWrappers::registerWrapperCreator (
        "ScriptMultipageDialog",
        [] (ScriptContentComponent& content, int index) -> std::unique_ptr<ScriptCreatedComponentWrapper>
        {
            auto* c = content.getContent() != nullptr ? content.getContent()->getComponentByIndex (index) : nullptr;

            // Casting null gives null, so missing content, a bad index that yields no component
            // and a component of another type all end here without a wrapper.
            if (dynamic_cast<ScriptDialog*> (c) == nullptr)
                return nullptr;

            return std::make_unique<ScriptCreatedComponentWrappers::MultipageDialogWrapper> (content, index);
        });
}
} // namespace multipage

} // namespace vezu
