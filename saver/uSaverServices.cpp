#include "saver/uSaverServices.h"

namespace {

TSaverServices defaults()
{
    TSaverServices s;
    s.RunScreensaver = [](TKVCProject &, const QString &) {};
    s.PreviewPictureFile = [](const TKVCProject &, const QString &, const QString &) {};
    s.ApplyWindowSettings = [](TKVCProject &) {};
    s.ReadPictureIndex = [](int) { return 0; };
    s.WritePictureIndex = [](int) {};
    s.ReadUncheckedFiles = [](TKVThumbnail2 &) {};
    s.WriteUncheckedFiles = [](const TKVThumbnail2 &) {};
    s.OpenSetting = [](QWidget *, const TKVCProject &) {};
    return s;
}

} // namespace

TSaverServices &SaverServices()
{
    static TSaverServices services = defaults();
    return services;
}

void ResetSaverServices()
{
    SaverServices() = defaults();
}
