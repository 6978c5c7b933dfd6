#pragma once

// The seam through which tests fail the file layer's writes at a chosen step. Before each
// step of writing a file the layer asks the installed FileFaults; a step it fails goes the
// way the same refusal by the system would (the step is not taken, or for a close, taken
// and reported as failed). The programs install nothing: each step then costs one
// comparison with null beside its system call.
namespace tolvane {

enum class FileStep {
  Create,  // making the file (a replacement's temporary file, or a plain write's file)
  Write,   // each write of bytes into it
  Mode,    // giving a replacement its permission bits
  Flush,   // flushing a replacement to the disk
  Close,   // closing the file
  Rename,  // renaming a replacement over its target
};
inline constexpr int kFileStepCount = 6;

class FileFaults {
public:
  virtual ~FileFaults() = default;
  // 0 lets the step run; an errno value fails it with that error.
  virtual int failure(FileStep step) = 0;
};

// Installs `faults` until the object goes, for the calling process; not for threads that
// write files at the same time.
class ScopedFileFaults {
public:
  explicit ScopedFileFaults(FileFaults& faults);
  ScopedFileFaults(const ScopedFileFaults&) = delete;
  ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;
  ~ScopedFileFaults();

private:
  FileFaults* previous_;
};

}  // namespace tolvane
