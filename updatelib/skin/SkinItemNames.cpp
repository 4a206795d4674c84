/*
 * Hands both C strings to strcasecmp, so the comparison stops at a null byte.
 */
#include "skin/SkinItemNames.h"

#include <strings.h>

int SkinCompareNames(const AnsiString &a, const AnsiString &b)
{
    return strcasecmp(a.c_str(), b.c_str());
}
