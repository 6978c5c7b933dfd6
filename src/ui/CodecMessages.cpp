/*
 * Turns the codecs' message values into message boxes. Every value other than kEncodeUnknownFormat
 * gets the second text, which has no icon.
 */
#include "ui/CodecMessages.h"

#include <QString>

namespace {

struct CodecMessageBox {
  const char* text;
  const char* caption;
  MsgIcon icon;
};

// The texts as the window has always shown them, trailing blanks included.
CodecMessageBox boxOf(tolvane::CodecMessage message) {
  if (message == tolvane::kEncodeUnknownFormat)
    return {"Unrecognized bitmap format, can't replace            ", "ERROR: Invalid Bitmap    ", MsgIcon::Error};
  return {"No se reconoce el formato de imagen", "Formato desconocido", MsgIcon::None};
}

}  // namespace

tolvane::CodecMessageSink codecMessageBoxes(Platform& platform) {
  // The sink holds a reference to the platform, not a copy, so the platform must outlive it.
  return [&platform](tolvane::CodecMessage message) {
    const auto box = boxOf(message);
    platform.messageBox(nullptr, QString::fromUtf8(box.text), QString::fromUtf8(box.caption), box.icon,
                        MsgButtons::Ok);
  };
}
