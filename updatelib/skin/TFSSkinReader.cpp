/*
 * Supplies the empty constructor and destructor of the abstract skin source.
 */
#include "skin/TFSSkinReader.h"

TFSSkinReader::TFSSkinReader() = default;

TFSSkinReader::~TFSSkinReader() = default;
