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
//   a UTF-8 byte-order mark at the start is skipped (and written only before text
//   that starts with U+FEFF itself, so every line reads back as it was).
// Nothing reaches the disk until updateFile(). A file that exists but cannot be read
// is never replaced: readError() tells why, and updateFile() raises.
#include <QByteArray>
#include <QHash>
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
        m_sectionIndex.clear();
    }
    // Why the file, which exists, could not be read at the last reload; empty when it
    // was read or did not exist.
    const QString &readError() const { return m_readError; }

    // Keys of this section match exactly (letter case counts) from now on.
    void setExactKeys(const QString &section);

    // Throws kv::Error when the format cannot hold the entry: a section name with a
    // line break; a key with a line break anywhere, or that (trimmed) is empty, holds
    // '=' or starts with '[' or ';' (it would read back as a section or a comment), or
    // that starts or ends with a blank (it would read back trimmed); a value with a line
    // break anywhere; an unpaired surrogate anywhere (no 8-bit text holds it).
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
    // Deletes every line of the key.
    void deleteKey(const QString &section, const QString &key);

private:
    // Every lookup goes through hash indexes, so reading, writing or deleting each of
    // N keys costs time linear in N, not N squared.
    struct Line {
        QString key;   // empty for a line without '=' (kept as it stands in 'value')
        QString value = {};
        bool raw = false;
        bool deleted = false; // left in place until the section is compacted
        mutable int next = -1; // the next line with the same key (index built lazily)
    };
    struct Section {
        QString name;
        std::vector<Line> lines = {};
        int deleted = 0;
        // Looked-up form of a key (see lookupKey()) -> its first line; valid while
        // 'indexed' holds.
        mutable QHash<QString, int> index = {};
        mutable bool indexed = false;
    };

    const Section *find(const QString &section) const;
    Section *find(const QString &section);
    Section &findOrAdd(const QString &section);
    int findKey(const Section &s, const QString &key) const;
    QString lookupKey(const Section &s, const QString &key) const;
    void buildIndex(const Section &s) const;
    void rebuildSectionIndex();

    QString m_fileName;
    QString m_readError;
    QStringList m_leading; // lines before the first section
    std::vector<Section> m_sections;
    QHash<QString, int> m_sectionIndex; // case-folded name -> index in m_sections
    QStringList m_exactKeySections;
};

} // namespace kv
