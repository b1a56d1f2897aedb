// Constants, registers and inline functions declared before the code that uses them runs.
namespace Lib
{
    const var K = 5;
    reg counter = 0;

    inline function twice(a)
    {
        counter += 1;
        return a * 2;
    }
}

Console.print(Lib.twice(Lib.K));
Console.print(Lib.twice(1));
Console.print(Lib.counter);

reg r = 4;
const var list = [r, r + 1];
Console.print(list);
