#pragma once

#include <QString>

#include "ui/Platform.h"

class QWidget;

// What the two "Replace" buttons of the "&RBM && RSRC2" page share: the dialog that picks the
// new picture and the messages that refuse it or the save.

// A fresh picture dialog: BMP, JPEG and PNG files, the first filter selected, no file name.
FileDialog replacementPictureDialog();

// "ERROR: La imagen a introducir no mide lo mismo que la original." (caption "ERROR").
void showSizeMismatch(Platform& platform, QWidget* owner);

// The box for a handset file that cannot be created: its path, then a hint about read-only
// files (caption "ERROR").
void showCannotCreate(Platform& platform, QWidget* owner, const QString& path);
