// Composing a set mark, in a unit of its own: zipvol writes marks, the setup program only
// reads them (VolumeSet.cpp) and links none of this.
#include "install/VolumeSet.h"

std::string ComposeSetMark(const TSetMark& mark) {
    static const char digits[] = "0123456789ABCDEF";
    std::string id(SetMarkIdDigits, '0');
    for (size_t i = 0; i < SetMarkIdDigits; ++i) id[SetMarkIdDigits - 1 - i] = digits[(mark.SetId >> (4 * i)) & 0xF];
    return std::string(SetMarkPrefix) + id + std::string(SetMarkVolume) + std::to_string(mark.Volume) +
           std::string(SetMarkOf) + std::to_string(mark.Count);
}
