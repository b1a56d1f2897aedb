// The user's settings as a scripted settings page sees them where no audio device is open.
Console.print("zoom " + Settings.getZoomLevel());
const zooms = [5, 0, 0.1, 1.5];
for (i = 0; i < zooms.length; i++)
{
    var z = zooms[i];
    Settings.setZoomLevel(z);
    Console.print("setZoomLevel(" + z + ") -> " + Settings.getZoomLevel());
}

Settings.setDiskMode(1);
Console.print("disk mode " + Settings.getDiskMode());
Settings.setVoiceMultiplier(8);
Console.print("voice multiplier " + Settings.getCurrentVoiceMultiplier());
Settings.setEnableOpenGL(true);
Console.print("OpenGL " + Settings.isOpenGLEnabled());

// Without a device every query gives its fallback and every setter changes nothing.
Settings.setAudioDevice("Some Device");
Settings.setAudioDeviceType("ALSA");
Settings.setBufferSize(256);
Settings.setSampleRate(48000);
Settings.setOutputChannel(1);
Settings.toggleMidiInput("", true);
Settings.toggleMidiInput("Some Input", true);
Console.print("sample rate " + Settings.getCurrentSampleRate());
Console.print("buffer size " + Settings.getCurrentBufferSize());
Console.print("device [" + Settings.getCurrentAudioDevice() + "] type [" + Settings.getCurrentAudioDeviceType() + "]");
Console.print("types " + Settings.getAvailableDeviceTypes().length + " devices " + Settings.getAvailableDeviceNames().length);
Console.print("buffer sizes " + Settings.getAvailableBufferSizes().length + " rates " + Settings.getAvailableSampleRates().length);
Console.print("output channel " + Settings.getCurrentOutputChannel() + " pairs " + Settings.getAvailableOutputChannels().length);
Console.print("MIDI input enabled " + Settings.isMidiInputEnabled("Some Input"));

// A folder given as text is no File object.
Settings.setSampleFolder("/tmp");
Console.print("desktop " + Settings.getUserDesktopSize().length);
Settings.startPerfettoTracing();
Settings.stopPerfettoTracing(undefined);
Settings.crashAndBurn();
Console.print("still running");

// A setter has no result: undefined, not the empty value.
Console.print("setter result " + typeof Settings.setSampleFolder("/tmp") + " " + typeof Settings.setDiskMode(0));

// The settings are written back when the runner ends: the next run starts from the defaults.
Settings.setZoomLevel(1.0);
Settings.setDiskMode(0);
Settings.setVoiceMultiplier(2);
Settings.setEnableOpenGL(false);
