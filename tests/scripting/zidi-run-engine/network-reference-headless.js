// Without --project there is no module tree to find a network in, and nothing to report.
const var n = Engine.getDspNetworkReference("Preamp", "script_fx2");
Console.print("found: " + isDefined(n));
