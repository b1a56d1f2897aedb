// Engine.sortWithFunction: a stable sort in place with a script function; anything that is not a
// function, or no array, leaves the value as it is and gives false.
inline function ascending(a, b) { return a - b; }
inline function byFirst(a, b) { return a[0] - b[0]; }
inline function same(a, b) { return 0; }

var numbers = [3, 1, 2];
Console.print("ascending " + Engine.sortWithFunction(numbers, ascending) + " " + numbers.join(","));

var pairs = [[1, "a"], [1, "b"], [0, "c"], [1, "d"]];
Engine.sortWithFunction(pairs, byFirst);
Console.print("stable " + pairs[0][1] + pairs[1][1] + pairs[2][1] + pairs[3][1]);

var unchanged = [2, 3, 1];
Console.print("always 0 " + Engine.sortWithFunction(unchanged, same) + " " + unchanged.join(","));
Console.print("anonymous " + Engine.sortWithFunction(unchanged, function(a, b) { return b - a; }) + " " + unchanged.join(","));

const notFunctions = [5, "ascending", undefined, {}, [1]];
for (i = 0; i < notFunctions.length; i++)
{
    var list = [3, 1, 2];
    Console.print("comparer " + i + " " + Engine.sortWithFunction(list, notFunctions[i]) + " " + list.join(","));
}

Console.print("no array " + Engine.sortWithFunction(5, ascending));
