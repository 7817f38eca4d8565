/*
 * Stores named water presets as sections of an ini file: Param1 to Param3 as TRUE or FALSE, Param4
 * to Param9 as whole numbers. Saving and deleting change m_ini in memory first and then call
 * write(), which updates the file or, on failure, reloads m_ini and rethrows. Loading fills a copy
 * of the caller's parameters and hands it over only when every number was read.
 */
#include "studio/uWaveSettingManager.h"

#include "engine/uConfig.h"
#include "platform/core/Error.h"
#include "platform/core/FilePaths.h"
#include "platform/core/Folders.h"

#include <array>

namespace {

QString boolText(uint8_t on)
{
    return on ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// A whole decimal number: optional sign and digits, surrounding blanks allowed.
bool parseDecimal(const QString &text, int32_t &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // isDigit also accepts digits of other scripts, hence the limit to codes below 128. A sign
        // counts only in first place: "-12" passes, "1-2" does not.
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == u'-' || c == u'+')))
            return false;
    }
    // toInt still refuses a lone sign or a number outside the int range; out then keeps its value.
    bool ok = false;
    const int v = t.toInt(&ok, 10);
    if (ok)
        out = v;
    return ok;
}

} // namespace

TWaveSettingManager::TWaveSettingManager() : TWaveSettingManager(GetStudioDir() + QStringLiteral("WaveSetting.ini")) {}

TWaveSettingManager::TWaveSettingManager(const QString &fileName) : m_ini(fileName) {}

// Returns why a name cannot be used, worded to complete the message in SavePreset, or an empty
// string when it can. The name becomes a section header, which a ']' would end early and a line
// break would split.
QString TWaveSettingManager::CheckName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("the name is empty");
    if (name.contains(u']'))
        return QStringLiteral("it holds ']'");
    if (name.contains(u'\r') || name.contains(u'\n'))
        return QStringLiteral("it holds a line break");
    if (name.trimmed() != name)
        return QStringLiteral("it begins or ends with blanks");
    return {};
}

// Sets the same nine values a preset stores and leaves anything else in w alone.
void TWaveSettingManager::SetDefaults(TWaveParam &w)
{
    w.Vertical = 1;
    w.Perspective = 1;
    w.Horizontal = 0;
    w.Ripple = 360;
    w.Speed = 15;
    w.Frequency = 17;
    w.Amplitude = 6;
    w.Direction = 1;
    w.Distortion = 0;
}

void TWaveSettingManager::write()
{
    // Making the folder is inside the try as well, so a failure there also undoes the change in
    // memory.
    try {
        kv::ensureFolder(kv::extractFilePath(m_ini.fileName()));
        m_ini.updateFile();
    } catch (...) {
        // Memory goes back to what the file holds, so the menus never list a
        // preset the file lacks.
        m_ini.reload();
        // Rethrown so that SavePreset and DeletePreset do not return as if the file had been
        // updated.
        throw;
    }
}

void TWaveSettingManager::SavePreset(const QString &name, const TWaveParam &w)
{
    // Checked before the first write, so a refused name changes nothing in memory.
    const QString why = CheckName(name);
    if (!why.isEmpty())
        throw kv::Error(QStringLiteral("The water setting \"%1\" cannot be stored: %2.").arg(name, why));
    m_ini.writeString(name, QStringLiteral("Param1"), boolText(w.Vertical));
    m_ini.writeString(name, QStringLiteral("Param2"), boolText(w.Perspective));
    m_ini.writeString(name, QStringLiteral("Param3"), boolText(w.Horizontal));
    m_ini.writeInteger(name, QStringLiteral("Param4"), w.Ripple);
    m_ini.writeInteger(name, QStringLiteral("Param5"), w.Speed);
    m_ini.writeInteger(name, QStringLiteral("Param6"), w.Frequency);
    m_ini.writeInteger(name, QStringLiteral("Param7"), w.Amplitude);
    m_ini.writeInteger(name, QStringLiteral("Param8"), w.Direction);
    m_ini.writeInteger(name, QStringLiteral("Param9"), w.Distortion);
    write();
}

void TWaveSettingManager::LoadPreset(const QString &name, TWaveParam &w) const
{
    // A flag that is missing or holds other text reads as 0 and is not treated as damage; case and
    // surrounding blanks do not matter.
    auto flag = [&](const char *key) -> uint8_t {
        return m_ini.readString(name, QString::fromLatin1(key), QString()).trimmed().toUpper() ==
               QLatin1String("TRUE");
    };
    // The pointers below lead into this copy, so a bad Param9 after eight good values still leaves
    // w as it was.
    TWaveParam read = w;
    read.Vertical = flag("Param1");
    read.Perspective = flag("Param2");
    read.Horizontal = flag("Param3");
    const std::array<std::pair<const char *, int32_t *>, 6> numbers = {{{"Param4", &read.Ripple},
                                                                        {"Param5", &read.Speed},
                                                                        {"Param6", &read.Frequency},
                                                                        {"Param7", &read.Amplitude},
                                                                        {"Param8", &read.Direction},
                                                                        {"Param9", &read.Distortion}}};
    for (const auto &[key, field] : numbers) {
        const QString k = QString::fromLatin1(key);
        // Numbers have no default: a missing key, or text such as "12px", stops the load and names
        // the first bad key.
        if (!m_ini.valueExists(name, k) || !parseDecimal(m_ini.readString(name, k, QString()), *field))
            throw kv::Error(QStringLiteral("The preset \"%1\" is damaged: %2").arg(name, k));
    }
    w = read;
}

void TWaveSettingManager::DeletePreset(const QString &name)
{
    // Erases in memory only; if write() then fails, its reload brings the preset back.
    m_ini.eraseSection(name);
    write();
}

QStringList TWaveSettingManager::ListPresets() const
{
    // Each section counts as a preset and its values are not checked here, so a damaged one is
    // listed and fails only in LoadPreset.
    return m_ini.sections();
}
