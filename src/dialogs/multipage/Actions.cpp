#include "dialogs/multipage/Actions.h"

#include "dialogs/multipage/BackgroundTasks.h"
#include "dialogs/multipage/Dialog.h"
#include "dialogs/multipage/FileActions.h"
#include "runtime/threading/DesktopOpener.h"
#include "runtime/threading/PipedProcess.h"
#include "runtime/updaters/SafeLambda.h"

#include <unistd.h>

namespace vezu::multipage::factory
{

using namespace DialogPropertyIds;

namespace
{
const juce::Identifier legacyCallOnNext ("CallOnNext");
const juce::Identifier legacyManualAction ("ManualAction");

template <class T> PageInfo::CreateFunction makeActionCreator()
{
    return
        [] (Dialog& d, int width, const juce::var& description) -> PageBase* { return new T (d, width, description); };
}

Launch::ProcessStarter& processStarter()
{
    static Launch::ProcessStarter starter = PipedProcess::startDetached;
    return starter;
}
} // namespace

// Action ----------------------------------------------------------------------------------

Action::Action (Dialog& dialog, int width, const juce::var& description) : PageBase (dialog, width, description)
{
    if (auto* obj = infoObject.getDynamicObject(); obj != nullptr && !obj->hasProperty (EventTrigger))
        obj->setProperty (EventTrigger, getTriggerNames()[OnPageLoad]);
}

Action::~Action()
{
    masterReference.clear();
    clearWeakReferences();
}

PageInfo::CreateFunction Action::getBuiltInCreator (const juce::Identifier& type)
{
    static const std::pair<const char*, PageInfo::CreateFunction> creators[] = {
        { "Skip", makeActionCreator<Skip>() },
        { "JavascriptFunction", makeActionCreator<JavascriptFunction>() },
        { "Launch", makeActionCreator<Launch>() },
        { "ClipboardLoader", makeActionCreator<ClipboardLoader>() },
        { "FileAction", makeActionCreator<FileAction>() },
        { "RelativeFileLoader", makeActionCreator<RelativeFileLoader>() },
        { "AppDataFileWriter", makeActionCreator<AppDataFileWriter>() },
    };

    for (const auto& [name, f] : creators)
        if (type.toString() == name)
            return f;

    return BackgroundTask::getBuiltInCreator (type);
}

juce::StringArray Action::getTriggerNames()
{
    return { "OnPageLoad", "OnPageLoadAsync", "OnSubmit", "OnCall" };
}

void Action::readEventTrigger()
{
    auto* obj = infoObject.getDynamicObject();

    if (obj != nullptr && obj->hasProperty (legacyCallOnNext))
    {
        if ((bool) obj->getProperty (legacyManualAction))
            triggerType = OnCall;
        else if ((bool) obj->getProperty (legacyCallOnNext))
            triggerType = OnSubmit;
        else
            triggerType = OnPageLoad;

        obj->removeProperty (legacyCallOnNext);
        obj->removeProperty (legacyManualAction);
        obj->setProperty (EventTrigger, getTriggerNames()[triggerType]);
        return;
    }

    const auto index = getTriggerNames().indexOf (infoObject[EventTrigger].toString());
    triggerType = index < 0 ? OnPageLoad : (TriggerType) index;
}

void Action::logAction (const juce::String& text) const
{
    if (auto* s = rootDialog.getState())
        s->logMessage (MessageType::Action, text);
}

juce::var Action::getDialogState()
{
    return Dialog::getGlobalStateValue (*this, {});
}

void Action::perform()
{
    auto active = true;

    if (triggerType != OnCall && usesIdAsSwitch())
    {
        const auto on = id.isNull() || (bool) Dialog::getGlobalStateValue (*this, id, true);
        active = (bool) infoObject[SkipIfTrue] ? !on : on;
    }

    setActive (active);

    if (!active)
    {
        logAction ("Skip deactivated action: " + getDescription());
        return;
    }

    const auto globalState = getDialogState();
    logAction ("Perform " + getDescription());

    if (!actionCallback)
        return;

    // The work may delete the action (a script or host function that rebuilds the page).
    const juce::WeakReference<Action> self (this);
    const auto callback = actionCallback;
    const auto result = callback (this, globalState);

    if (self != nullptr)
        actionResult = result.getErrorMessage();
}

void Action::postInit()
{
    readEventTrigger();
    init();

    if (triggerType == OnPageLoad)
        perform();
    else if (triggerType == OnPageLoadAsync)
        SafeAsyncCall::callAsync<Action> (*this, [] (Action& a) { a.perform(); });
}

juce::Result Action::checkGlobalState (juce::var)
{
    if (triggerType == OnSubmit)
        perform();

    return actionResult.isEmpty() ? juce::Result::ok() : juce::Result::fail (actionResult);
}

void Action::paint (juce::Graphics& g)
{
    const auto description = getDescription();
    const auto text = id.isNull() ? description : "if (" + id.toString() + ") { " + description + "; }";
    paintPlaceholder (g, *this, "Action: " + text);
}

void paintPlaceholder (juce::Graphics& g, juce::Component& c, const juce::String& text)
{
    const auto area = c.getLocalBounds().toFloat().reduced (3.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0D));
    g.fillRoundedRectangle (area, 5.0f);

    g.setColour (Dialog::getDefaultFont (c).second.withAlpha ((juce::uint8) 0x80));
    g.setFont (juce::Font ("Consolas", 14.0f, juce::Font::plain));
    g.drawText (text, c.getLocalBounds(), juce::Justification::centred, true);
}

// ImmediateAction -------------------------------------------------------------------------

ImmediateAction::ImmediateAction (Dialog& dialog, int width, const juce::var& description)
    : Action (dialog, width, description)
{
    actionCallback = [] (PageBase* element, juce::var globalState)
    {
        auto* a = static_cast<ImmediateAction*> (element);

        if (a->triggerType != OnCall && !a->id.isNull() && a->usesIdAsSwitch())
        {
            const auto value = (bool) globalState.getProperty (a->id, false);

            if (value == (bool) a->infoObject[SkipIfTrue])
            {
                a->logAction ("Skip because value is false");
                return juce::Result::ok();
            }
        }

        return a->onAction();
    };

    setDefaultInlineStyle ("display:none;");
}

// Skip ------------------------------------------------------------------------------------

juce::Result Skip::onAction()
{
    auto* s = rootDialog.getState();

    if (s == nullptr)
        return juce::Result::ok();

    const auto target = (int) infoObject[Target];

    if (triggerType == OnCall && target >= 1 && target <= rootDialog.getNumPages())
    {
        const auto checkSubmit = (bool) infoObject[CheckSubmit];
        s->currentPageIndex = checkSubmit ? target - 2 : target - 1;

        if (checkSubmit)
            SafeAsyncCall::callAsync<Dialog> (rootDialog, [] (Dialog& d) { d.navigate (true); });
        else
            SafeAsyncCall::callAsync<Dialog> (rootDialog, [] (Dialog& d) { d.refreshCurrentPage(); });
    }
    else
    {
        const auto forward = rootDialog.navigatingForward;
        SafeAsyncCall::callAsync<Dialog> (rootDialog, [forward] (Dialog& d) { d.navigate (forward); });
    }

    return juce::Result::ok();
}

// JavascriptFunction ----------------------------------------------------------------------

JavascriptFunction::JavascriptFunction (Dialog& dialog, int width, const juce::var& description)
    : ImmediateAction (dialog, width, description)
{
    if (auto* obj = infoObject.getDynamicObject(); obj != nullptr && !obj->hasProperty (Code))
        obj->setProperty (Code, "// Enter the code here...");
}

juce::Result JavascriptFunction::onAction()
{
    auto* s = rootDialog.getState();

    if (s == nullptr)
        return juce::Result::ok();

    auto code = infoObject[Code].toString();

    if (code.startsWith ("{BIND::"))
    {
        auto name = code.fromFirstOccurrenceOf ("{BIND::", false, false);

        if (name.containsChar ('}'))
            name = name.upToFirstOccurrenceOf ("}", false, false);

        juce::var args[2] = { infoObject[ID], s->globalState };

        try
        {
            s->callNativeFunction (name,
                                   juce::var::NativeFunctionArgs (juce::var (new juce::DynamicObject()), args, 2));
        }
        catch (const juce::Result& r)
        {
            return r;
        }

        return juce::Result::ok();
    }

    if (code.startsWith ("${"))
        code = s->loadText (code, true);

    return s->getJavascriptEngine().execute (code);
}

// Launch ----------------------------------------------------------------------------------

Launch::Launch (Dialog& dialog, int width, const juce::var& description)
    : ImmediateAction (dialog, width, description), target (infoObject[Text].toString()),
      args (infoObject[Args].toString())
{
}

juce::String Launch::getDescription() const
{
    auto shown = target;

    if (auto* s = rootDialog.getState())
        shown = expandStateVariables (target, *s);

    return "launch(\"" + shown + "\")";
}

void Launch::setProcessStarter (ProcessStarter f)
{
    processStarter() = f ? std::move (f) : ProcessStarter (PipedProcess::startDetached);
}

juce::Result Launch::onAction()
{
    auto t = target;
    auto a = args;

    if (auto* s = rootDialog.getState())
    {
        t = expandStateVariables (t, *s);
        a = expandStateVariables (a, *s);
    }

    a = a.trim();

    const auto& start = processStarter();

    if (juce::URL::isProbablyAWebsiteURL (t))
    {
        // A bare domain name opens as a web page, not as a file of that name.
        const auto address = t.contains ("://") ? t : "https://" + t;

        // The target comes from the dialog file: opening any scheme it names ("file:", a custom
        // handler) can start programs, so only plain web and mail addresses are opened.
        if (const auto r = DesktopOpener::checkAddress (address); r.failed())
            return r;

        // A browser that does not start is no fault of the page: like every launch problem but
        // a missing file, it does not hold the dialog.
        (void) start ({ "xdg-open", address });
        return juce::Result::ok();
    }

    if (!juce::File::isAbsolutePath (t))
        return juce::Result::ok();

    const juce::File file (t);

    if (!file.exists())
        return juce::Result::fail ("The file does not exist");

    const auto path = file.getFullPathName();

    if (file.isDirectory())
        start ({ "xdg-open", file.getParentDirectory().getFullPathName() });
    else if (a.isNotEmpty())
        start ({ path, a });
    else if (::access (path.toRawUTF8(), X_OK) == 0)
        start ({ path });
    else
        start ({ "xdg-open", path });

    return juce::Result::ok();
}

// ClipboardLoader -------------------------------------------------------------------------

juce::String ClipboardLoader::getDescription() const
{
    return "loadClipboard(" + infoObject[Target].toString() + ")";
}

juce::Result ClipboardLoader::onAction()
{
    const auto targetId = infoObject[Target].toString();

    if (targetId.isEmpty())
        return juce::Result::ok();

    if (auto* s = rootDialog.getState())
        if (auto* obj = s->globalState.getDynamicObject())
            obj->setProperty (juce::Identifier (targetId), juce::SystemClipboard::getTextFromClipboard());

    // Loaders that name each other (or themselves) would refresh each other without end.
    static bool refreshing = false;

    if (refreshing)
        return juce::Result::ok();

    PageBase* found = nullptr;

    Dialog::visitPageElements (&rootDialog,
                               [&] (PageBase* e)
                               {
                                   // A container around the loader would delete it while it runs.
                                   if (e == this || e->isParentOf (this) || e->getId().toString() != targetId)
                                       return false;

                                   found = e;
                                   return true;
                               });

    if (found != nullptr)
    {
        const juce::ScopedValueSetter<bool> guard (refreshing, true);
        found->postInit();
    }

    return juce::Result::ok();
}

} // namespace vezu::multipage::factory
