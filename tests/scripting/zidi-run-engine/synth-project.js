// The Synth object of the project's "Interface" script: module references in onInit and after.
const var input = Synth.getEffect("Input");
Console.print("onInit: " + input.getId());
Console.print("gain stages: " + Synth.getIdList("Simple Gain").join(", "));

function later()
{
    var late = Synth.getEffect("Input");
    Console.print("later: \"" + late.getId() + "\"");
}
