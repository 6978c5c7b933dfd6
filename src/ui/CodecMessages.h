#pragma once

#include "ImageUtils.h"
#include "ui/Platform.h"

// Shows the codecs' messages as the window does: a message box without an owner.
tolvane::CodecMessageSink codecMessageBoxes(Platform& platform);
