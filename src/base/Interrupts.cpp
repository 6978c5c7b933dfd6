#include "base/Interrupts.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <random>

namespace tolvane {
namespace {

// The named temporary files alive, for the handler, which may only read what is there: a
// slot is claimed, filled and then marked live; the handler removes the live ones.
enum SlotState : int { kFree, kFilling, kLive };

struct Slot {
  std::atomic<int> state{kFree};
  int folder = -1;
  char name[32] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' states");

// One write at a time per thread: far more slots than writes at once. Should they all be
// taken, a further temporary file is still removed on every failure, only not on an
// interrupt.
std::array<Slot, 64> slots;

std::ptrdiff_t claimSlot(int folder, const std::string& name) {
  if (name.size() >= sizeof(Slot::name)) return -1;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
    slots[i].folder = folder;
    std::memcpy(slots[i].name, name.c_str(), name.size() + 1);
    slots[i].state.store(kLive, std::memory_order_release);
    return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

void releaseSlot(std::ptrdiff_t slot) {
  if (slot >= 0) slots[static_cast<std::size_t>(slot)].state.store(kFree, std::memory_order_release);
}

// InterruptsHeld alive in any thread, and an interrupt that came meanwhile: a thread that
// holds interrupts keeps them from the other threads' handler too, so that no thread is
// ended between making a named temporary file and telling the handler of it.
std::atomic<int> heldAnywhere{0};
std::atomic<int> deferred{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads and writes these");

extern "C" void removeTemporariesAndEnd(int signal) {
  if (heldAnywhere.load() > 0) {
    deferred.store(signal);
    // Looked at again: the last holder may have gone before it could see the deferred signal.
    if (heldAnywhere.load() > 0) return;
  }
  for (auto& slot : slots)
    if (slot.state.load(std::memory_order_acquire) == kLive) ::unlinkat(slot.folder, slot.name, 0);
  // The signal is held while its handler runs: raised again, it ends the program by its
  // default action as soon as the handler returns.
  struct sigaction byDefault{};
  byDefault.sa_handler = SIG_DFL;
  ::sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  ::raise(signal);
}

sigset_t interrupts() {
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, SIGINT);
  ::sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void removeTemporariesOnInterrupt() {
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction current{};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action{};
    action.sa_handler = removeTemporariesAndEnd;
    action.sa_mask = interrupts();
    ::sigaction(signal, &action, nullptr);
  }
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t held = interrupts();
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  heldAnywhere.fetch_add(1);
}

InterruptsHeld::~InterruptsHeld() {
  // Sent to the process, not raised in this thread, which may keep interrupts held for good.
  if (heldAnywhere.fetch_sub(1) == 1)
    if (const int signal = deferred.exchange(0); signal != 0) ::kill(::getpid(), signal);
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

NamedTemporary::NamedTemporary(int folder, std::string name)
    : folder_(folder), name_(std::move(name)), slot_(claimSlot(folder_, name_)) {}

NamedTemporary::~NamedTemporary() {
  if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  releaseSlot(slot_);
}

void NamedTemporary::consumed() noexcept {
  releaseSlot(slot_);
  slot_ = -1;
  name_.clear();
}

std::string temporaryName() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = ".tolvane-";
  for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
  return name;
}

}  // namespace tolvane
