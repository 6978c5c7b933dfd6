#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "StepFaults.h"
#include "base/Files.h"

// The three ways the file layer writes a file, each with either kind of temporary file, for
// tests that run every case over all of them.
namespace tolvane::testing {

using Bytes = std::vector<std::uint8_t>;

struct FileWriter {
  const char* name;
  // Writes `pieces`, one after the other, as the file at `file`; `spare` is the file being
  // read, for the writers that know one.
  std::function<void(const std::filesystem::path& file, const std::vector<Bytes>& pieces,
                     const std::optional<FileIdentity>& spare)>
      write;
  // Writes what `produce` gives; empty for the writer of bytes held whole.
  std::function<void(const std::filesystem::path& file, const FileProducer& produce)> produce;
  bool followsLinks;  // a link at the name leads to the file replaced (the saves)
  bool spares;        // refuses the file being read
  bool flushes;       // flushes the file before it replaces an old one (the saves)
};

inline Bytes joined(const std::vector<Bytes>& pieces) {
  Bytes whole;
  for (const auto& piece : pieces) whole.insert(whole.end(), piece.begin(), piece.end());
  return whole;
}

inline FileProducer producerOf(const std::vector<Bytes>& pieces) {
  return [&pieces](FileSink& sink) {
    for (const auto& piece : pieces) sink.write(piece);
  };
}

inline const std::vector<FileWriter>& fileWriters() {
  static const std::vector<FileWriter> all = {
      {"Replace",
       [](const std::filesystem::path& file, const std::vector<Bytes>& pieces, const std::optional<FileIdentity>&) {
         replaceFile(file, producerOf(pieces));
       },
       [](const std::filesystem::path& file, const FileProducer& produce) { replaceFile(file, produce); }, true,
       false, true},
      {"FolderRelative",
       [](const std::filesystem::path& file, const std::vector<Bytes>& pieces,
          const std::optional<FileIdentity>& spare) {
         FolderHandle::open(file.parent_path(), false).writeFile(file.filename(), producerOf(pieces), spare);
       },
       [](const std::filesystem::path& file, const FileProducer& produce) {
         FolderHandle::open(file.parent_path(), false).writeFile(file.filename(), produce);
       },
       false, true, false},
      {"WholeFile",
       [](const std::filesystem::path& file, const std::vector<Bytes>& pieces,
          const std::optional<FileIdentity>& spare) {
         writeWholeFile(file, joined(pieces), spare);
       },
       nullptr, false, true, false},
  };
  return all;
}

struct WriterRoute {
  FileWriter writer;
  Temporaries temporaries;
};

inline std::vector<WriterRoute> everyWriterRoute() {
  std::vector<WriterRoute> routes;
  for (const auto& writer : fileWriters())
    for (const auto temporaries : {Temporaries::AsTheSystemAllows, Temporaries::Named})
      routes.push_back({writer, temporaries});
  return routes;
}

inline std::string routeName(const WriterRoute& route) {
  return std::string(route.writer.name) + (route.temporaries == Temporaries::Named ? "Named" : "Unnamed");
}

}  // namespace tolvane::testing
