#include "saver/uKVCSaverApp.h"

#include "creator/project/uCreatorProject.h"
#include "engine/uCommonUtil.h"
#include "engine/uProjectPreload.h"
#include "platform/core/EndSignals.h"
#include "platform/core/Error.h"
#include "platform/core/Guard.h"
#include "platform/core/SessionBus.h"
#include "platform/core/StillPreview.h"
#include "platform/core/UiSeam.h"
#include "platform/core/XDisplay.h"
#include "saver/FKVConfigWindow.h"
#include "saver/FKVScrSvr.h"
#include "saver/uKVCSaverData.h"
#include "saver/uSaverServices.h"
#include "saver/uSaverSettings.h"
#include "skins/uKVForms.h"
#include "platform/core/StartStyle.h"
#include "platform/core/UiFont.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QTextStream>
#include <future>
#include <memory>
#include <optional>

namespace {

const QString kProgram = QStringLiteral("KVCSaver");

void reportMissing(const QString &text)
{
    QTextStream(stderr) << text << "\n";
}

// /P: the preview image stretched over the window once it is shown.
int runPreview(const QString &programPath, const QString &windowArg)
{
    quint32 id = 0;
    if (!ParseWindowId(windowArg, id)) {
        QTextStream(stderr) << kProgram << ": '" << windowArg << "' is not a valid window id.\n";
        return 2;
    }
    TKVCProject project;
    TKVForms skin;
    std::optional<TSaverDataFolder> folder;
    try {
        folder.emplace(WorkFolderFor(programPath));
        LoadScreensaverData(project, skin, programPath, folder->Path());
    } catch (const kv::Error &e) {
        reportMissing(e.message());
        return 1;
    }
    if (project.Setting.PreviewFile.isEmpty())
        return 0;
    // The build ships JPEG data under the preview's own name, whatever it is.
    QImageReader reader(project.Setting.PreviewFile);
    reader.setDecideFormatFromContent(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return 0;
    TPreviewWait wait;
    wait.KeepWaiting = [] { return !kv::endRequested(); };
    switch (DrawStillPreview(id, picture, wait)) {
    case TPreviewResult::Drawn:
    case TPreviewResult::WindowGone:
    case TPreviewResult::Declined:
    case TPreviewResult::NoDisplay:
        return 0;
    case TPreviewResult::NotShown:
        QTextStream(stderr) << kProgram << ": the preview window " << windowArg << " was not shown within "
                            << kPreviewWaitMs / 1000 << " seconds.\n";
        return 1;
    case TPreviewResult::Unsupported:
        QTextStream(stderr) << kProgram << ": the preview window's pixel format is not supported.\n";
        return 1;
    }
    return 1;
}

// The screensaver's data taken out of the program file into a fresh work folder.
struct TUnpacked {
    TKVCProject Project;
    TKVForms Skin;
    std::optional<TSaverDataFolder> Folder;
    QString Error; // why the data cannot be used; empty when it was unpacked
    std::unique_ptr<TProjectPreload> FirstPicture; // of the show's one living picture
};

// Unpacks the data; for a show of a single living picture its read begins at once.
std::unique_ptr<TUnpacked> unpack(const QString &programPath, bool show)
{
    auto data = std::make_unique<TUnpacked>();
    try {
        data->Folder.emplace(WorkFolderFor(programPath));
        LoadScreensaverData(data->Project, data->Skin, programPath, data->Folder->Path());
    } catch (const kv::Error &e) {
        data->Error = e.message();
        return data;
    }
    const QStringList &files = data->Project.FileList.Files;
    if (show && files.size() == 1 && !IsStillPictureFile(files.first()))
        data->FirstPicture = std::make_unique<TProjectPreload>(files.first());
    return data;
}

} // namespace

QString SaverProgramPath(const char *argv0)
{
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!self.isEmpty() && QFileInfo::exists(self))
        return self;
    return QFileInfo(QString::fromLocal8Bit(argv0 ? argv0 : "")).absoluteFilePath();
}

int RunKVCSaver(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const TSaverDispatch d = DispatchSaverCommandLine(args);
    const QString programPath = SaverProgramPath(argc > 0 ? argv[0] : nullptr);

    switch (d.Mode) {
    case TSaverMode::Password: // exists only on Windows 9x
    case TSaverMode::Nothing:
        return 0;
    case TSaverMode::Preview: {
        // No event loop runs here: an end signal only ends the wait for the window.
        kv::installEndSignals();
        // Without an X display there is no window to draw into: the preview ends quietly.
        QString why;
        if (XDisplayUnreachable(argc, argv, why))
            return 0;
        return runPreview(programPath, args.value(1));
    }
    default:
        break;
    }

    QString why;
    if (XDisplayUnreachable(argc, argv, why)) {
        QTextStream(stderr) << kProgram << ": no X display (" << why << ").\n";
        return 1;
    }
    TSessionBusAhead bus(argc, argv);
    // The data is unpacked on a thread of its own while the application is set up.
    TProjectPreload::ClaimMainThread();
    std::future<std::unique_ptr<TUnpacked>> unpacking =
        std::async(std::launch::async, unpack, programPath, d.Mode == TSaverMode::Saver);
    QApplication app(argc, argv);
    kv::initUiFont();
    kv::installStartStyle();
    QApplication::setApplicationName(kProgram);
    kv::setProgramTitle(QStringLiteral(" "));
    kv::installEndSignals();
    SetSkinWindowProgram(programPath, args.value(0));
    SetSaverProgram(programPath, args.value(0));

    const std::unique_ptr<TUnpacked> data = unpacking.get();
    if (!data->Error.isEmpty()) {
        reportMissing(data->Error);
        if (d.Mode == TSaverMode::Config)
            kv::ui().message(nullptr, data->Error, kv::programTitle(), kv::MsgKind::Error);
        return 1;
    }
    TKVCProject &project = data->Project;
    TKVForms &skin = data->Skin;
    std::optional<TSaverDataFolder> &folder = data->Folder;
    CurrentDataFolder = folder->Path();
    // Measurements ask to hear when the data is unpacked and loaded.
    if (qEnvironmentVariableIntValue("KV_REPORT_FRAMES") == 1)
        QTextStream(stdout) << "unpacked" << Qt::endl;

    int rc = 0;
    if (d.Mode == TSaverMode::Saver) {
        OfferFirstPicture(std::move(data->FirstPicture));
        if (!kv::guarded("KVCSaver", [&] { SaverServices().RunScreensaver(project, folder->Path()); }))
            rc = 1;
        OfferFirstPicture(nullptr);
    } else {
        if (!kv::guarded("KVCSaver", [&] { ShowConfigWindow(skin, project, QStringLiteral("MainWindow")); }))
            rc = 1;
    }
    CurrentSkin = nullptr;
    CurrentProject = nullptr;
    CleanUpScreensaverData(*folder);
    return rc;
}
