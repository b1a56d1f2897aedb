// Registration of the effect modules of this folder in the module catalogue.
#pragma once

namespace vezu
{

/** Registers a creator for "SimpleGain", "RouteFX" and "Dynamics", so that a factory and a
    restored module tree create them. Each effect's file also registers itself when it is
    linked; a program that only restores trees calls this to pull them in. Any thread. */
void registerEffectModuleTypes();

} // namespace vezu
