/*
 * Reads and writes single keys of an INI file while keeping its encoding and line order. A read
 * goes through lookup, which loads and decodes the file, finds the section's line range and then
 * the key in it. WriteString takes the same path, changes or inserts one line in the IniText and
 * encodes it all into a QSaveFile. The typed methods are thin layers over the string ones. Nothing
 * is held between calls but the file name, so two writers at the same time are not coordinated and
 * the later save wins.
 */
#include "base/inifile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Windows code page 1256 (Arabic, as Persian Windows writes it), bytes 0x80..0xFF. Kept here so
// that reading does not depend on which converters the Qt build happens to carry.
constexpr char16_t cp1256High[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039,
    0x0152, 0x0686, 0x0698, 0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0, 0x060C, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627,
    0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633,
    0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x0649, 0x064A, 0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7,
    0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

// Utf8 and Utf8Bom are kept apart so that encode knows whether to put the mark back.
enum class Encoding
{
    Utf8,
    Utf8Bom,
    Utf16LE,
    Utf16BE,
    Cp1256
};

// The cast to quint8 matters because char may be signed, which would make high bytes negative and
// break the table index. Byte 0x85, for example, takes entry 5.
QString decodeCp1256(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char b : bytes) {
        const auto byte = quint8(b);
        text.append(QChar(byte < 0x80 ? char16_t(byte) : cp1256High[byte - 0x80]));
    }
    return text;
}

// Searches the table backwards: a character found at entry i becomes byte 0x80 + i. A single
// character without an entry makes the whole result nullopt, so no partly converted text is ever
// returned.
std::optional<QByteArray> encodeCp1256(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x80) {
            bytes.append(char(code));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 128 && found < 0; ++i)
            if (cp1256High[i] == code)
                found = i;
        if (found < 0)
            return std::nullopt;
        bytes.append(char(0x80 + found));
    }
    return bytes;
}

// The file as lines, with what is needed to write it back the way it was.
struct IniText
{
    // The lines carry no line ends. The defaults below describe a file that does not exist yet,
    // which is what WriteString starts from.
    QStringList lines;
    Encoding encoding = Encoding::Utf8;
    QString eol = u"\r\n"_s;
    bool finalEol = true;
};

IniText splitText(const QString &text, Encoding encoding)
{
    IniText ini;
    ini.encoding = encoding;
    const qsizetype firstLf = text.indexOf(u'\n');
    // The first line break decides for the whole file, and encode joins all lines with it. A text
    // without any break keeps the CR LF default.
    if (firstLf > 0 && text.at(firstLf - 1) != u'\r')
        ini.eol = u"\n"_s;
    ini.lines = text.split(u'\n');
    ini.finalEol = text.isEmpty() || text.endsWith(u'\n');
    // Splitting "a\nb\n" gives "a", "b" and an empty piece that is no line of the file. An empty
    // text likewise splits into one empty piece, so removeLast always has something to remove.
    if (ini.finalEol)
        ini.lines.removeLast();
    for (QString &line : ini.lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return ini;
}

// The marks are tested first and cut off here; encode adds them again. Plain ASCII is valid UTF-8
// and so counts as Utf8, even if the file came from a code page 1256 system.
IniText decode(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return splitText(QString::fromUtf8(bytes.mid(3)), Encoding::Utf8Bom);
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringConverter::Utf16LE);
        return splitText(utf16(bytes.mid(2)), Encoding::Utf16LE);
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringConverter::Utf16BE);
        return splitText(utf16(bytes.mid(2)), Encoding::Utf16BE);
    }
    // Without a mark: text that is not valid UTF-8 was written in the Windows code page.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes. hasError is meaningful only after this conversion has run.
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return splitText(decodeCp1256(bytes), Encoding::Cp1256);
    return splitText(text, Encoding::Utf8);
}

QByteArray encode(const IniText &ini)
{
    QString text = ini.lines.join(ini.eol);
    // join puts breaks only between lines, so the last one is added here. Without lines the text
    // stays empty rather than becoming one blank line.
    if (ini.finalEol && !ini.lines.isEmpty())
        text += ini.eol;
    switch (ini.encoding) {
    case Encoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Encoding::Utf16LE: {
        QStringEncoder utf16(QStringConverter::Utf16LE);
        return "\xFF\xFE" + QByteArray(utf16(text));
    }
    case Encoding::Utf16BE: {
        QStringEncoder utf16(QStringConverter::Utf16BE);
        return "\xFE\xFF" + QByteArray(utf16(text));
    }
    case Encoding::Cp1256:
        // A value the code page cannot hold turns the file into UTF-8 rather than losing it.
        if (std::optional<QByteArray> bytes = encodeCp1256(text))
            return *bytes;
        return text.toUtf8();
    case Encoding::Utf8:
        break;
    }
    return text.toUtf8();
}

// nullopt when the file is missing or cannot be read.
std::optional<IniText> load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decode(file.readAll());
}

// The name runs to the first "]", and whatever follows is ignored: "[ Data ] x" gives "Data".
// Without a "]" the length is -1, which makes mid take the rest of the line.
bool sectionName(const QString &line, QString &name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    name = t.mid(1, close < 0 ? -1 : close - 1).trimmed();
    return true;
}

bool isComment(const QString &line)
{
    return line.trimmed().startsWith(u';');
}

// Only the first "=" separates, so "Path = a=b" gives the key "Path" and the value "a=b". Blanks
// around both are dropped.
bool keyValue(const QString &line, QString &key, QString &value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Lines [begin, end) of the first section of that name, begin being its header; {-1, -1} when
// there is none. Only the first section of a name is ever looked at.
std::pair<qsizetype, qsizetype> findSection(const IniText &ini, const QString &section)
{
    const QString wanted = section.trimmed();
    qsizetype begin = -1;
    for (qsizetype i = 0; i < ini.lines.size(); ++i) {
        QString name;
        if (isComment(ini.lines.at(i)) || !sectionName(ini.lines.at(i), name))
            continue;
        // Any later header ends the section, even one of the same name, so this test comes before
        // the comparison. For "[A]", "x=1", "[B]" and the wanted name A the result is {0, 2}.
        if (begin >= 0)
            return {begin, i};
        if (sameName(name, wanted))
            begin = i;
    }
    return {begin, begin < 0 ? -1 : ini.lines.size()};
}

// Index of the key's line inside the section, or -1.
qsizetype findKey(const IniText &ini, std::pair<qsizetype, qsizetype> range, const QString &key,
                  QString *value = nullptr)
{
    if (range.first < 0)
        return -1;
    const QString wanted = key.trimmed();
    for (qsizetype i = range.first + 1; i < range.second; ++i) {
        QString k, v;
        if (isComment(ini.lines.at(i)) || !keyValue(ini.lines.at(i), k, v))
            continue;
        // The first match wins; a repeated key further down is neither read nor changed.
        if (sameName(k, wanted)) {
            if (value)
                *value = v;
            return i;
        }
    }
    return -1;
}

// A missing file, section and key all come back as nullopt. A key with nothing after its "=" is
// found and gives an empty string, so callers do not fall back to their default for it.
std::optional<QString> lookup(const QString &fileName, const QString &section, const QString &key)
{
    const std::optional<IniText> ini = load(fileName);
    if (!ini)
        return std::nullopt;
    QString value;
    if (findKey(*ini, findSection(*ini, section), key, &value) < 0)
        return std::nullopt;
    return value;
}

// Accepts decimal or "0x" hexadecimal, so "0x1F" gives 31. Trailing text or a number beyond the
// range of int gives nullopt.
std::optional<int> toInteger(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    int value = 0;
    if (t.startsWith(u"0x"_s, Qt::CaseInsensitive))
        value = t.mid(2).toInt(&ok, 16);
    else
        value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

} // namespace

TIniFile::TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    return lookup(m_fileName, section, key).value_or(def);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    // The default travels as 1 or 0, so a text such as "yes" yields def, while any number but 0
    // yields true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const std::optional<QString> text = lookup(m_fileName, section, key);
    if (!text)
        return def;
    return toInteger(*text).value_or(def);
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    return lookup(m_fileName, section, key).has_value();
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // A line break in any part, a "]" in the section or a "=" in the key would let the value
    // become lines, sections or keys of its own; such writes are refused.
    const QString sectionText = section.trimmed();
    const QString keyText = key.trimmed();
    if (sectionText.isEmpty() || keyText.isEmpty() || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value) || sectionText.contains(u']') || keyText.contains(u'=') ||
        keyText.startsWith(u';') || keyText.startsWith(u'['))
        return false;

    IniText ini;
    // A missing file starts empty, but one that exists and cannot be loaded stops the write;
    // otherwise it would be replaced by a file holding just this key.
    if (QFile::exists(m_fileName)) {
        std::optional<IniText> existing = load(m_fileName);
        if (!existing)
            return false;
        ini = std::move(*existing);
    }

    const QString line = keyText + u'=' + value;
    const auto range = findSection(ini, sectionText);
    if (const qsizetype at = findKey(ini, range, keyText); at >= 0) {
        // The whole line is replaced, so the key takes the caller's letter case and any blanks
        // around the old "=" go.
        ini.lines[at] = line;
    } else if (range.first >= 0) {
        // After the section's last non-blank line, so blank separators stay between sections.
        qsizetype insertAt = range.second;
        // With "[A]", "x=1", "", "[B]" the range is {0, 3}; insertAt steps from 3 to 2 and the
        // blank line stays before "[B]". The first condition keeps the new line below the header
        // when the section is empty.
        while (insertAt - 1 > range.first && ini.lines.at(insertAt - 1).trimmed().isEmpty())
            --insertAt;
        ini.lines.insert(insertAt, line);
        // The new line became the last one of the file, so it gets a line end even if the old last
        // line had none.
        if (insertAt == ini.lines.size() - 1)
            ini.finalEol = true;
    } else {
        ini.lines.append(u'[' + sectionText + u']');
        ini.lines.append(line);
        ini.finalEol = true;
    }

    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = encode(ini);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // The old file is replaced only here; a failure up to this point leaves it untouched.
    return file.commit();
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? u"1"_s : u"0"_s);
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}
