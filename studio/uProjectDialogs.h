#pragma once
// The studio's two uses of the project dialog (player/uNewProject.h): a new project
// from a picture, and the properties of the shown project.
#include <QString>

class QWidget;
class TProject;

// Asks for a new project's file name, title, description and picture ('pictureFile',
// a dropped picture, may be empty) and fills 'project' with them: the picture with
// an all-black mask, the file name where it will be saved, the playlist mark. Wave
// records, weather and sounds stay those the project held. Returns true when the
// dialog was confirmed and the project filled; after Cancel, or when the chosen
// picture cannot be read (reported), the project is untouched.
bool ShowNewProjectDialog(TProject &project, const QString &pictureFile, QWidget *parent = nullptr);

// Shows the project's properties; on OK the title, description, playlist mark and
// sound name are taken back, and a replacing picture of the same size becomes the
// project's picture with its painted mask kept. Returns true when OK was pressed
// and the values applied; Cancel, or a replacing picture that cannot be read
// (reported), leaves the project untouched.
bool ShowPropertiesDialog(TProject &project, QWidget *parent = nullptr);
