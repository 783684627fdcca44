// Preloaded into the program (LD_PRELOAD): logs every call that may write the environment or the
// locale (setenv, unsetenv, putenv, clearenv, and setlocale with a locale to set), each with the
// process's id and how many threads it has at that moment, to the file TM_WRITE_LOG names, then
// does what was asked. The programs the program starts inherit it and log under their own id.
//
// A line: "<pid> <threads> <call> <argument> <write|none>", where "none" marks an unsetenv of a
// name the environment does not hold, which changes nothing (glibc only scans the list).
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The log's path, taken once: the program may rewrite its environment later.
const char* LogPath() {
  static char path[4096];
  static bool taken = false;
  if (!taken) {
    taken = true;
    const char* given = std::getenv("TM_WRITE_LOG");
    if (given) std::snprintf(path, sizeof path, "%s", given);
  }
  return path[0] ? path : nullptr;
}

int ThreadCount() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int n = 0;
  while (const dirent* entry = readdir(tasks))
    if (entry->d_name[0] != '.') ++n;
  closedir(tasks);
  return n;
}

void Log(const char* call, const char* argument, bool writes) {
  const char* path = LogPath();
  if (!path) return;
  char line[512];
  const int n = std::snprintf(line, sizeof line, "%d %d %s %s %s\n", static_cast<int>(getpid()), ThreadCount(), call,
                              argument && *argument ? argument : "-", writes ? "write" : "none");
  if (n <= 0) return;
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One write per line: lines of several processes and threads do not mix.
  const ssize_t written = write(fd, line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
  (void)written;
  close(fd);
}

template <class Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The name part of "NAME=value", cut to fit.
const char* NameOf(const char* assignment, char (&out)[128]) {
  std::size_t i = 0;
  for (; assignment && assignment[i] && assignment[i] != '=' && i + 1 < sizeof out; ++i) out[i] = assignment[i];
  out[i] = '\0';
  return out;
}

__attribute__((constructor)) void TakeLogPath() { LogPath(); }

}  // namespace

extern "C" {

int setenv(const char* name, const char* value, int overwrite) noexcept {
  static const auto real = Next<int (*)(const char*, const char*, int)>("setenv");
  Log("setenv", name, true);
  return real(name, value, overwrite);
}

int unsetenv(const char* name) noexcept {
  static const auto real = Next<int (*)(const char*)>("unsetenv");
  Log("unsetenv", name, std::getenv(name) != nullptr);
  return real(name);
}

int putenv(char* assignment) noexcept {
  static const auto real = Next<int (*)(char*)>("putenv");
  char name[128];
  Log("putenv", NameOf(assignment, name), true);
  return real(assignment);
}

int clearenv() noexcept {
  static const auto real = Next<int (*)()>("clearenv");
  Log("clearenv", nullptr, true);
  return real();
}

char* setlocale(int category, const char* locale) noexcept {
  static const auto real = Next<char* (*)(int, const char*)>("setlocale");
  if (locale) {
    char argument[128];
    std::snprintf(argument, sizeof argument, "%d:%s", category, *locale ? locale : "\"\"");
    Log("setlocale", argument, true);
  }
  return real(category, locale);
}

}  // extern "C"
