#pragma once

// The seam through which tests fail the file layer's writes at a chosen step. Before each
// step of writing a file the layer asks the installed FileFaults; a step it fails goes the
// way the same refusal by the system would (the step is not taken, or for a close, taken
// and reported as failed). The programs install nothing: each step then costs one
// comparison with null beside its system call.
namespace tolvane {

enum class FileStep {
  Unnamed,  // asking for an unnamed temporary file; refused with EOPNOTSUPP, EISDIR or EINVAL
            // (a file system without them), a named one is made instead
  Create,   // making the temporary file, unnamed or named
  Write,    // each write of bytes into it
  Mode,     // giving it the permission bits of the file it replaces, or of a new file
  Flush,    // flushing it to the disk, when it replaces a handset file or a container
  Link,     // giving the unnamed file its name: the target's, or a short one to rename
  Close,    // closing the file
  Rename,   // renaming it over its target
};
inline constexpr int kFileStepCount = 8;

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

// For the file layer: true, with errno set, when the installed faults fail this step.
bool failedByFaults(FileStep step);

}  // namespace tolvane
