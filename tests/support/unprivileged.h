// Runs a check where file permissions hold: when the tests run as root, in a child process that
// has given up root's rights (user and group 65534). The result is the check's exit status, 100
// when the rights could not be dropped, 101 when the child did not exit normally.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tmall::testing {

inline int Unprivileged(const std::function<int()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(check());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

}  // namespace tmall::testing
