// An endless loop in a callback ends at the callback limit with a located error.
function onTimer()
{
    var i = 0;
    while (true) { i++; }
}
