// The fixed-field text helpers. One definition for the whole program: two copies with the same
// signatures once made the behaviour depend on which one the linker took.
#include "core/Text.h"

#include <cstring>

namespace voxra {

void CopyName(char* field, size_t fieldSize, const char* text)
{
    if (!field || fieldSize == 0)
        return;
    size_t n = 0;
    if (text) {
        while (n + 1 < fieldSize && text[n] != '\0')
            ++n;
        // A cut that lands on a continuation byte (10xxxxxx) split a character: drop its
        // leading bytes too (at most three; longer runs are not UTF-8 and are cut as bytes).
        if (text[n] != '\0') {
            size_t lead = n;
            while (lead > 0 && n - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80)
                --lead;
            if ((static_cast<unsigned char>(text[lead]) & 0xC0) == 0xC0)
                n = lead;
        }
    }
    if (n)
        std::memmove(field, text, n);
    field[n] = '\0';
}

bool EqualsNoCase(const char* a, const char* b)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (; *a && *b; ++a, ++b)
        if (AsciiLower(*a) != AsciiLower(*b))
            return false;
    return *a == *b;
}

bool EndsWithNoCase(const char* text, const char* suffix)
{
    if (!text || !suffix)
        return false;
    size_t t = std::strlen(text), s = std::strlen(suffix);
    return t >= s && EqualsNoCase(text + (t - s), suffix);
}

} // namespace voxra
