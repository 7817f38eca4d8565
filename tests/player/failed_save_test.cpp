// The player's writers when the disk refuses part of a save: each one reports the
// file and the system's reason and leaves the old file as it was.
#include "PlayerFixtures.h"

#include "engine/uConfig.h"
#include "platform/core/Folders.h"
#include "player/uPlaylistFile.h"
#include "player/uProjectPackage.h"
#include "player/uSpeedFile.h"
#include "support/FailedSave.h"
#include "support/Sandbox.h"

#include <functional>
#include <gtest/gtest.h>

// Puts four writers (playlist, settings, area speeds and package body) through the same
// failing-save helper inside one sandbox. Each target file already holds known content before its
// save starts, so a kept file can be told from one that was never written.
TEST(FailedSave, PlayerWritersKeepTheOldFile)
{
    kvtest::Sandbox box;
    QStringList many;
    // The playlist save and the settings save both write these hundred paths, far more than their
    // old files hold.
    for (int i = 0; i < 100; ++i)
        many << QStringLiteral("/pictures/picture %1.kvp").arg(i);

    const QString playlist = box.writeFile("lists/old.kpl", "/pictures/one.kvp=1\r\n");
    kvtest::expectSaveFailsKeepingTheFile(playlist, [&] { SavePlaylistFile(playlist, many); });

    const QString settings = box.writeFile("Windows/Kelvara.ini", "[CONFIG]\r\nDURATION=45\r\n[CATALOG]\r\n");
    // The config below writes to its default file, so the test stops unless that is the file being
    // watched.
    ASSERT_EQ(TConfig::DefaultFileName(), settings);
    kvtest::expectSaveFailsKeepingTheFile(settings, [&] {
        TConfig config;
        for (const QString &p : many)
            config.AddToCatalog(p);
        config.UpdateFile();
    });

    kv::ensureFolder(box.path("pics"));
    const QString project = kvtest::writeTestProject(box.path("pics/lake.kvp"));
    kvtest::expectSaveFailsKeepingTheFile(project, [&] { WriteAreaSpeeds(project, {1, 2, 3, 4}); });

    const QString package = box.writeFile("lake.kvi", "lake.kvp\r\n" + kvtest::Sandbox::readFile(project));
    const QString installed = box.writeFile("pics/installed.kvp", "an older project");
    kvtest::expectSaveFailsKeepingTheFile(installed, [&] { CopyPackageBody(package, installed); });
}
