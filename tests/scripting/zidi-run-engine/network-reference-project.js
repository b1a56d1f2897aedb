// Under --project a script effect's network is reached by its module and its network id; a
// holder of that id without the network says so, a module nowhere in the tree is silent.
const var preamp = Engine.getDspNetworkReference("Preamp", "script_fx2");
Console.print("found: " + isDefined(preamp));
const var wrongNetwork = Engine.getDspNetworkReference("Preamp", "script_fx9");
const var wrongModule = Engine.getDspNetworkReference("Preamps", "script_fx2");
