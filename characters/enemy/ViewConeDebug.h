#pragma once

class AISensor;
class Device;

// The view cone of an enemy or a guard dog while the mission shows the sensors: four opaque blue
// lines from the sensor's eye along the cone's edges, as far as it sees.
void DrawViewConeDebug(Device* device, const AISensor& sensor);
