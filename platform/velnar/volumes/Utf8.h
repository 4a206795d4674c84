// UTF-8 from the UTF-16 that FAT long names, NTFS names and the engine's labels are kept in.
#ifndef VELNAR_VOLUMES_UTF8_H
#define VELNAR_VOLUMES_UTF8_H

#include <cstdint>
#include <string>

namespace velnar {
namespace volumes {

// Appends one code point.
void appendUtf8(std::string &out, uint32_t c);
// Surrogate pairs become one code point; a lone surrogate is kept as it is.
std::string utf8Of(const std::u16string &text);

} // namespace volumes
} // namespace velnar

#endif // VELNAR_VOLUMES_UTF8_H
