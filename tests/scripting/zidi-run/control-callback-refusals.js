// setControlCallback takes an inline function of two parameters and refuses anything else
// quietly (the old callback stays); changed() during onInit is skipped.
const var Drive = Content.addKnob("Drive", 0, 0);
inline function onDrive(component, value) { Console.print("onDrive " + value); }
Drive.setControlCallback(onDrive);

function plain(component, value) { Console.print("plain " + value); }
Drive.setControlCallback(plain);
inline function oneParameter(component) { Console.print("one"); }
Drive.setControlCallback(oneParameter);
Drive.setControlCallback(function(component, value) { Console.print("anonymous"); });
Drive.changed();

function onAfter()
{
    Drive.setValue(0.5);
    Drive.changed();
}
