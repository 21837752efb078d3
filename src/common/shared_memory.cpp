/*
 * Each object holds at most one mapping. The factories turn a key into an id with shmget() and
 * pass it to attach_id(), which maps it; a failure at either step gives an object whose valid() is
 * false. Destruction and move assignment run detach(), which ends the mapping but leaves the
 * segment in the system until remove() marks it.
 */
#include "shared_memory.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <utility>

namespace zept {

SharedSegment::SharedSegment(SharedSegment&& other) noexcept
    : id_(std::exchange(other.id_, -1)),
      address_(std::exchange(other.address_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

SharedSegment& SharedSegment::operator=(SharedSegment&& other) noexcept {
  if (this != &other) {
    detach();
    id_ = std::exchange(other.id_, -1);
    address_ = std::exchange(other.address_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SharedSegment::~SharedSegment() { detach(); }

SharedSegment SharedSegment::attach_id(int id, size_t size, bool read_only) {
  SharedSegment segment;
  // A failed shmget() arrives here as -1, so the factories pass its result on unchecked.
  if (id < 0) return segment;
  void* address = shmat(id, nullptr, read_only ? SHM_RDONLY : 0);
  if (address == reinterpret_cast<void*>(-1)) return segment;
  segment.id_ = id;
  segment.address_ = address;
  segment.size_ = size;
  return segment;
}

SharedSegment SharedSegment::create_or_reuse(key_t key, size_t size, int mode, bool* created) {
  // IPC_EXCL makes an existing key fail with EEXIST, so among processes starting together just one
  // gets `created` true.
  int id = shmget(key, size, IPC_CREAT | IPC_EXCL | (mode & 0777));
  bool fresh = id >= 0;
  if (!fresh && errno == EEXIST) id = shmget(key, size, mode & 0777);
  if (created) *created = fresh;
  return attach_id(id, size, false);
}

SharedSegment SharedSegment::create(key_t key, size_t size, int mode) {
  return attach_id(shmget(key, size, IPC_CREAT | (mode & 0777)), size, false);
}

SharedSegment SharedSegment::attach(key_t key, size_t size, bool read_only) {
  return attach_id(shmget(key, size, 0), size, read_only);
}

void SharedSegment::detach() {
  if (address_) shmdt(address_);
  address_ = nullptr;
  id_ = -1;
  size_ = 0;
}

// Call this before detach(), which forgets the id.
bool SharedSegment::remove() { return id_ >= 0 && shmctl(id_, IPC_RMID, nullptr) == 0; }

}  // namespace zept
