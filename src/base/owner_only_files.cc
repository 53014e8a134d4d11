#include "base/owner_only_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zoras {

int OpenOrCreateFile(const std::filesystem::path& file, int flags, mode_t mode) {
  flags |= O_CLOEXEC;
  // The existing file first: the debug log is opened for every entry and is there
  // nearly always. The mode passed to open is cut by the umask, hence the fchmod on a
  // file this call created (O_EXCL says that it did). If the file goes or comes between
  // the two opens, the loop looks again.
  for (;;) {
    if ((flags & O_EXCL) == 0) {
      const int fd = ::open(file.c_str(), flags);
      if (fd >= 0 || errno != ENOENT) return fd;
    }
    const int fd = ::open(file.c_str(), flags | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
      if (::fchmod(fd, mode) == 0) return fd;
      const int error = errno;
      ::close(fd);
      ::unlink(file.c_str());
      errno = error;
      return -1;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST || (flags & O_EXCL) != 0) return -1;
  }
}

bool WriteAll(int fd, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteToFile(const std::filesystem::path& file, std::string_view text, int flags, mode_t mode) {
  const int fd = OpenOrCreateFile(file, O_WRONLY | flags, mode);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, text);
  const int error = errno;
  if (::close(fd) != 0 && written) return false;
  errno = error;
  return written;
}

bool CreateOwnerOnlyFolders(const std::filesystem::path& folder, std::error_code& ec) {
  ec.clear();
  // The missing folders, deepest first, then made from the top down.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path p = folder.lexically_normal(); !p.empty();
       p = p.has_relative_path() ? p.parent_path() : std::filesystem::path()) {
    if (p.filename().empty()) continue;  // "a/b/" names "a/b"
    const std::filesystem::file_status status = std::filesystem::status(p, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return false;
    ec.clear();
    if (std::filesystem::exists(status)) break;
    missing.push_back(p);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), kOwnerOnlyFolderMode) != 0) {
      // Made by someone else meanwhile: theirs, and not created here.
      if (errno == EEXIST && std::filesystem::is_directory(*it)) {
        if (it + 1 == missing.rend()) return false;
        continue;
      }
      ec.assign(errno, std::generic_category());
      return false;
    }
    if (::chmod(it->c_str(), kOwnerOnlyFolderMode) != 0) {
      ec.assign(errno, std::generic_category());
      return false;
    }
  }
  if (!missing.empty()) return true;
  if (!std::filesystem::is_directory(folder, ec) && !ec)
    ec = std::make_error_code(std::errc::not_a_directory);
  return false;
}

}  // namespace zoras
