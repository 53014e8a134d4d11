// Files and folders only their owner may use. The database login, the database and the
// logs hold secrets or clients' data; whatever the umask, a file this server or zorasctl
// creates is 0600 and a folder 0700, unless a caller names another mode.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>
#include <system_error>

namespace zoras {

inline constexpr mode_t kOwnerOnlyFileMode = 0600;
inline constexpr mode_t kOwnerOnlyFolderMode = 0700;

// Opens `file` with `flags` (O_WRONLY or O_RDWR, with O_APPEND, O_TRUNC or O_EXCL as the
// caller wants; O_CLOEXEC always), creating it with exactly `mode` when it does not
// exist. An existing file keeps its mode. Returns the descriptor, which the caller
// closes, or -1 with errno set (EEXIST for an existing file under O_EXCL).
int OpenOrCreateFile(const std::filesystem::path& file, int flags,
                     mode_t mode = kOwnerOnlyFileMode);

// Writes the whole of `text` to `fd`, going on after a short write or an interruption.
// False, with errno set, when a write fails.
bool WriteAll(int fd, std::string_view text);

// Opens `file` for writing as OpenOrCreateFile does, with `flags` (O_APPEND, O_TRUNC or
// O_EXCL), writes the whole of `text` and closes it. False, with errno set, when it
// cannot be opened (EEXIST under O_EXCL: it exists, untouched), written or closed.
bool WriteToFile(const std::filesystem::path& file, std::string_view text, int flags,
                 mode_t mode = kOwnerOnlyFileMode);

// Creates `folder` and its missing parents, each one it creates with exactly
// kOwnerOnlyFolderMode; folders that exist keep their modes. Returns whether it created
// `folder` itself; on failure sets `ec` and returns false.
bool CreateOwnerOnlyFolders(const std::filesystem::path& folder, std::error_code& ec);

}  // namespace zoras
