#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// The names under which the images of an RBM archive are exported, and back.
namespace tolvane {

// Image k's (from 0) export beside the archive at `archive`: icons.rbm and image 2 give
// icons3.BMP.
std::filesystem::path rbmExportName(const std::filesystem::path& archive, std::size_t k);

// The image number N (from 1) that a picture's file name stands for: the archive's base
// name, N in decimal without leading zeros, and an extension loadPicture reads (.bmp, .png,
// .jpg, .jpeg in any case), as rbmExportName writes it for image N. nullopt for a name of
// any other form. "icons0.BMP" gives 0, which names no image; a number beyond 64 bits gives
// the largest 64-bit number.
std::optional<std::uint64_t> rbmImageNumberOfName(const std::filesystem::path& archive, std::string_view name);

}  // namespace tolvane
