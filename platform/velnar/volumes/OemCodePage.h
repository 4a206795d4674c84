// The OEM code page a FAT volume's byte names are read in: its labels and its 8.3 names alike,
// so that one volume never shows one byte as two letters. Code page 850, as mtools writes by
// default and as Western systems that put letters beyond ASCII in labels wrote them.
#ifndef VELNAR_VOLUMES_OEMCODEPAGE_H
#define VELNAR_VOLUMES_OEMCODEPAGE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace velnar {
namespace volumes {

class OemCodePage {
public:
    static char16_t charOf(uint8_t byte);
    static std::u16string textOf(const uint8_t *bytes, size_t count);
};

} // namespace volumes
} // namespace velnar

#endif // VELNAR_VOLUMES_OEMCODEPAGE_H
