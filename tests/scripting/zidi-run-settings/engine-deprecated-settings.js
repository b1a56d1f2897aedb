// The Engine's old zoom and disk-mode setters do what Settings' do: the value is stored with the
// user's settings and read back through Settings.
const zooms = [3, 0.1, Math.sqrt(-1), 1.5];
for (i = 0; i < zooms.length; i++)
{
    Engine.setZoomLevel(zooms[i]);
    Console.print("Engine.setZoomLevel(" + zooms[i] + ") -> " + Settings.getZoomLevel() + " " + Engine.getZoomLevel());
}

Engine.setDiskMode(1);
Console.print("Engine.setDiskMode(1) -> " + Settings.getDiskMode());
Engine.setDiskMode(0);
Console.print("Engine.setDiskMode(0) -> " + Settings.getDiskMode());

// The settings are written back when the runner ends: the next run starts from the defaults.
Settings.setZoomLevel(1.0);
