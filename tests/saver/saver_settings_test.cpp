// The per-screensaver settings file: its name, when the configuration window may
// use it, what each reader makes of it and what the writers put in it.
#include "saver/uSaverSettings.h"

#include "creator/project/uCreatorProject.h"
#include "platform/core/Error.h"
#include "saver/uKVThumbnail2.h"
#include "support/Sandbox.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Three pictures and settings that differ from every default the show uses.
void threePictures(TKVCProject &p)
{
    // Enabled runs parallel to Files, with one "TRUE" or "FALSE" for each picture, so the two
    // lists must have the same length.
    p.FileList.Files = {"KVImage1.jpg", "KVImage2.kvp", "KVImage3.jpg"};
    p.FileList.Enabled = {"TRUE", "TRUE", "TRUE"};
    // Stretch without Proportional corresponds to ImageSize 1 in the settings file, and the speed
    // of 100 to position 10.
    p.Setting.Stretch = true;
    p.Setting.Proportional = false;
    p.Setting.Speed = 100;
    p.Setting.DirectX = false;
    p.Setting.DirectXQuality = 2;
    p.Setting.ShowImageMode = 1;
    p.Setting.Duration = 30;
    p.Setting.Sound = true;
    p.Setting.Music = false;
    p.Setting.Transition = true;
}

} // namespace

TEST(SaverSettingsFile, NameCutsTheExtensionOfTheFileNameOnly)
{
    kvtest::Sandbox box;
    QDir().mkpath(box.path("My.Folder"));
    struct Case {
        // Only the part after the last dot of the file name goes: "My.Sea.scr" gives "My.Sea.ini",
        // while the dot in "My.Folder/Sea" belongs to the folder and stays.
        const char *program, *settings;
    } cases[] = {
        {"Windows/Sea.scr", "Windows/Sea.ini"},
        {"Windows/My.Sea.scr", "Windows/My.Sea.ini"},
        {"Windows/Sea", "Windows/Sea.ini"},
        {"My.Folder/Sea", "My.Folder/Sea.ini"},
        {"My.Folder/Sea.SCR", "My.Folder/Sea.ini"},
    };
    for (const Case &c : cases) {
        const QString program = box.writeFile(c.program, "program");
        EXPECT_EQ(SaverSettingsFileName(program), box.path(c.settings)) << c.program;
        // The name does not depend on whether the program is there.
        QFile::remove(program);
        EXPECT_EQ(SaverSettingsFileName(program), box.path(c.settings)) << c.program;
    }
}

TEST(SaverSettingsFile, StoredForScreensaversAndTheConfigureSwitch)
{
    struct Case {
        // A .scr program stores with or without an argument, an .exe only with exactly "/c"; upper
        // and lower case are alike in both. "/c:123" does not count, nor does a .scr in front of
        // another extension.
        const char *program, *arg;
        bool stored;
    } cases[] = {
        {"/w/Sea.scr", "", true},       {"/w/Sea.SCR", "/S", true},   {"/w/Sea.exe", "/c", true},
        {"/w/Sea.exe", "/C", true},     {"/w/Sea.exe", "/c:123", false}, {"/w/Sea.exe", "", false},
        {"/w/Sea.scr.exe", "", false},  {"/w/Sea", "/P", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SaverSettingsStored(c.program, c.arg), c.stored) << c.program << " " << c.arg;
}

TEST(SaverSettingsFile, SpeedPositionOfAProjectSpeed)
{
    // Speeds beyond the ends are clamped: 0 gives position 0 and 1000 gives 20. Speeds in between
    // take a nearby position, so 101 stays at 10, and the step from 3 to 4 falls between 47 and
    // 48.
    const std::pair<int, int> cases[] = {{100, 10}, {10, 0}, {500, 20}, {45, 3}, {101, 10}, {1000, 20},
                                         {0, 0},    {47, 3}, {48, 4}};
    for (const auto &[speed, position] : cases)
        EXPECT_EQ(SaverSpeedPosition(speed), position) << speed;
}

TEST(SaverSettingsFile, DialogValuesComeFromTheProjectOverlaidByTheFile)
{
    kvtest::Sandbox box;
    TKVCProject p;
    threePictures(p);
    const QString program = box.path("Windows/Sea.scr");
    const TSaverSettingsFile file(program, "");
    TSaverSettingValues v;

    // A missing file is not a failure: the reader returns true and fills v from the project alone.
    ASSERT_TRUE(file.ReadSaverSettings(p, v)); // no file yet
    TSaverSettingValues fromProject;
    // ImageSize folds two project flags into one number: 0 is no stretching, 1 is stretching
    // freely, 2 is stretching with the proportions kept.
    fromProject.ImageSize = 1;
    fromProject.ImageMode = 1;
    fromProject.DirectX = false;
    fromProject.Transition = true;
    fromProject.Music = false;
    fromProject.Sound = true;
    fromProject.DirectXQuality = 2;
    fromProject.Duration = 30;
    fromProject.SpeedPosition = 10;
    EXPECT_EQ(v, fromProject);

    box.writeFile("Windows/Sea.ini", "[Setting]\r\nImageSize=2\r\nSpeed=4\r\nMusic=1\r\nDuration=7\r\n");
    ASSERT_TRUE(file.ReadSaverSettings(p, v));
    // Keys the file lacks, such as Sound and DirectX here, keep the project's values. Speed in the
    // file is a position from 0 to 20, not a project speed.
    TSaverSettingValues expected = fromProject;
    expected.ImageSize = 2;
    expected.SpeedPosition = 4;
    expected.Music = true;
    expected.Duration = 7;
    EXPECT_EQ(v, expected);

    // Outside the storing condition: the project's values and false.
    EXPECT_FALSE(TSaverSettingsFile(box.path("Windows/Sea.exe"), "").ReadSaverSettings(p, v));
    // Before the call v held the overlaid values, and Sea.exe leads to the same Sea.ini. Equality
    // therefore shows that v is filled anew and that the file has no say.
    EXPECT_EQ(v, fromProject);
}

TEST(SaverSettingsFile, WritersPutTheKeysInOrderAndOnlyWhenStored)
{
    kvtest::Sandbox box;
    const TSaverSettingsFile file(box.path("Windows/Sea.scr"), "");
    TSaverSettingValues v;
    v.ImageSize = 2;
    v.ImageMode = 3;
    v.SpeedPosition = 20;
    v.Sound = false;
    v.Music = true;
    v.Transition = false;
    v.Duration = 999;
    v.DirectX = false;
    v.DirectXQuality = 0;
    // Writing the index first puts it at the head of the section. WriteSaverSettings then adds its
    // keys behind it and must leave Index as it is.
    file.WritePictureIndex(2);
    file.WriteSaverSettings(v);
    EXPECT_EQ(kvtest::Sandbox::readFile(file.FileName()),
              QByteArray("[Setting]\r\nIndex=2\r\nImageSize=2\r\nImageMode=3\r\nSpeed=20\r\nSound=0\r\nMusic=1\r\n"
                         "Transition=0\r\nDuration=999\r\nDirectX=0\r\nDirectXQuality=0\r\n\r\n"));

    // "/S" does not make an .exe store anything: both writers return without raising and create no
    // file.
    const TSaverSettingsFile exe(box.path("Windows/Other.exe"), "/S");
    exe.WriteSaverSettings(v);
    exe.WritePictureIndex(1);
    EXPECT_FALSE(QFile::exists(exe.FileName()));
}

TEST(SaverSettingsFile, AFileThatCannotBeWrittenRaises)
{
    kvtest::Sandbox box;
    // A folder where the file should be: no write succeeds, also for root.
    QDir().mkpath(box.path("Windows/Sea.ini"));
    const TSaverSettingsFile file(box.path("Windows/Sea.scr"), "");
    EXPECT_THROW(file.WriteSaverSettings(TSaverSettingValues{}), kv::Error);
    EXPECT_THROW(file.WritePictureIndex(1), kv::Error);
}

TEST(SaverSettingsFile, PictureIndexOutsideTheListReadsAsTheFirst)
{
    kvtest::Sandbox box;
    const TSaverSettingsFile file(box.path("Windows/Sea.scr"), "");
    EXPECT_EQ(file.ReadPictureIndex(3), 0);
    // With three pictures the valid indexes are 0 to 2, so 3 is the first one outside. Only the
    // first pair names its type; the others take it over.
    for (const auto &[stored, read] : {std::pair{"2", 2}, {"3", 0}, {"-1", 0}, {"x", 0}}) {
        box.writeFile("Windows/Sea.ini", QByteArray("[Setting]\r\nIndex=") + stored + "\r\n");
        EXPECT_EQ(file.ReadPictureIndex(3), read) << stored;
        // The same Sea.ini is there, but for an .exe even the valid index 2 reads as 0.
        EXPECT_EQ(TSaverSettingsFile(box.path("Windows/Sea.exe"), "").ReadPictureIndex(3), 0);
    }
}

TEST(SaverSettingsFile, UncheckedPicturesGoToFilesAsEmptyKeys)
{
    kvtest::Sandbox box;
    const TSaverSettingsFile file(box.path("Windows/Sea.scr"), "");
    const QStringList files = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
    TKVThumbnail2 grid;
    grid.SetFiles(&files);
    for (int i = 0; i < 5; ++i)
        grid.SetChecked(i, i != 3 && i != 1);
    // The old keys 0 and 4 belong to pictures that are checked in the grid. The writer has to
    // replace the whole section, since a key left behind would count as unchecked, and it must
    // keep Index in the other section.
    box.writeFile("Windows/Sea.ini", "[Files]\r\n0=\r\n4=\r\n[Setting]\r\nIndex=1\r\n");
    file.WriteUncheckedFiles(grid);
    EXPECT_EQ(kvtest::Sandbox::readFile(file.FileName()), QByteArray("[Setting]\r\nIndex=1\r\n\r\n[Files]\r\n1=\r\n3=\r\n\r\n"));

    // Read back onto a grid whose flags say otherwise; "02" counts as item 2, keys
    // outside the list are passed over.
    box.writeFile("Windows/Sea.ini", "[Files]\r\n1=\r\n02=\r\n9=\r\n-1=\r\n");
    TKVThumbnail2 other;
    other.SetFiles(&files);
    file.ReadUncheckedFiles(other);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(other.GetChecked(i), i != 1 && i != 2) << i;

    // Outside the storing condition the grid keeps its flags and nothing is written.
    const TSaverSettingsFile exe(box.path("Windows/Sea.exe"), "");
    // The file names items 1 and 2 while this grid has 1 and 3 unchecked, so a read or a write
    // that went through would show in one of the checks below.
    exe.ReadUncheckedFiles(grid);
    exe.WriteUncheckedFiles(grid);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(grid.GetChecked(i), i != 3 && i != 1);
    EXPECT_EQ(kvtest::Sandbox::readFile(file.FileName()), QByteArray("[Files]\r\n1=\r\n02=\r\n9=\r\n-1=\r\n"));
}

TEST(SaverSettingsFile, TheShowAppliesTheFileToTheProject)
{
    struct Case {
        const char *name;
        const char *ini; // nullptr: no file
        QStringList enabled;
        bool stretch, proportional;
        int speed, mode;
        bool directX;
        int quality;
    };
    const QStringList all = {"TRUE", "TRUE", "TRUE"};
    // Once a file exists, missing DirectX keys read as true and 1 and not as the project's false
    // and 2. [Files] counts in mode 2 only, where keys 0, 2 and 7 leave just the second of three
    // pictures. Mode 3 enables the picture at Index alone, and Index 3 falls back to the first.
    // Speed turns from position to project speed, 0 into 10 and 20 into 500, while 21 leaves the
    // project's 100.
    const Case cases[] = {
        {"no file", nullptr, all, true, false, 100, 1, false, 2},
        {"only the window's keys", "[Setting]\r\nIndex=1\r\n[Files]\r\n0=\r\n", all, true, false, 100, 1, true, 1},
        {"single picture", "[Setting]\r\nImageMode=3\r\nIndex=2\r\n", {"FALSE", "FALSE", "TRUE"}, true, false, 100, 3,
         true, 1},
        {"single, index past the end", "[Setting]\r\nImageMode=3\r\nIndex=3\r\n", {"TRUE", "FALSE", "FALSE"}, true,
         false, 100, 3, true, 1},
        {"favourites", "[Setting]\r\nImageMode=2\r\n[Files]\r\n0=\r\n2=\r\n7=\r\n", {"FALSE", "TRUE", "FALSE"}, true,
         false, 100, 2, true, 1},
        {"favourites, none left", "[Setting]\r\nImageMode=2\r\n[Files]\r\n0=\r\n1=\r\n02=\r\n",
         {"FALSE", "FALSE", "FALSE"}, true, false, 100, 2, true, 1},
        {"all random with keys", "[Setting]\r\nImageMode=0\r\n[Files]\r\n0=\r\n", all, true, false, 100, 0, true, 1},
        {"slowest", "[Setting]\r\nSpeed=0\r\n", all, true, false, 10, 1, true, 1},
        {"fastest", "[Setting]\r\nSpeed=20\r\n", all, true, false, 500, 1, true, 1},
        {"speed off the table", "[Setting]\r\nSpeed=21\r\n", all, true, false, 100, 1, true, 1},
        {"own size", "[Setting]\r\nImageSize=0\r\nDirectX=0\r\nDirectXQuality=0\r\n", all, false, false, 100, 1,
         false, 0},
        {"stretch keeping proportions", "[Setting]\r\nImageSize=2\r\n", all, true, true, 100, 1, true, 1},
    };
    for (const Case &c : cases) {
        kvtest::Sandbox box;
        const QString ini = box.path("Windows/Sea.ini");
        // The sandbox is new in each pass, so a case without a file cannot pick up the one of an
        // earlier case.
        if (c.ini)
            box.writeFile("Windows/Sea.ini", c.ini);
        TKVCProject p;
        threePictures(p);
        ApplySaverSettings(p, ini);
        EXPECT_EQ(p.FileList.Enabled, c.enabled) << c.name;
        EXPECT_EQ(p.Setting.Stretch, c.stretch) << c.name;
        EXPECT_EQ(p.Setting.Proportional, c.proportional) << c.name;
        EXPECT_EQ(p.Setting.Speed, c.speed) << c.name;
        EXPECT_EQ(p.Setting.ShowImageMode, c.mode) << c.name;
        EXPECT_EQ(p.Setting.DirectX, c.directX) << c.name;
        EXPECT_EQ(p.Setting.DirectXQuality, c.quality) << c.name;
        // No case has a key for Duration or Sound, so the project's own values must come through.
        EXPECT_EQ(p.Setting.Duration, 30) << c.name;
        EXPECT_TRUE(p.Setting.Sound) << c.name;
    }
}

TEST(SaverSettingsFile, DisplaySettingsLeaveThePictureChoiceAlone)
{
    kvtest::Sandbox box;
    // If the picture choice were applied, these keys would set mode 2 and disable the first
    // picture. The display keys stand in the same section and do take effect: position 0 becomes
    // speed 10.
    box.writeFile("Windows/Sea.ini",
                  "[Setting]\r\nImageMode=2\r\nIndex=0\r\nImageSize=0\r\nSpeed=0\r\nDuration=5\r\n[Files]\r\n0=\r\n");
    TKVCProject p;
    threePictures(p);
    ApplySaverDisplaySettings(p, box.path("Windows/Sea.ini"));
    EXPECT_EQ(p.FileList.Enabled, QStringList({"TRUE", "TRUE", "TRUE"}));
    EXPECT_EQ(p.Setting.ShowImageMode, 1);
    EXPECT_FALSE(p.Setting.Stretch);
    EXPECT_EQ(p.Setting.Speed, 10);
    EXPECT_EQ(p.Setting.Duration, 5);
}
