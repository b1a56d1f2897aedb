// Without --project there is no module tree to find a network in.
const var n = Engine.getDspNetworkReference("Preamp", "script_fx2");
Console.print("found: " + isDefined(n));
