#include "ui/CodecMessages.h"

#include <QString>

tolvane::CodecMessageSink codecMessageBoxes(Platform& platform) {
  return [&platform](const tolvane::CodecMessage& message) {
    platform.messageBox(nullptr, QString::fromUtf8(message.text.data(), qsizetype(message.text.size())),
                        QString::fromUtf8(message.caption.data(), qsizetype(message.caption.size())),
                        message.errorIcon ? MsgIcon::Error : MsgIcon::None, MsgButtons::Ok);
  };
}
