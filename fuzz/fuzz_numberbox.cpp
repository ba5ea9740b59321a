// The keys a number box takes: every UTF-16 code unit is asked for; only the ASCII digits,
// Backspace, Tab, Enter and Esc pass, Persian and Arabic-Indic digits included among the refused.
#include "base/datau.h"

#include <QChar>

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i + 1 < size; i += 2) {
        char16_t code = 0;
        std::memcpy(&code, data + i, sizeof code);
        const bool allowed =
            (code >= u'0' && code <= u'9') || code == 8 || code == 9 || code == 13 || code == 27;
        if (trueint(QChar(code)) != allowed)
            std::abort();
    }
    return 0;
}
