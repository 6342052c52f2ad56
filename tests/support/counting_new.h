// Replaces the program's operator new and delete with ones that call
// creak_test::on_allocation() before each allocation, so a test or benchmark can count what a
// stretch of frames allocates. Include it in exactly one source of a program, and define
// on_allocation() there.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

namespace creak_test {

// Defined by the program; runs before every allocation through operator new.
void on_allocation() noexcept;

namespace counting_new {
inline void* allocate(std::size_t size, std::size_t align = 0) {
  on_allocation();
  if (size == 0) size = 1;
  void* p = align > alignof(std::max_align_t)
                ? std::aligned_alloc(align, (size + align - 1) / align * align)
                : std::malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}
inline void* allocate_or_null(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace counting_new

}  // namespace creak_test

// GCC sees malloc behind a replaced operator new and free behind its delete, and takes the
// pair, once inlined into callers, for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) { return creak_test::counting_new::allocate(size); }
void* operator new[](std::size_t size) { return creak_test::counting_new::allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) {
  return creak_test::counting_new::allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return creak_test::counting_new::allocate(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return creak_test::counting_new::allocate_or_null(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return creak_test::counting_new::allocate_or_null(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
