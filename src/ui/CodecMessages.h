#pragma once

#include "codec/ImageUtils.h"
#include "ui/Platform.h"

// Shows the codecs' messages as the window does: a message box without an owner, with the
// text, caption and icon of the message the codec names.
tolvane::CodecMessageSink codecMessageBoxes(Platform& platform);
