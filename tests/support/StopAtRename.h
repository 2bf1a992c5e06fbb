// Stops a process of a test at its next rename: the moment a writer has written a temporary in
// full and is about to put it in place. A seccomp filter traps the rename calls of the process
// (and of the threads and children it starts from then on); the trap raises the chosen signal
// instead: SIGKILL ends the process there, as a kill or a crash would, SIGSTOP holds it there,
// alive, until the test kills it. Call it in a process that the test forked for the run.
#pragma once

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

inline volatile sig_atomic_t signalAtRename = SIGKILL;

// False when the filter could not be installed.
inline bool StopAtNextRename(int Signal) {
#if defined(__x86_64__)
  constexpr unsigned kArch = AUDIT_ARCH_X86_64;
  constexpr unsigned kRename = __NR_rename;
#elif defined(__aarch64__)
  constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
  constexpr unsigned kRename = __NR_renameat;  // no rename call of its own
#else
  return false;
#endif
  signalAtRename = Signal;
  struct sigaction action {};
  action.sa_handler = [](int) { raise(signalAtRename); };
  if (sigaction(SIGSYS, &action, nullptr) != 0) return false;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kRename, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) == 0;
}

// Runs Write in a child process that the signal stops at its first rename, and returns the
// child's id once SIGKILL has ended it (and it is reaped) or SIGSTOP holds it (the caller
// kills and reaps it); -1 when it was not stopped there.
template <class Write>
pid_t RunStoppedAtRename(int Signal, Write write) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (StopAtNextRename(Signal)) write();
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, Signal == SIGSTOP ? WUNTRACED : 0) != pid) return -1;
  if (Signal == SIGSTOP && WIFSTOPPED(status) && WSTOPSIG(status) == SIGSTOP) return pid;
  if (Signal == SIGKILL && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return pid;
  if (WIFSTOPPED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  return -1;
}

}  // namespace test_support
