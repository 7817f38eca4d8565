#pragma once
// An ini file held in memory, with the rules the suite's settings files follow:
// - sections and keys match without regard to case, except the keys of sections set
//   with setExactKeys() (file names, which are case-sensitive here);
// - sections and keys keep their file order; a rewritten key stays on its line and
//   takes the spelling of the latest write;
// - keys and values are trimmed; nothing is escaped; there are no length limits;
//   what the format cannot hold (a key with '=', a line break, ...) is refused;
// - lines before the first section and comment lines keep their place;
// - integers are decimal or $hex, anything else reads as the default;
// - Booleans are written 1 / 0 and read as "non-zero integer";
// - lines end in CR LF when written; CR, LF or CR LF are read;
// - text is 8-bit by the suite's rule (TextCodec.h), decided for the whole file;
//   a UTF-8 byte-order mark at the start is skipped.
// Nothing reaches the disk until updateFile(). A file that exists but cannot be read
// is never replaced: readError() tells why, and updateFile() raises.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace kv {

class IniFile {
public:
    IniFile() = default;
    // Reads the whole file; a missing or unreadable file gives an empty one (see
    // readError()).
    explicit IniFile(const QString &fileName);

    const QString &fileName() const { return m_fileName; }
    // Names the file that updateFile() writes; forgets a read error of the former one.
    void setFileName(const QString &name);

    // Replaces the content with the parsed text.
    void parse(const QByteArray &text);
    QByteArray serialize() const;
    // Writes the whole content to fileName() atomically; throws kv::Error on failure,
    // and without writing when the file existed but could not be read.
    void updateFile() const;
    // Re-reads fileName(), dropping unsaved changes.
    void reload();
    void clear()
    {
        m_leading.clear();
        m_sections.clear();
    }
    // Why the file, which exists, could not be read at the last reload; empty when it
    // was read or did not exist.
    const QString &readError() const { return m_readError; }

    // Keys of this section match exactly (letter case counts) from now on.
    void setExactKeys(const QString &section);

    // Throws kv::Error when the format cannot hold the entry: a section name with a
    // line break; a key with a line break anywhere, or that (trimmed) is empty, holds
    // '=' or starts with '[' or ';' (it would read back as a section or a comment); a
    // value with a line break anywhere.
    static void checkEntry(const QString &section, const QString &key, const QString &value);

    QString readString(const QString &section, const QString &key, const QString &def) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    // Refuses (kv::Error, nothing changed) what the format cannot hold, see checkKey().
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    // Keys of the section in file order.
    QStringList readSection(const QString &section) const;
    // "key=value" lines of the section in file order.
    QStringList readSectionValues(const QString &section) const;
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

private:
    struct Line {
        QString key;   // empty for a line without '=' (kept as it stands in 'value')
        QString value;
        bool raw = false;
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };

    const Section *find(const QString &section) const;
    Section *find(const QString &section);
    const Line *findKey(const Section &s, const QString &key) const;
    bool sameKey(const Section &s, const QString &a, const QString &b) const;

    QString m_fileName;
    QString m_readError;
    QStringList m_leading; // lines before the first section
    std::vector<Section> m_sections;
    QStringList m_exactKeySections;
};

} // namespace kv
