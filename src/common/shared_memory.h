// System V shared memory segments, detached when the owner goes away.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace zept {

class SharedSegment {
 public:
  SharedSegment() = default;
  SharedSegment(const SharedSegment&) = delete;
  SharedSegment& operator=(const SharedSegment&) = delete;
  SharedSegment(SharedSegment&& other) noexcept;
  SharedSegment& operator=(SharedSegment&& other) noexcept;
  ~SharedSegment();

  // Creates the segment exclusively; when it already exists, reuses it.
  // `created` tells which happened.
  static SharedSegment create_or_reuse(key_t key, size_t size, int mode, bool* created = nullptr);
  // Creates the segment when missing (IPC_CREAT), else attaches it.
  static SharedSegment create(key_t key, size_t size, int mode);
  // Attaches an existing segment; invalid when there is none.
  static SharedSegment attach(key_t key, size_t size, bool read_only);

  bool valid() const { return address_ != nullptr; }
  int id() const { return id_; }
  size_t size() const { return size_; }
  unsigned char* bytes() const { return static_cast<unsigned char*>(address_); }

  void detach();
  // Marks the segment for removal (it goes when the last user detaches).
  bool remove();

 private:
  static SharedSegment attach_id(int id, size_t size, bool read_only);

  int id_ = -1;
  void* address_ = nullptr;
  size_t size_ = 0;
};

}  // namespace zept
