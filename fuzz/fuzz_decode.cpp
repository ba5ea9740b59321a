// The stored password setting: any text decodes without a fault, and every password and every
// byte string survives encoding and decoding unchanged.
#include "base/strtools.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // A setting as it may stand in the file: any text, read as the INI reader reads it.
    (void)Decode(QString::fromUtf8(bytes));
    (void)Decode(QString::fromLatin1(bytes));

    if (decodeRadix64(encodeRadix64(bytes)) != bytes)
        std::abort();
    // The password as typed; fromUtf8 leaves only well-formed text.
    const QString password = QString::fromUtf8(bytes);
    if (Decode(Encode(password)) != password)
        std::abort();
    return 0;
}
