#include "platform/core/IniFile.h"

#include "platform/core/AtomicSave.h"
#include "platform/core/Numeric.h"
#include "platform/core/TextCodec.h"

#include <QFile>

namespace kv {
namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(const QString &fileName) : m_fileName(fileName)
{
    reload();
}

void IniFile::reload()
{
    m_sections.clear();
    QFile f(m_fileName);
    if (m_fileName.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    parse(f.readAll());
}

void IniFile::parse(const QByteArray &bytes)
{
    m_sections.clear();
    QString text = fromAnsi(bytes);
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
        if (!current)
            continue; // text before the first section has no place in the model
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
    return toAnsi(out);
}

void IniFile::updateFile() const
{
    saveFileAtomically(m_fileName, serialize());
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

const IniFile::Line *IniFile::findKey(const Section &s, const QString &key)
{
    for (const Line &l : s.lines)
        if (!l.raw && sameName(l.key, key))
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
        std::erase_if(s->lines, [&](const Line &l) { return !l.raw && sameName(l.key, key); });
}

} // namespace kv
