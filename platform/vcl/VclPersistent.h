#pragma once
// The property objects that controls own and that window texts write with dotted
// names: Font.Name, Pen.Width, Brush.Color, Picture.Data, Glyph.Data, Lines.Strings.
// Each lists its streamed properties, in text order, in the "Streamed" class info.
#include "platform/vcl/VclTypes.h"

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QStringList>

class TPersistent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed();
};

class TFont : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Charset,Color,Height,Name,Style")
    Q_PROPERTY(Vcl::TFontCharset Charset READ getCharset WRITE setCharset)
    Q_PROPERTY(Vcl::TColor Color READ getColor WRITE setColor)
    Q_PROPERTY(int Height READ getHeight WRITE setHeight)
    Q_PROPERTY(QString Name READ getName WRITE setName)
    Q_PROPERTY(Vcl::TFontStyles Style READ getStyle WRITE setStyle)
    Q_PROPERTY(int Size READ getSize WRITE setSize)
public:
    explicit TFont(QObject *parent = nullptr) : TPersistent(parent) {}

    Vcl::TFontCharset getCharset() const { return m_charset; }
    void setCharset(Vcl::TFontCharset v) { set(m_charset, v); }
    Vcl::TColor getColor() const { return m_color; }
    void setColor(Vcl::TColor v) { set(m_color, v); }
    int getHeight() const { return m_height; }
    void setHeight(int v) { set(m_height, v); }
    QString getName() const { return m_name; }
    void setName(const QString &v) { set(m_name, v); }
    Vcl::TFontStyles getStyle() const { return m_style; }
    void setStyle(Vcl::TFontStyles v) { set(m_style, v); }
    // Points at 96 pixels per inch; not streamed (Height is).
    int getSize() const;
    void setSize(int points);

    void assign(const TFont &other);
    bool sameAs(const TFont &other) const;
    QFont toQFont() const;

private:
    template <typename T> void set(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }
    Vcl::TFontCharset m_charset = Vcl::TFontCharset::DEFAULT_CHARSET;
    Vcl::TColor m_color = Vcl::TColor::clWindowText;
    int m_height = -11;
    QString m_name = QStringLiteral("MS Sans Serif");
    Vcl::TFontStyles m_style;
};

class TPen : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Color,Mode,Style,Width")
    Q_PROPERTY(Vcl::TColor Color READ getColor WRITE setColor)
    Q_PROPERTY(Vcl::TPenMode Mode READ getMode WRITE setMode)
    Q_PROPERTY(Vcl::TPenStyle Style READ getStyle WRITE setStyle)
    Q_PROPERTY(int Width READ getWidth WRITE setWidth)
public:
    explicit TPen(QObject *parent = nullptr) : TPersistent(parent) {}
    Vcl::TColor getColor() const { return m_color; }
    void setColor(Vcl::TColor v) { if (v != m_color) { m_color = v; emit changed(); } }
    Vcl::TPenMode getMode() const { return m_mode; }
    void setMode(Vcl::TPenMode v) { if (v != m_mode) { m_mode = v; emit changed(); } }
    Vcl::TPenStyle getStyle() const { return m_style; }
    void setStyle(Vcl::TPenStyle v) { if (v != m_style) { m_style = v; emit changed(); } }
    int getWidth() const { return m_width; }
    void setWidth(int v) { v = qMax(1, v); if (v != m_width) { m_width = v; emit changed(); } }

private:
    Vcl::TColor m_color = Vcl::TColor::clBlack;
    Vcl::TPenMode m_mode = Vcl::TPenMode::pmCopy;
    Vcl::TPenStyle m_style = Vcl::TPenStyle::psSolid;
    int m_width = 1;
};

class TBrush : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Color,Style")
    Q_PROPERTY(Vcl::TColor Color READ getColor WRITE setColor)
    Q_PROPERTY(Vcl::TBrushStyle Style READ getStyle WRITE setStyle)
public:
    explicit TBrush(QObject *parent = nullptr) : TPersistent(parent) {}
    Vcl::TColor getColor() const { return m_color; }
    void setColor(Vcl::TColor v) { if (v != m_color) { m_color = v; emit changed(); } }
    Vcl::TBrushStyle getStyle() const { return m_style; }
    void setStyle(Vcl::TBrushStyle v) { if (v != m_style) { m_style = v; emit changed(); } }

private:
    Vcl::TColor m_color = Vcl::TColor::clWhite;
    Vcl::TBrushStyle m_style = Vcl::TBrushStyle::bsSolid;
};

// A list of strings ("Lines.Strings = ( 'a' 'b' )").
class TStrings : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Strings")
    Q_PROPERTY(QStringList Strings READ getStrings WRITE setStrings)
public:
    explicit TStrings(QObject *parent = nullptr) : TPersistent(parent) {}
    QStringList getStrings() const { return m_strings; }
    void setStrings(const QStringList &v) { if (v != m_strings) { m_strings = v; emit changed(); } }

private:
    QStringList m_strings;
};

// A bitmap whose stored form ("Glyph.Data") is a 32-bit little-endian size
// followed by a BMP file.
class TBitmap : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Data")
    Q_PROPERTY(QByteArray Data READ getData WRITE setData)
public:
    explicit TBitmap(QObject *parent = nullptr) : TPersistent(parent) {}
    QByteArray getData() const { return m_data; }
    // Keeps the bytes as given (they are written back unchanged) and decodes the
    // bitmap; data that does not decode leaves an empty image.
    void setData(const QByteArray &data);
    const QImage &image() const { return m_image; }
    bool isEmpty() const { return m_image.isNull(); }
    void setImage(const QImage &image); // stored as a BMP file
    void loadFromFile(const QString &path); // throws kv::Error
    void clear();

private:
    QByteArray m_data;
    QImage m_image;
};

// A picture of any graphic class; its stored form ("Picture.Data") is the graphic
// class name as a length-prefixed string, followed by the graphic's own data
// (for TBitmap and TJPEGImage a 32-bit size, then the file).
class TPicture : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Data")
    Q_PROPERTY(QByteArray Data READ getData WRITE setData)
public:
    explicit TPicture(QObject *parent = nullptr) : TPersistent(parent) {}
    QByteArray getData() const { return m_data; }
    void setData(const QByteArray &data);
    const QImage &image() const { return m_image; }
    QString graphicClass() const { return m_graphicClass; }
    bool isEmpty() const { return m_image.isNull(); }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    void setImage(const QImage &image); // stored as TBitmap
    // JPEG files are kept as TJPEGImage, every other picture becomes a TBitmap.
    void loadFromFile(const QString &path); // throws kv::Error
    void clear();

private:
    QByteArray m_data;
    QString m_graphicClass;
    QImage m_image;
};

namespace kv {
// A BMP file of the image (24 bits per pixel, or 32 with an alpha channel).
QByteArray bmpFileBytes(const QImage &image);
} // namespace kv
