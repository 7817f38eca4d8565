/*
 * Builds a temporary folder tree and points environment variables into it, keeping their earlier
 * state in m_saved. The destructor body puts that state back before the m_dir member removes the
 * folder.
 */
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace kvtest {

Sandbox::Sandbox()
{
    // Thrown before any variable is changed, as the destructor does not run for a half-built
    // sandbox.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    for (const char *sub : {"Windows", "Program Files", "tmp", "config"})
        QDir(root()).mkpath(QString::fromLatin1(sub));
    setEnv("KV_WINDOWS_DIR", path(QStringLiteral("Windows")));
    setEnv("KV_PROGRAM_FILES_DIR", path(QStringLiteral("Program Files")));
    setEnv("KV_TEMP_DIR", path(QStringLiteral("tmp")));
    setEnv("KV_REGISTRY_FILE", path(QStringLiteral("config/registry.ini")));
}

Sandbox::~Sandbox()
{
    for (const auto &[name, old] : m_saved) {
        // A variable that was unset is removed again, not left set to an empty value.
        if (old.first)
            qputenv(name.constData(), old.second);
        else
            qunsetenv(name.constData());
    }
}

void Sandbox::setEnv(const char *name, const QString &value)
{
    // Only the first call for a name saves its value; a second would otherwise record the
    // sandbox's own.
    if (!m_saved.count(name))
        m_saved[name] = {qEnvironmentVariableIsSet(name), qgetenv(name)};
    qputenv(name, QFile::encodeName(value));
}

QString Sandbox::root() const
{
    return m_dir.path() + u'/';
}

QString Sandbox::path(const QString &relative) const
{
    return root() + relative;
}

QString Sandbox::writeFile(const QString &relative, const QByteArray &content) const
{
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        throw std::runtime_error("cannot write test file");
    return full;
}

QByteArray Sandbox::readFile(const QString &p)
{
    QFile f(p);
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace kvtest
