#pragma once

#include "main/Platform.h"

// Export of the picture shown on the RBM or the RSRC2 half: one save-picture dialog
// (SaveImgDlg) shared by both halves, keeping its last file name between uses.
struct ImageExport {
  ImageExport();
  FileDialog SaveImgDlg;
};
