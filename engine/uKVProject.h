#pragma once
// One living picture in memory: picture, area mask, wave parameters of the four
// water areas, weather, eight sound slots, title, description and thumbnail.
#include "engine/uCommonConst.h"
#include "engine/uLoadResult.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>

class TProject {
public:
    TProject();
    ~TProject();
    TProject(const TProject &) = delete;
    TProject &operator=(const TProject &) = delete;

    bool Loaded = false;
    QString FileName;
    // Bitmaps are QImage::Format_RGB32; pixels compare by their low 24 bits (0x00RRGGBB).
    QImage Picture;
    QImage Thumbnail;
    QImage Mask; // same size as Picture; MaskColors values, anything else is no area
    std::array<TWaveParam, kAreaCount> WaveParams{};
    TWeatherParam Weather{};
    QString Title;
    QString Description;
    bool HasFile = false;
    bool AddToPlaylist = false;
    int32_t Speed = 100;
    QString LegacySound;
    std::array<TSoundRecord, kSoundSlots> Sounds{};
    std::array<int32_t, kAreaCount> LoadedSpeeds{};

    void CreateParts();
    void FreeParts();

    // Moves every part of 'from' (pictures, mask, areas, weather, sounds, texts, file
    // name and marks) into this object and leaves 'from' empty. The image objects of
    // this project stay where they are, so pointers to them (the generator's, the
    // studio worksheet's) see the new content. Used to load into a scratch project
    // and keep the result only when the load succeeded.
    void TakeContentFrom(TProject &from);
    // TakeContentFrom as a load into this project leaves it: the playlist mark and
    // the speed, which the file does not store, stay as they are.
    void TakeLoadedContentFrom(TProject &from);

    bool LoadFromFile(const QString &path) { return TryLoadFromFile(path).ok(); }
    // LoadFromFile telling why a load failed.
    TLoadOutcome TryLoadFromFile(const QString &path);
    // Reads title, description and thumbnail only; a failure is shown in an error
    // box (ReportHeaderFailure) and gives false.
    bool LoadHeader(const QString &path);
    // LoadHeader leaving Thumbnail empty: the thumbnail's JPEG bytes, checked as far as
    // their header, go to 'thumbnailJpeg' for DecodeJpeg when it is shown.
    bool LoadHeader(const QString &path, QByteArray &thumbnailJpeg);
    // LoadHeader telling why it failed, without a message; with 'thumbnailJpeg', as
    // the overload above.
    TLoadOutcome TryLoadHeader(const QString &path, QByteArray *thumbnailJpeg = nullptr);
    // The error box of a header that cannot be read.
    static void ReportHeaderFailure(const QString &path, const QString &message);
    void Save();
    void SaveToFile(const QString &path);
    void AddToCatalog();
    TWaveParam &GetWaveParam(int area) { return WaveParams.at(area); }
    const TWaveParam &GetWaveParam(int area) const { return WaveParams.at(area); }
    void SetSpeed(int percent) { Speed = percent; }
    int GetSoundCount() const;
    // The file a sound slot's name stands for. A bare name ("Bird1.wav") is a file
    // of the shared sounds folder (GetCommonDir() + "Sounds/"); when no file has
    // that exact name there, one whose name differs only in letter case is taken.
    // A path of this system ("/..." or holding a '/') is returned unchanged. A
    // Windows path, one holding '\' or ':' ("C:\...\Sounds\Bird1.wav", from a
    // project made on Windows), is looked for by its bare file name in the sounds
    // folder the same way, and returned unchanged when it is not there.
    static QString GetSoundPath(const QString &name);
    void BuildExecutable(const QString &target, bool includeSounds);
    // Makes the picture file (any format Qt decodes) the project's picture, in the
    // project's 32-bit format. With 'createMask' the mask becomes an all-black one
    // of the picture's size; without, the picture must have the mask's size, so
    // the painted areas stay as they are. The project then counts as not saved
    // (HasFile false) and loaded. The file is decoded before anything changes:
    // a picture that does not decode, or of another size without a new mask,
    // throws kv::Error and leaves the project as it was.
    void LoadPicture(const QString &fileName, bool createMask);

    // Whether Picture (and Thumbnail) are still exactly the images that were loaded,
    // so that a save writes back the JPEG bytes they came from.
    bool PictureUnchangedSinceLoad() const;
    bool ThumbnailUnchangedSinceLoad() const;

private:
    bool readHeader(const QString &path, bool deferThumbnail, QByteArray &thumbnailJpeg);
    // The JPEG bytes an image was loaded from, with the QImage::cacheKey() the image
    // had then. The key changes whenever the image is replaced, written to or even
    // asked for writable pixels, so any change to the picture (a resize, an edit, a
    // new picture) makes a save encode it again; kept bytes can never stand for a
    // picture they do not show.
    struct StoredJpeg {
        QByteArray bytes;
        qint64 imageKey = 0;
        bool matches(const QImage &image) const
        {
            return !bytes.isEmpty() && !image.isNull() && image.cacheKey() == imageKey;
        }
    };
    StoredJpeg m_storedPicture;
    StoredJpeg m_storedThumbnail;
};

// Sound slot name helpers (8-bit text in the record).
QString SoundFileName(const TSoundRecord &rec);
// Stored by the 8-bit text rule (kv::to8Bit), cut to 255 characters and to the whole
// characters that fit in the 255 bytes of the record.
void SetSoundFileName(TSoundRecord &rec, const QString &name);
