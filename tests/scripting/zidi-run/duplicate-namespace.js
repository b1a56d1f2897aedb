// A second block of a namespace adds to the first: its constants and registers are the namespace's.
namespace A { const var x = 1; }
namespace A { const var y = 2; reg r = 3; }
Console.print(A.x + A.y + A.r);
