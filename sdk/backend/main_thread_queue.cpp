// Tasks run outside the lock, so a task may post more without deadlocking.
#include "sdk/backend/main_thread_queue.h"

namespace sdk::backend {

void ManualQueue::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
}

std::size_t ManualQueue::pump() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(tasks_);
  }
  for (auto& task : batch) task();
  return batch.size();
}

std::size_t ManualQueue::pending() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace sdk::backend
