#pragma once
// The thumbnail grid: a list of picture files and living-picture projects shown as
// cells of thumbnails, each with an optional check box and an optional title.
//
// An item is a position in the caller's file list; the cell in row r and column c
// shows item r * column count + c, and a cell after the last item stays empty. The
// grid keeps the very list it was given (never a copy, never owned) and reads it at
// every paint and layout; SetFiles(nullptr) lets it go. The thumbnails and titles
// are made by LoadThumbnails, one per item: a file that is missing, of another kind or
// unreadable gets a blank thumbnail and its bare file name, so later items keep theirs.
//
// The check flags belong to item positions and survive reloading; positions outside
// the list read as unchecked and cannot be set.
#include "platform/vcl/VclGrid.h"

#include <QImage>
#include <QStringList>
#include <functional>

class TKVThumbnail2 : public TStringGrid {
    Q_OBJECT
    Q_CLASSINFO("Streamed", "Tag,Left,Top,Width,Height,Cursor,Hint,Align,BorderStyle,Color,ColCount,Ctl3D,"
                            "DefaultColWidth,DefaultRowHeight,DefaultDrawing,Enabled,FixedColor,FixedCols,RowCount,"
                            "FixedRows,Font,GridLineWidth,Options,ParentColor,ParentFont,ParentShowHint,ScrollBars,"
                            "ShowHint,TabOrder,Visible,PictureWidth,PictureHeight,ShowCheckBox,ShowTitle,MultiRows")
    Q_PROPERTY(int PictureWidth READ getPictureWidth WRITE setPictureWidth)
    Q_PROPERTY(int PictureHeight READ getPictureHeight WRITE setPictureHeight)
    Q_PROPERTY(bool ShowCheckBox READ getShowCheckBox WRITE setShowCheckBox)
    Q_PROPERTY(bool ShowTitle READ getShowTitle WRITE setShowTitle)
    Q_PROPERTY(bool MultiRows READ getMultiRows WRITE setMultiRows)
public:
    Q_INVOKABLE explicit TKVThumbnail2(QWidget *parent = nullptr);
    ~TKVThumbnail2() override;

    // The thumbnail size stays within these bounds.
    static constexpr int kMinPictureSize = 1;
    static constexpr int kMaxPictureSize = 1000;

    int getPictureWidth() const { return m_pictureWidth; }
    void setPictureWidth(int v);
    int getPictureHeight() const { return m_pictureHeight; }
    void setPictureHeight(int v);
    bool getShowCheckBox() const { return m_showCheckBox; }
    void setShowCheckBox(bool v);
    bool getShowTitle() const { return m_showTitle; }
    void setShowTitle(bool v);
    bool getMultiRows() const { return m_multiRows; }
    // Vertical scrolling in rows that wrap, or one row scrolled horizontally.
    void setMultiRows(bool v);

    const QStringList *Files() const { return m_files; }
    void SetFiles(const QStringList *files);
    // Rebuilds the thumbnails and titles from the list.
    void LoadThumbnails();
    // Column width, row height, column and row count from the list and the options.
    void UpdateLayout();
    bool GetChecked(int item) const;
    void SetChecked(int item, bool checked);
    // Moves the selection to the item's cell.
    void SelectItem(int item);
    int itemCount() const { return m_files ? int(m_files->size()) : 0; }

    const QStringList &Titles() const { return m_titles; }
    const QList<QImage> &Images() const { return m_images; }
    QImage WorkBitmap;

    // Fired whenever the selection moves to a cell, with the item it stands for
    // (the last item for an empty cell after it). A handler set here takes the place
    // of the window method bound to "OnSelectItem" ("Name(QObject*,int)").
    std::function<void(QObject *sender, int item)> OnSelectItem;

    // Where a cell's check box and thumbnail lie (cell rectangle given).
    QRect checkBoxRect(const QRect &cell) const;
    QPoint thumbnailPos(const QRect &cell) const;

protected:
    void DrawCell(QPainter &canvas, int col, int row, const QRect &rect, DrawStates state) override;
    bool SelectCell(int col, int row) override;
    void TopLeftChanged() override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) override;
    void sizeChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The item of the cell under a client point whose check box area holds the point;
    // -1 when there is none.
    int checkBoxItemAt(int x, int y) const;
    void fireSelectItem(int item);

    const QStringList *m_files = nullptr;
    QStringList m_titles;
    QList<QImage> m_images;
    QList<bool> m_checked;
    int m_pictureWidth = 80;
    int m_pictureHeight = 60;
    bool m_showCheckBox = false;
    bool m_showTitle = false;
    bool m_multiRows = true;
};

// Decodes a picture file by its content (a ".bmp" may hold JPEG data) and stretches
// it over width x height; a JPEG is decoded at the smallest reduced scale that still
// has at least twice the pixels asked for. A null image when it cannot be read.
QImage LoadThumbnailPicture(const QString &path, int width, int height);
