/*
 * Turns ini text into sections that hold their lines in file order, finds keys through hash
 * indexes and joins the lines back into text. Sections are indexed as they are added, while a
 * section's key index is built by the first lookup that needs it and goes stale when line
 * positions or the matching rule change. Loading runs from reload() into parse(); writes and
 * deletions touch memory alone until updateFile() hands the serialized text to the atomic save. A
 * failed read is remembered and blocks that save.
 */
#include "platform/core/IniFile.h"

#include "platform/core/AtomicSave.h"
#include "platform/core/Error.h"
#include "platform/core/Numeric.h"
#include "platform/core/TextCodec.h"

#include <QFile>
#include <QFileInfo>

namespace kv {
namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString &s)
{
    return s.contains(u'\r') || s.contains(u'\n');
}

// A name as a message shows it: line breaks made visible.
QString shown(const QString &s)
{
    QString out = s;
    out.replace(u'\r', QLatin1String("\\r"));
    out.replace(u'\n', QLatin1String("\\n"));
    return out;
}

} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
    reload();
}

// The content in memory stays, so a following updateFile() saves it under the new name even when
// the former file could not be read.
void IniFile::setFileName(const QString &name)
{
    m_fileName = name;
    m_readError.clear();
}

void IniFile::reload()
{
    // Cleared before any check, so each early return leaves an empty object, not the former
    // content. A missing file is no error: m_readError stays empty and updateFile() may create it.
    clear();
    m_readError.clear();
    if (m_fileName.isEmpty())
        return;
    const QFileInfo info(m_fileName);
    if (!info.exists())
        return;
    const auto failed = [&](const QString &why) {
        m_readError = QStringLiteral("Cannot read \"%1\": %2").arg(m_fileName, why);
        qWarning("%s", qPrintable(m_readError));
    };
    if (info.isDir()) {
        failed(QStringLiteral("it is a folder."));
        return;
    }
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        failed(f.errorString());
        return;
    }
    const QByteArray bytes = f.readAll();
    // readAll() returns what it got before a failure, so only the error state tells a partial read
    // from a full one. Parsing the part would let updateFile() drop the rest of the file.
    if (f.error() != QFileDevice::NoError) {
        failed(f.errorString());
        return;
    }
    parse(bytes);
}

void IniFile::parse(const QByteArray &bytes)
{
    clear();
    // A byte-order mark, as some editors write, is not part of the first line.
    QString text = from8BitFile(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    Section *current = nullptr;
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A header seen again continues the earlier section: after [A], [B], [a] the next keys
            // join A, which keeps its place and spelling. Adding may move the sections in memory,
            // so 'current' is taken anew here.
            current = &findOrAdd(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        if (!current) {
            m_leading << line; // text before the first section is kept as it stands
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Without '=' the position is -1, with a leading '=' it is 0 and the key would be empty;
        // such lines are kept raw, like comments, and stay out of lookups.
        if (eq <= 0 || line.startsWith(u';')) {
            current->lines.push_back({QString(), line, true});
            continue;
        }
        // The first '=' separates: "a = b=c" becomes key "a" with value "b=c".
        current->lines.push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
        current->indexed = false;
    }
}

QByteArray IniFile::serialize() const
{
    QString out;
    for (const QString &line : m_leading)
        out += line + QLatin1String("\r\n");
    for (const Section &s : m_sections) {
        out += u'[' + s.name + QLatin1String("]\r\n");
        for (const Line &l : s.lines) {
            if (l.deleted)
                continue;
            if (l.raw)
                out += l.value;
            else
                out += l.key + u'=' + l.value;
            out += QLatin1String("\r\n");
        }
        out += QLatin1String("\r\n");
    }
    return to8BitFile(out);
}

void IniFile::updateFile() const
{
    // The content in memory lacks what the unreadable file holds: writing it would
    // replace the whole file with the latest changes alone.
    if (!m_readError.isEmpty())
        throw Error(m_readError + QStringLiteral(" The file is left as it is; the changes are not saved."));
    saveFileAtomically(m_fileName, serialize());
}

// The name is remembered apart from the sections, so it also applies to one added later and
// outlasts clear() and reload(). An index already built holds case-folded keys, so it is marked
// stale and the next lookup rebuilds it.
void IniFile::setExactKeys(const QString &section)
{
    if (m_exactKeySections.contains(section, Qt::CaseInsensitive))
        return;
    m_exactKeySections << section;
    if (const Section *s = find(section))
        s->indexed = false;
}

// The form in which a key is looked up: as it stands in sections with exact keys,
// else case-folded.
QString IniFile::lookupKey(const Section &s, const QString &key) const
{
    if (m_exactKeySections.contains(s.name, Qt::CaseInsensitive))
        return key;
    return key.toCaseFolded();
}

// Maps each looked-up key to its first line and chains repeats through 'next'. With the lines a=1,
// b=2, A=3, a=4 and case ignored, the index holds a -> 0 and b -> 1, and the chain of a runs 0, 2,
// 3. Reads use the first line; deleteKey() walks the chain.
void IniFile::buildIndex(const Section &s) const
{
    s.index.clear();
    s.index.reserve(qsizetype(s.lines.size()));
    std::vector<int> last(s.lines.size(), -1); // per first line: the latest line of its chain
    for (int i = 0; i < int(s.lines.size()); ++i) {
        const Line &l = s.lines[size_t(i)];
        l.next = -1;
        if (l.raw || l.deleted)
            continue;
        const QString key = lookupKey(s, l.key);
        const auto it = s.index.constFind(key);
        if (it == s.index.cend()) {
            s.index.insert(key, i);
        } else {
            const int first = it.value();
            // While 'last' is -1 the first line is itself the tail. Remembering the tail spares a
            // walk along the chain for each repeat.
            const int tail = last[size_t(first)] < 0 ? first : last[size_t(first)];
            s.lines[size_t(tail)].next = i;
            last[size_t(first)] = i;
        }
    }
    s.indexed = true;
}

void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    for (int i = 0; i < int(m_sections.size()); ++i)
        m_sectionIndex.insert(m_sections[size_t(i)].name.toCaseFolded(), i);
}

void IniFile::checkEntry(const QString &section, const QString &key, const QString &value)
{
    // Brackets in a section name are accepted: parse() strips the outer pair alone, so [a]b] reads
    // back as a]b.
    if (hasLineBreak(section))
        throw Error(QStringLiteral("\"%1\" cannot be a section of an ini file: it contains a line break.")
                        .arg(shown(section)));
    const QString k = key.trimmed();
    const auto refuse = [&](const QString &why) {
        return Error(QStringLiteral("\"%1\" cannot be stored as a key of an ini file: %2").arg(shown(key), why));
    };
    if (k.isEmpty())
        throw refuse(QStringLiteral("it is empty."));
    if (k.contains(u'='))
        throw refuse(QStringLiteral("it contains \"=\"."));
    if (hasLineBreak(key)) // also at an end, where trimming would change the name
        throw refuse(QStringLiteral("it contains a line break."));
    if (k.size() != key.size()) // a file name such as "lake.kvp " would read back as another
        throw refuse(QStringLiteral("it starts or ends with a blank, which the file does not keep."));
    if (!holds8Bit(key))
        throw refuse(QStringLiteral("it contains a character that cannot be stored (an unpaired surrogate)."));
    if (k.startsWith(u'['))
        throw refuse(QStringLiteral("it starts with \"[\"."));
    if (k.startsWith(u';'))
        throw refuse(QStringLiteral("it starts with \";\"."));
    // Blanks around a value are not refused, unlike those around a key; writeString() trims them.
    if (hasLineBreak(value))
        throw Error(QStringLiteral("The value of \"%1\" cannot be stored in an ini file: it contains a line break.")
                        .arg(shown(key)));
    if (!holds8Bit(value) || !holds8Bit(section))
        throw Error(QStringLiteral("\"%1\" cannot be stored in an ini file: its section or value contains a character "
                                   "that cannot be stored (an unpaired surrogate).")
                        .arg(shown(key)));
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    const auto it = m_sectionIndex.constFind(section.toCaseFolded());
    return it == m_sectionIndex.cend() ? nullptr : &m_sections[size_t(it.value())];
}

IniFile::Section *IniFile::find(const QString &section)
{
    return const_cast<Section *>(std::as_const(*this).find(section));
}

// The reference points into m_sections and holds only until a section is added or erased.
IniFile::Section &IniFile::findOrAdd(const QString &section)
{
    if (Section *s = find(section))
        return *s;
    m_sections.push_back({section.trimmed(), {}});
    m_sectionIndex.insert(m_sections.back().name.toCaseFolded(), int(m_sections.size()) - 1);
    return m_sections.back();
}

// The first line of the key, -1 when there is none.
int IniFile::findKey(const Section &s, const QString &key) const
{
    // The index is mutable, so even a const read may write here; threads sharing one object need a
    // lock for reads too.
    if (!s.indexed)
        buildIndex(s);
    return s.index.value(lookupKey(s, key), -1);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = find(section);
    const int at = s ? findKey(*s, key) : -1;
    // The default stands in for a missing key only; a key with an empty value gives the empty
    // string. Of repeated keys the first line counts.
    return at < 0 ? def : s->lines[size_t(at)].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const Section *s = find(section);
    const int at = s ? findKey(*s, key) : -1;
    return at < 0 ? def : strToIntDef(s->lines[size_t(at)].value, def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Text that is no integer, such as "true", gives the default; "2" gives true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Checked before findOrAdd(), so a refused entry does not leave a new empty section behind.
    checkEntry(section, key, value);
    const QString k = key.trimmed();
    Section &s = findOrAdd(section);
    const int at = findKey(s, k);
    if (at >= 0) {
        Line &l = s.lines[size_t(at)];
        // The index stays valid, since the new spelling has the same looked-up form as the old
        // one. Later lines repeating the key are left alone; reads do not reach them.
        l.key = k;
        l.value = value.trimmed();
        return;
    }
    s.lines.push_back({k, value.trimmed()});
    s.index.insert(lookupKey(s, k), int(s.lines.size()) - 1); // findKey() left it built
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString &section) const
{
    return find(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const Section *s = find(section);
    return s && findKey(*s, key) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : m_sections)
        out << s.name;
    return out;
}

QStringList IniFile::readSection(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Line &l : s->lines)
            if (!l.raw && !l.deleted)
                out << l.key;
    return out;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Line &l : s->lines)
            if (!l.raw && !l.deleted)
                out << l.key + u'=' + l.value;
    return out;
}

void IniFile::eraseSection(const QString &section)
{
    // Erasing moves the later sections down, so their stored positions must be renewed.
    if (std::erase_if(m_sections, [&](const Section &s) { return sameName(s.name, section); }) > 0)
        rebuildSectionIndex();
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    Section *s = find(section);
    if (!s)
        return;
    const int first = findKey(*s, key);
    if (first < 0)
        return;
    // The lines are only marked, so deleting many keys one by one stays linear; once
    // half of the section is marked it is compacted and its index built anew.
    for (int at = first; at >= 0; at = s->lines[size_t(at)].next) {
        s->lines[size_t(at)].deleted = true;
        ++s->deleted;
    }
    // Without this, writeString() would find the marked line and store the value where serialize()
    // skips it; now it appends a new line.
    s->index.remove(lookupKey(*s, key));
    // Of 100 lines, the 65th deletion compacts the section (65 > 64 and 130 > 100); of 200 lines,
    // it takes 101. Compacting shifts the line positions, so the index cannot be kept.
    if (s->deleted > 64 && size_t(s->deleted) * 2 > s->lines.size()) {
        std::erase_if(s->lines, [](const Line &l) { return l.deleted; });
        s->deleted = 0;
        s->indexed = false;
    }
}

} // namespace kv
