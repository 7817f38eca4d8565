#pragma once
// The pictures the designer gives new controls, drawn by the build into the
// "images" folder beside the program (images/BlankImage.bmp for image and preview
// controls, images/DefButtonUp.bmp, DefButtonOver.bmp and DefButtonDown.bmp for a new
// picture button), and the designer's folder where they are looked for.
#include <QImage>
#include <QString>

// The designer's own folder, ending in '/': the running program's folder unless a
// test set another.
QString DesignerDir();
// Makes DesignerDir() return 'folder' (a separator is added); empty restores the
// program's folder.
void SetDesignerDir(const QString &folder);
// DesignerDir() + "images/" + name.
QString DesignerImagePath(const QString &name);

namespace kv {

enum class ButtonLook { Up, Over, Down };

// A white picture with a thin grey frame.
QImage DrawBlankImage();
// A rounded push button of 75 x 25 pixels in one of its three looks.
QImage DrawDefaultButton(ButtonLook look);
// Writes the four pictures as 24-bit BMP files into 'folder' (made when missing).
// Throws kv::Error when one cannot be written.
void WriteDesignerImages(const QString &folder);

} // namespace kv
