#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"

// Putting back a folder of pictures named as the export names them.
namespace tolvane {

// What a file name in an export folder stands for: the export's name (RSRC2ExportSuffix) with
// any picture extension. For an RSRC2 file whose name without its extension is `base` ("boot"
// for boot.cnt): base + "_LCD" the internal picture, base + "_SubLCD" the external one, base + A + "_" + F frame F of animation A (decimal numbers without
// a leading zero); each with the extension .bmp, .png, .jpg or .jpeg in any case.
// Anything else is Other. The numbers are as written: whether the file has such an item is
// the caller's question.
struct RSRC2ExportName {
  enum class Kind { Other, Internal, External, Frame };
  Kind kind = Kind::Other;
  std::uint64_t animation = 0, frame = 0;
};
RSRC2ExportName ParseRSRC2ExportName(std::string_view name, std::string_view base);

struct RSRC2FolderImport {
  RSRC2File file;                                           // the file with the new pictures
  std::vector<std::pair<std::string, RSRC2Target>> replaced;  // picture file name, item; in item order
  std::size_t unchanged = 0;         // pictures whose pixels are those of their item already
  std::vector<std::string> ignored;  // names that follow no export name, in name order
};

// Every picture in `folder` named for an item of `file` (whose path gives the base name)
// replaces that item, encoded as the item is stored (still pictures 2 bytes a pixel, frames
// run-length packed), in one RSRC2Edit; a picture whose pixels equal the item's decode leaves
// the item's bytes as they are. Throws Error listing every problem, before anything is
// built: a name for an animation or frame the file does not have, two pictures for one item,
// a picture that cannot be loaded or is not the item's size (both sizes named); and Error as
// the edit refuses.
RSRC2FolderImport ImportRSRC2Folder(const RSRC2File& file, const std::filesystem::path& filePath,
                                    const std::filesystem::path& folder);

}  // namespace tolvane
