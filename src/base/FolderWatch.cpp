#include "base/FolderWatch.h"

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace tolvane {
namespace {

// Everything that may change what stands at a name, or the length of the file there. A
// second watch of a folder already watched (met again through a bind mount) is refused
// rather than merged into the first.
constexpr std::uint32_t kWatched = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_CREATE;

// File systems whose every change passes through this kernel, which then tells it.
bool changedOnlyHere(int folder) {
  struct statfs info{};
  if (::fstatfs(folder, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC: return true;
    default: return false;
  }
}

std::string changeKey(std::size_t folder, const std::string& name) { return std::to_string(folder) + '/' + name; }

}  // namespace

FolderWatch::FolderWatch() : events_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

std::optional<std::size_t> FolderWatch::add(const FolderReader& folder) {
  if (events_.get() < 0 || !changedOnlyHere(folder.fd_.get())) return std::nullopt;
  // A watch takes a path: the open folder's own, not its name, which may lead elsewhere by now.
  const auto path = procPath(folder.fd_.get());
  const std::lock_guard lock(adding_);
  const int watch = ::inotify_add_watch(events_.get(), path.c_str(), kWatched);
  if (watch < 0) return std::nullopt;
  folderOf_[watch] = lost_.size();
  lost_.push_back(false);
  return lost_.size() - 1;
}

void FolderWatch::catchUp() {
  if (folderOf_.empty()) return;  // nothing to tell of
  alignas(inotify_event) char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(events_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    if (got <= 0) {
      overflowed_ = true;  // what the kernel had to tell is not known
      return;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) overflowed_ = true;
      const auto folder = folderOf_.find(event->wd);
      if (folder == folderOf_.end()) continue;
      // Without a name the event is the folder's own: removed, moved, no longer watched.
      if (event->len == 0) lost_[folder->second] = true;
      else changed_.insert(changeKey(folder->second, event->name));
    }
  }
}

bool FolderWatch::unchanged(std::optional<std::size_t> folder, const FolderEntry& listed) const {
  if (!folder || overflowed_ || lost_[*folder]) return false;
  if (listed.kind != FolderEntry::Kind::Folder && listed.links != 1) return false;
  return changed_.empty() || !changed_.contains(changeKey(*folder, listed.name));
}

}  // namespace tolvane
