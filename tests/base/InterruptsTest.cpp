// An interrupt (SIGINT, SIGTERM) at any step of writing a file, in a child process with the
// handler the programs install: the child ends by the signal, the folder holds the old file
// or the complete new one (or nothing, for a new file), and never a temporary file.
#include "base/Interrupts.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "FileWriters.h"
#include "FolderNames.h"
#include "StepFaults.h"
#include "TestFolder.h"
#include "base/FileFaults.h"
#include "base/Files.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// Counts the steps as StepFaults does and sends the process `signal` as the step at `point`
// begins.
class InterruptAt : public FileFaults {
public:
  InterruptAt(testing::FaultPoint point, int signal, testing::Temporaries temporaries)
      : steps_(temporaries), point_(point), signal_(signal) {}
  int failure(FileStep step) override {
    const int error = steps_.failure(step);
    if (step == point_.step && steps_.count(step) == point_.occurrence) ::kill(::getpid(), signal_);
    return error;
  }

private:
  testing::StepFaults steps_;
  testing::FaultPoint point_;
  int signal_;
};

class Interrupts : public ::testing::TestWithParam<testing::WriterRoute> {
protected:
  TestFolder folder_;
  fs::path target_ = folder_.path() / "System.cnt";
  const Bytes old_ = Bytes(1000, 'o');
  const std::vector<Bytes> pieces_ = {Bytes(40, 'd'), Bytes(300000, 'n')};

  Bytes whole() const { return testing::joined(pieces_); }
  void plantOld(bool exists) {
    fs::remove(target_);
    if (exists) writeWholeFile(target_, old_);
  }
  std::set<std::string> names() const { return testing::namesIn(folder_.path()); }
  // Writes the target in a child process interrupted at `point`; its wait status.
  int writeInterrupted(testing::FaultPoint point, int signal) {
    const pid_t child = ::fork();
    if (child == 0) {
      removeTemporariesOnInterrupt();
      InterruptAt faults(point, signal, GetParam().temporaries);
      const ScopedFileFaults installed(faults);
      try {
        GetParam().writer.write(target_, pieces_, std::nullopt);
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
  }

};

// Until the file is complete, an interrupt ends the program with the old file in place;
// once it is complete, the program ends when the file has its name.
TEST_P(Interrupts, NeverLeaveATemporaryFile) {
  for (const bool exists : {true, false}) {
    plantOld(exists);
    testing::StepFaults counted(GetParam().temporaries);
    {
      const ScopedFileFaults installed(counted);
      GetParam().writer.write(target_, pieces_, std::nullopt);
    }
    for (const auto& point : testing::everyPoint(counted))
      for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(std::string(exists ? "over an old file, " : "a new file, ") + point.name() + ", " +
                     ::sigabbrev_np(signal));
        plantOld(exists);
        const int status = writeInterrupted(point, signal);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended with status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        // Until its bytes are all written the file cannot take the name; after that it may.
        const bool mayBeComplete = point.step != FileStep::Create && point.step != FileStep::Write &&
                                   point.step != FileStep::Mode && point.step != FileStep::Flush;
        const auto before = exists ? std::optional(old_) : std::nullopt;
        const auto after = fs::exists(target_) ? std::optional(readWholeFile(target_)) : std::nullopt;
        if (mayBeComplete) EXPECT_TRUE(after == before || after == whole()) << "a torn file";
        else EXPECT_EQ(after, before);
        EXPECT_EQ(names(), after ? std::set<std::string>{"System.cnt"} : std::set<std::string>{});
      }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, Interrupts, ::testing::ValuesIn(testing::everyWriterRoute()),
                         [](const auto& info) { return testing::routeName(info.param); });

}  // namespace
}  // namespace tolvane
