// A callback sees the arguments it is run with and its own variables.
var calls = 0;

function onControl(number, value)
{
    var doubled = value * 2;
    calls += 1;
    Console.print(number);
    Console.print(doubled);
    Console.print(calls);
}
