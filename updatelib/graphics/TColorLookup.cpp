/*
 * Construction and destruction of the lookup base do no work.
 */
#include "graphics/TColorLookup.h"

TColorLookup::TColorLookup() = default;
TColorLookup::~TColorLookup() = default;
