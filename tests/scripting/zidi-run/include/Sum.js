// An included helper with a call the language lacks.
function total(values)
{
    return values.reduce(function(a, b) { return a + b; });
}
