// Runs a draw of something unguessable in this process and in a forked child, which holds
// the same memory: a value decided by state kept in the process comes out the same twice.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

namespace zoras::testing {

// {this process's draw, the child's}; a draw must give the same number of bytes each
// time. The child draws first, after the fork, and exits at once.
inline std::pair<std::string, std::string> DrawHereAndInForkedChild(
    const std::function<std::string()>& draw) {
  int pipe_fds[2];
  EXPECT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    const std::string drawn = draw();
    const bool sent = ::write(pipe_fds[1], drawn.data(), drawn.size()) == ssize_t(drawn.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  const std::string here = draw();
  std::string from_child(here.size(), '\0');
  EXPECT_EQ(::read(pipe_fds[0], from_child.data(), from_child.size()), ssize_t(here.size()));
  ::close(pipe_fds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return {here, from_child};
}

}  // namespace zoras::testing
