// The main controller seen as its module host, for files that know the main controller only by
// its forward declaration: the conversion to the base needs the full type, this function does not.
#pragma once

namespace vezu
{

class MainController;
class ModuleHost;

/** Null for null. Defined with the main controller. */
ModuleHost* hostOf (MainController* mc) noexcept;
const ModuleHost* hostOf (const MainController* mc) noexcept;

/** The main controller behind a host, or null (null for null). */
MainController* controllerOf (ModuleHost* host) noexcept;
const MainController* controllerOf (const ModuleHost* host) noexcept;

} // namespace vezu
