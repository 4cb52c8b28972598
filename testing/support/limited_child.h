// Running a piece of a test in a forked child under an address-space limit,
// for checks that hostile input ends in bounded memory. Header only, POSIX.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Runs body in a child limited to limitBytes of address space (no limit in
// AddressSanitizer builds, which reserve far more); body's return value is
// the child's exit code. Returns that code, or -1 when the child died.
inline int RunInLimitedChild(const std::function<int()>& body, unsigned long limitBytes = 512ul << 20) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit limit{limitBytes, limitBytes};
    setrlimit(RLIMIT_AS, &limit);
#else
    (void)limitBytes;
#endif
    _exit(body());
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
