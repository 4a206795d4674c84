#pragma once
// The life of the picture layer: started once at load, with the picture kinds added to the
// format table; at unload the kinds go and the animator thread is stopped.

// Starts the layer when it is not started.
void StartGdiPlus();
// Stops the animator thread unless asked to keep running.
void StopGdiPlus(bool keepRunning);
bool GdiPlusStarted();
