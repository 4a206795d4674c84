/*
 * A virtual destructor lets descendants be deleted through a TObject pointer.
 */
#include "framework/TObject.h"

TObject::~TObject() = default;
