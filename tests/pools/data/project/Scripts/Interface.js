Content.makeFrontInterface(1000, 600);
include("Includes/Meters.js");
