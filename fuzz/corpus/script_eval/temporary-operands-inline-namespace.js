inline function same(v) { return [v][0] == v; }
namespace N { const var k = [{}][0] ? 3 : 4; inline function f() { return ![['x']][0]; } }
var r = same({}) && N.f() || N.k;
