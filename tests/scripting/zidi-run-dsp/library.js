// The built-in library and the loader's look-ups: "core" whatever the argument, libraries from
// files under names that may be looked up, and names that may not.
const var core = Libraries.load("core", "ignored");
Console.print(trace(core.getModuleList()));
Console.print("error code " + core.getErrorCode());
Console.print("same object " + (Libraries.load("core") == core));

// No such file: a library that says so, found again under its name and listed once.
const var missing = Libraries.load("missing_lib-2");
Console.print("missing " + missing.getErrorCode() + " = MissingLibrary " + missing.MissingLibrary);
Console.print("loaded again " + (Libraries.load("missing_lib-2", "other") == missing));
Console.print("codes " + missing.LoadingSuccessful + missing.Uninitialised + missing.MissingLibrary +
              missing.NoValidLibrary + missing.NoVersionMatch);
Console.print("no module list " + isDefined(missing.getModuleList()));

// Names that leave the folder or hold other characters are never looked up.
const var names = ["../x", "..", "a/b", "/etc/passwd", "x.so", "x y", "dll/../x", "\u00e4"];
for (n in names)
    Console.print("'" + n + "' " + Libraries.load(n).getErrorCode());

Console.print(Libraries.list());

// Methods taken to another object refuse.
var other = { "f": core.createModule };
Console.print("not a library " + isDefined(other.f("biquad")));
