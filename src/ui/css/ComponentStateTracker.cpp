/*
 * Remembers the last state of each component and turns a change of state into restyled components
 * and running transitions. checkChanges drives this: it records the new state, applies the sheet
 * to registered components that need it, then lets startTransition add or redirect an animator
 * item for every property whose value differs. The per-component entries also hold the shadow
 * painters, so drawing a shadow depends on an entry made by updateState.
 */
#include "ui/css/ComponentStateTracker.h"

#include "ui/css/CSSRootComponent.h"

namespace vezu::simple_css
{

ComponentStateTracker::StateChange ComponentStateTracker::StateEntry::setState (int newState)
{
    // Built before the state is overwritten, so it carries the old one: going from 0 to 1 returns
    // changed with previous state 0.
    StateChange c{ newState != state, state };
    state = newState;
    return c;
}

void ComponentStateTracker::StateEntry::drawShadow (juce::Graphics& g, const juce::Path& path,
                                                    const std::vector<melatonin::ShadowParameters>& shadows, bool inset)
{
    // The cast gives both branches a common type, as the inner and outer painters are different
    // classes. Clearing comes first because shadows are set by index: after a list of three, a
    // list of one would otherwise keep the other two.
    auto& painter = inset ? static_cast<melatonin::ShadowList&> (innerShadow) : outerShadow;
    painter.clear();

    for (size_t i = 0; i < shadows.size(); ++i)
        painter.setShadow (i, shadows[i]);

    if (inset)
        innerShadow.render (g, path);
    else
        outerShadow.render (g, path);
}

void ComponentStateTracker::StateEntry::drawTextShadow (juce::Graphics& g, const TextInfo& text,
                                                        const std::vector<melatonin::ShadowParameters>& shadows)
{
    textShadow.clear();

    for (size_t i = 0; i < shadows.size(); ++i)
        textShadow.setShadow (i, shadows[i]);

    textShadow.render (g, text.text, text.area, text.justification);
}

ComponentStateTracker::StateEntry* ComponentStateTracker::getEntry (const CurrentComponentInfo& info)
{
    if (info.component.getComponent() == nullptr)
        return &defaultEntry;

    for (auto& e : states)
        if (e.info.matches (info))
            return &e;

    // A live component that updateState has not seen yet has no entry, and drawShadow then draws
    // nothing. Only a null component falls back to the default entry.
    return nullptr;
}

void ComponentStateTracker::drawShadow (juce::Graphics& g, const juce::Path& path, const CurrentComponentInfo& info,
                                        const std::vector<melatonin::ShadowParameters>& shadows, bool inset)
{
    if (shadows.empty())
        return;

    if (auto* e = getEntry (info))
        e->drawShadow (g, path, shadows, inset);
}

ComponentStateTracker::ComponentStateTracker (CSSRootComponent& r, Animator& a) : root (r), animator (a) {}

ComponentStateTracker::StateChange ComponentStateTracker::updateState (const CurrentComponentInfo& info, int state)
{
    for (auto& e : states)
        if (e.info.matches (info))
            return e.setState (state);

    // The first state seen is not a change, so a component appearing in state 2 starts no
    // transition; a later move to 0 reports previous state 2.
    StateEntry e;
    e.info = info;
    e.state = state;
    states.push_back (std::move (e));
    return { false, state };
}

void ComponentStateTracker::registerComponentToUpdate (juce::Component* c)
{
    const CurrentComponentInfo info (c);

    // Registering again changes nothing, not even the applied flag; markDirty is what forces a new
    // application.
    for (const auto& r : registered)
        if (r.info.matches (info))
            return;

    registered.push_back ({ info, false });
}

void ComponentStateTracker::checkChanges (const CurrentComponentInfo& info, const StyleSheet::Ptr& sheet, int state)
{
    jassert (sheet != nullptr);

    const auto change = updateState (info, state);

    for (auto it = registered.begin(); it != registered.end();)
    {
        auto* c = it->info.component.getComponent();

        // Components deleted since they registered are removed here, during the normal pass.
        if (c == nullptr)
        {
            it = registered.erase (it);
            continue;
        }

        // A newly registered or dirty component gets the sheet even when its state stayed the
        // same.
        if (it->info.matches (info) && (!it->applied || change.changed))
        {
            StyleSheet::applyStyleToJuceComponent (sheet, &root, *c, state);
            it->applied = true;
        }

        ++it;
    }

    if (!change.changed || sheet == nullptr)
        return;

    for (int slot = 0; slot < numPseudoElementTypes; ++slot)
    {
        const auto element = (PseudoElementType) slot;

        // A copy: starting transitions may resolve values but must not see the list change.
        const auto properties = sheet->getProperties (element);

        for (const auto& p : properties)
            startTransition (sheet, element, p, change.previousState, state);
    }
}

void ComponentStateTracker::startTransition (const StyleSheet::Ptr& sheet, PseudoElementType element,
                                             const Property& property, int previousState, int state)
{
    const auto vp = property.getValueForState (previousState);
    const auto vs = property.getValueForState (state);

    if ((!vp.isSet() && !vs.isSet()) || vp.valueAsString == vs.valueAsString)
        return;

    const auto& slotDefault = sheet->defaultTransitions[(size_t) element];
    const auto& tp = vp.transition.active ? vp.transition : slotDefault;
    const auto& ts = vs.transition.active ? vs.transition : slotDefault;

    // The new state's transition wins, then the previous state's, then that of state 0. With no
    // effective slot default, a transition declared only for one state therefore also runs when
    // that state is left.
    const auto t = ts.isEffective() ? ts : tp.isEffective() ? tp : property.getValueForState (0).transition;

    if (!t.isEffective())
        return;

    // A running item for the same sheet, component, property and element is redirected, so two
    // items never compete for one value. The component is taken from animator.currentComponent,
    // which must already be the one whose state changed.
    for (auto* item : animator.items)
    {
        if (item->sheet != sheet || !item->target.matches (animator.currentComponent) ||
            item->startKey.name != property.name || item->startKey.element != element)
            continue;

        // The delay is kept as a share of the duration: 0.5 over 2.0 gives 0.25. A zero duration
        // is excluded because it would be the divisor.
        if (item->transition.delay != 0.0 && item->transition.duration != 0.0)
            item->delayLeft = item->transition.delay / item->transition.duration;

        // Restart from the value in flight; an item already at rest starts from where it stands.
        if (const auto v = sheet->getAnimatedValue (item->endKey); v.active)
            item->startText = v.startValue + "~" + v.endValue + "~" + juce::String (v.progress, 3);
        else
            item->startText = sheet->getPropertyValueString (item->endKey);

        // The start text now holds the point reached, so progress can return to 0 without a jump.
        // endKey gets its new state only after that lookup, which needs the old target.
        item->progress = 0.0;
        item->reverse = false;
        item->endKey.state = state;
        item->transition = t;
        return;
    }

    auto* item = animator.items.add (new Animator::Item (animator, sheet, t));
    item->startKey = { property.name, previousState, element };
    item->endKey = { property.name, state, element };
}

void ComponentStateTracker::clearComponentState (juce::Component& c)
{
    // Writes the state directly, so no change is reported and no transition runs back to state 0.
    for (auto& e : states)
        if (e.info.component.getComponent() == &c)
            e.state = 0;

    c.repaint();
}

void ComponentStateTracker::markDirty (juce::Component& c)
{
    for (auto& r : registered)
        if (r.info.component.getComponent() == &c)
            r.applied = false;

    c.repaint();
}

// Components must register again to be styled, and their next state counts as a first one. Items
// already in the animator are left alone.
void ComponentStateTracker::clear()
{
    states.clear();
    registered.clear();
}

} // namespace vezu::simple_css
