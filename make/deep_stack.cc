/*
 * Runs a function on a thread with a large stack, waits for it, and carries its exception back to
 * the caller.
 */
#include "make/deep_stack.h"

#include <pthread.h>

#include <exception>

namespace mk {

namespace {

struct Job {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void* run_job(void* argument) {
  Job* job = static_cast<Job*>(argument);
  try {
    (*job->work)();
  } catch (...) {
    // An exception leaving a thread's start function would end the program, so it is parked in the
    // job.
    job->failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void run_on_deep_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    work();
    return;
  }
  Job job{&work, nullptr};
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attributes, kDeepStackSize) == 0 &&
                 pthread_create(&thread, &attributes, run_job, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) {
    work();
    return;
  }
  // The thread uses job, which lives in this frame, so the join must come before any return or
  // rethrow.
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace mk
