// Which file a sound slot's name stands for: bare names in the shared sounds
// folder, paths of this system as they are, and names written on Windows (other
// letter case, full Windows paths) found by their bare name in the sounds folder.
#include "engine/uKVProject.h"
#include "support/Sandbox.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(SoundPath, StoredNamesResolveToTheseFiles)
{
    kvtest::Sandbox box;
    const QString sounds = QStringLiteral("Program Files/Quorvel/Common/Sounds/");
    for (const char *name : {"Bird1.wav", "Surf.wav", "surf.wav", "\xc3\xa9t\xc3\xa9.wav", ".hidden.wav"})
        box.writeFile(sounds + QString::fromUtf8(name), "RIFF");
    QDir().mkpath(box.path(sounds + QStringLiteral("Rain.wav"))); // a folder, not a sound
    box.writeFile(QStringLiteral("elsewhere/Bird1.wav"), "RIFF");

    // "$" at the start stands for the sandbox root.
    struct Row {
        const char *stored;
        const char *expected;
    };
    const Row rows[] = {
        {"Bird1.wav", "$Program Files/Quorvel/Common/Sounds/Bird1.wav"},
        {"BIRD1.WAV", "$Program Files/Quorvel/Common/Sounds/Bird1.wav"},
        {"bird1.wav", "$Program Files/Quorvel/Common/Sounds/Bird1.wav"},
        // An exact match wins over one in another case; among several in other
        // cases the first in code-point order is taken.
        {"Surf.wav", "$Program Files/Quorvel/Common/Sounds/Surf.wav"},
        {"surf.wav", "$Program Files/Quorvel/Common/Sounds/surf.wav"},
        {"SURF.WAV", "$Program Files/Quorvel/Common/Sounds/Surf.wav"},
        {"\xc3\x89T\xc3\x89.WAV", "$Program Files/Quorvel/Common/Sounds/\xc3\xa9t\xc3\xa9.wav"},
        {".HIDDEN.wav", "$Program Files/Quorvel/Common/Sounds/.hidden.wav"},
        // Not there in any case: the name in the sounds folder, as written.
        {"Missing.wav", "$Program Files/Quorvel/Common/Sounds/Missing.wav"},
        {"rain.wav", "$Program Files/Quorvel/Common/Sounds/rain.wav"},
        {"Rain.wav", "$Program Files/Quorvel/Common/Sounds/Rain.wav"}, // there as written, if no sound
        // Full Windows paths and drive-relative names from projects made on Windows.
        {"C:\\Program Files\\Quorvel\\Common\\Sounds\\Bird1.wav", "$Program Files/Quorvel/Common/Sounds/Bird1.wav"},
        {"c:\\kelvara\\sounds\\bird1.wav", "$Program Files/Quorvel/Common/Sounds/Bird1.wav"},
        {"D:\\My Sounds\\SURF.wav", "$Program Files/Quorvel/Common/Sounds/Surf.wav"},
        {"\\\\server\\share\\Bird1.wav", "$Program Files/Quorvel/Common/Sounds/Bird1.wav"},
        {"D:Bird1.wav", "$Program Files/Quorvel/Common/Sounds/Bird1.wav"},
        {"C:/Sounds/surf.wav", "$Program Files/Quorvel/Common/Sounds/surf.wav"},
        // ... kept as stored when the sounds folder has no such file.
        {"C:\\Sounds\\Missing.wav", "C:\\Sounds\\Missing.wav"},
        {"C:\\Sounds\\Rain.wav", "C:\\Sounds\\Rain.wav"},
        {"C:\\Sounds\\", "C:\\Sounds\\"},
        {"C:\\Sounds\\..", "C:\\Sounds\\.."},
        // Paths of this system stay as they are, found or not.
        {"$elsewhere/Bird1.wav", "$elsewhere/Bird1.wav"},
        {"$elsewhere/bird1.wav", "$elsewhere/bird1.wav"},
        {"$elsewhere/Surf.wav", "$elsewhere/Surf.wav"},
        {"elsewhere/Bird1.wav", "elsewhere/Bird1.wav"},
    };
    const auto expand = [&](const char *text) {
        QString s = QString::fromUtf8(text);
        if (s.startsWith(u'$'))
            s = box.root() + s.mid(1);
        return s;
    };
    for (const Row &r : rows)
        EXPECT_EQ(TProject::GetSoundPath(expand(r.stored)).toStdString(), expand(r.expected).toStdString()) << r.stored;
}
