#include "base/strtools.h"

#include "base/datetoolsu.h"

#include <QLocale>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

constexpr int alphabetSize = 64;
static_assert(sizeof(Radix64Alphabet) == alphabetSize + 1);

int signValue(QChar c)
{
    const char16_t code = c.unicode();
    for (int i = 0; i < alphabetSize; ++i)
        if (char16_t(Radix64Alphabet[i]) == code)
            return i;
    return -1;
}

#ifdef Q_OS_WIN
void activateLayout(const wchar_t *layoutId)
{
    if (HKL layout = LoadKeyboardLayoutW(layoutId, KLF_ACTIVATE))
        ActivateKeyboardLayout(layout, 0);
}
#endif

} // namespace

QByteArray decodeRadix64(const QString &S)
{
    QByteArray result;
    result.reserve(S.size() * 3 / 4);
    quint32 bits = 0;
    int bitCount = 0;
    for (QChar c : S) {
        const int value = signValue(c);
        if (value < 0)
            break;
        bits = (bits << 6) | quint32(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            result.append(char((bits >> bitCount) & 0xFF));
            bits &= (1u << bitCount) - 1;
        }
    }
    return result;
}

QString encodeRadix64(QByteArrayView bytes)
{
    QString result;
    result.reserve((bytes.size() * 4 + 2) / 3);
    quint32 bits = 0;
    int bitCount = 0;
    for (char byte : bytes) {
        bits = (bits << 8) | quint8(byte);
        bitCount += 8;
        while (bitCount >= 6) {
            bitCount -= 6;
            result.append(QChar(char16_t(Radix64Alphabet[(bits >> bitCount) & 0x3F])));
        }
        bits &= (1u << bitCount) - 1;
    }
    // The last partial sign carries the remaining bits at its top; decoding drops the rest.
    if (bitCount > 0)
        result.append(QChar(char16_t(Radix64Alphabet[(bits << (6 - bitCount)) & 0x3F])));
    return result;
}

QString Decode(const QString &S)
{
    const QByteArray bytes = decodeRadix64(S);
    // A leading byte-order mark is part of the password, not a marker to drop.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString Encode(const QString &S)
{
    return encodeRadix64(S.toUtf8());
}

void kbdeng()
{
#ifdef Q_OS_WIN
    activateLayout(L"00000409");
#endif
}

void kbdfarsi()
{
#ifdef Q_OS_WIN
    activateLayout(L"00000429");
#endif
}

QString ltrIsolated(const QString &text)
{
    // Marks rather than an isolate or an embedding: Qt's text layout does not keep every font's
    // text in order inside LRI ... PDI or LRE ... PDF, and always does between two marks.
    return QChar(0x200E) + text + QChar(0x200E);
}

QString countText(qint64 count)
{
    // ASCII digits as everywhere in the program, a comma between the thousands.
    QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(count);
}

QString typedNumber(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool mark = (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) ||
                          (u >= 0x2066 && u <= 0x2069) || u == 0x061C || u == 0xFEFF;
        if (mark || c.isSpace())
            continue;
        out += asciiDigit(c);
    }
    return out;
}
