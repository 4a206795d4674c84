/*
 * Destroying a canvas does not free the device context it uses.
 */
#include "graphics/TCanvas.h"

TCanvas::~TCanvas() = default;
