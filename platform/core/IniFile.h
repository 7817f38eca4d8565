#pragma once
// An ini file held in memory, with the rules the suite's settings files follow:
// - sections and keys match without regard to case;
// - sections and keys keep their file order; a rewritten key stays on its line and
//   takes the spelling of the latest write;
// - keys and values are trimmed; nothing is escaped; there are no length limits;
// - integers are decimal or $hex, anything else reads as the default;
// - Booleans are written 1 / 0 and read as "non-zero integer";
// - lines end in CR LF when written; CR, LF or CR LF are read;
// - text is 8-bit (Windows-1252).
// Nothing reaches the disk until updateFile().
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace kv {

class IniFile {
public:
    IniFile() = default;
    // Reads the whole file; a missing or unreadable file gives an empty one.
    explicit IniFile(const QString &fileName);

    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }

    // Replaces the content with the parsed text.
    void parse(const QByteArray &text);
    QByteArray serialize() const;
    // Writes the whole content to fileName() atomically; throws kv::Error on failure.
    void updateFile() const;
    // Re-reads fileName(), dropping unsaved changes.
    void reload();
    void clear() { m_sections.clear(); }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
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
    static const Line *findKey(const Section &s, const QString &key);

    QString m_fileName;
    std::vector<Section> m_sections;
};

} // namespace kv
