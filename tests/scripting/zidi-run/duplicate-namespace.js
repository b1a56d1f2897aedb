namespace A { const var x = 1; }
namespace A { const var y = 2; }
