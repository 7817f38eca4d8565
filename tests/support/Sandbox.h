#pragma once
// A private set of the suite's folders for one test: the Windows folder, the maker
// root, the temporary folder and the registry store all live in a fresh temporary
// folder, and the environment points the suite there until the sandbox ends.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

namespace kvtest {

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;

    // Root of the sandbox, ending in '/'.
    QString root() const;
    // root() + relative path
    QString path(const QString &relative) const;
    // Writes a file (folders made as needed) and returns its full path.
    QString writeFile(const QString &relative, const QByteArray &content) const;
    static QByteArray readFile(const QString &path);

private:
    void setEnv(const char *name, const QString &value);
    QTemporaryDir m_dir;
    std::map<QByteArray, std::pair<bool, QByteArray>> m_saved;
};

} // namespace kvtest
