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

void IniFile::setFileName(const QString &name)
{
    m_fileName = name;
    m_readError.clear();
}

void IniFile::reload()
{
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
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    QString text = from8Bit(bytes.constData() + skip, bytes.size() - skip);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    Section *current = nullptr;
    for (const QString &rawLine : text.split(u'\n')) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            current = find(name);
            if (!current) {
                m_sections.push_back({name, {}});
                current = &m_sections.back();
            }
            continue;
        }
        if (!current) {
            m_leading << line; // text before the first section is kept as it stands
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || line.startsWith(u';')) {
            current->lines.push_back({QString(), line, true});
            continue;
        }
        current->lines.push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), false});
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
            if (l.raw)
                out += l.value;
            else
                out += l.key + u'=' + l.value;
            out += QLatin1String("\r\n");
        }
        out += QLatin1String("\r\n");
    }
    return to8Bit(out);
}

void IniFile::updateFile() const
{
    // The content in memory lacks what the unreadable file holds: writing it would
    // replace the whole file with the latest changes alone.
    if (!m_readError.isEmpty())
        throw Error(m_readError + QStringLiteral(" The file is left as it is; the changes are not saved."));
    saveFileAtomically(m_fileName, serialize());
}

void IniFile::setExactKeys(const QString &section)
{
    if (!m_exactKeySections.contains(section, Qt::CaseInsensitive))
        m_exactKeySections << section;
}

bool IniFile::sameKey(const Section &s, const QString &a, const QString &b) const
{
    if (m_exactKeySections.contains(s.name, Qt::CaseInsensitive))
        return a == b;
    return sameName(a, b);
}

void IniFile::checkEntry(const QString &section, const QString &key, const QString &value)
{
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
    if (k.startsWith(u'['))
        throw refuse(QStringLiteral("it starts with \"[\"."));
    if (k.startsWith(u';'))
        throw refuse(QStringLiteral("it starts with \";\"."));
    if (hasLineBreak(value))
        throw Error(QStringLiteral("The value of \"%1\" cannot be stored in an ini file: it contains a line break.")
                        .arg(shown(key)));
}

const IniFile::Section *IniFile::find(const QString &section) const
{
    for (const Section &s : m_sections)
        if (sameName(s.name, section))
            return &s;
    return nullptr;
}

IniFile::Section *IniFile::find(const QString &section)
{
    return const_cast<Section *>(std::as_const(*this).find(section));
}

const IniFile::Line *IniFile::findKey(const Section &s, const QString &key) const
{
    for (const Line &l : s.lines)
        if (!l.raw && sameKey(s, l.key, key))
            return &l;
    return nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = find(section);
    if (!s)
        return def;
    const Line *l = findKey(*s, key);
    return l ? l->value : def;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const Section *s = find(section);
    const Line *l = s ? findKey(*s, key) : nullptr;
    return l ? strToIntDef(l->value, def) : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    checkEntry(section, key, value);
    const QString k = key.trimmed();
    Section *s = find(section);
    if (!s) {
        m_sections.push_back({section.trimmed(), {}});
        s = &m_sections.back();
    }
    if (auto *l = const_cast<Line *>(findKey(*s, k))) {
        l->key = k;
        l->value = value.trimmed();
        return;
    }
    s->lines.push_back({k, value.trimmed(), false});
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
    return s && findKey(*s, key);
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
            if (!l.raw)
                out << l.key;
    return out;
}

QStringList IniFile::readSectionValues(const QString &section) const
{
    QStringList out;
    if (const Section *s = find(section))
        for (const Line &l : s->lines)
            if (!l.raw)
                out << l.key + u'=' + l.value;
    return out;
}

void IniFile::eraseSection(const QString &section)
{
    std::erase_if(m_sections, [&](const Section &s) { return sameName(s.name, section); });
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    if (Section *s = find(section))
        std::erase_if(s->lines, [&](const Line &l) { return !l.raw && sameKey(*s, l.key, key); });
}

} // namespace kv
