/*
 * Splits text into tokens at a set of delimiter bytes, one token for each call.
 */
#include "base/FSClasses.h"

TCharSet CharSetOf(const char *characters)
{
    TCharSet set;
    for (; characters && *characters; ++characters)
        set.set(static_cast<unsigned char>(*characters));
    return set;
}

// For "a,b" split at commas, two calls return "a" and "b" and leave position at 3 and then 4. For
// "a," the second call finds position 3 beyond the end and returns an empty token.
AnsiString ExtractToken(const AnsiString &text, int &position, const TCharSet &delimiters)
{
    const int length = int(text.size());
    if (position < 1)
        position = 1;
    const int start = position;
    while (position <= length) {
        const unsigned char c = static_cast<unsigned char>(text[size_t(position - 1)]);
        if (delimiters.test(c)) {
            const AnsiString token = text.substr(size_t(start - 1), size_t(position - start));
            ++position;
            return token;
        }
        if (position == length) {
            ++position;
            return text.substr(size_t(start - 1));
        }
        ++position;
    }
    return AnsiString();
}
