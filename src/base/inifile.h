#pragma once

#include <QString>

// "Config.ini"-style settings files read and written with the rules of Windows INI files:
// section and key names match without regard to letter case, values are taken as written
// (no escape processing, so paths keep their backslashes), lines starting with ";" are
// comments, and writing one key keeps every other line of the file. A file written by a
// Windows host may be UTF-8, UTF-16 with a byte-order mark, or code page 1256; all are read.
// Every call opens the file afresh; nothing is cached.
class TIniFile
{
public:
    explicit TIniFile(QString fileName);

    const QString &fileName() const { return m_fileName; }

    // The value, or def when the file, the section or the key is missing.
    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // "1"/"0" style: a number, 0 false and anything else true; def when missing or not a number.
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ValueExists(const QString &section, const QString &key) const;

    // Writes one key, keeping every other line; creates the file or section when missing.
    // The file keeps its encoding (a new file is UTF-8; a code page 1256 file becomes UTF-8 only
    // when the text no longer fits the code page) and its line ends, and is replaced atomically.
    // Returns false when the file cannot be read or written, and refuses (false, nothing
    // written) an empty section or key, a line break anywhere, "]" in the section name, and a
    // key containing "=" or starting with ";" or "[".
    bool WriteString(const QString &section, const QString &key, const QString &value);
    bool WriteBool(const QString &section, const QString &key, bool value);
    bool WriteInteger(const QString &section, const QString &key, int value);

private:
    QString m_fileName;
};
