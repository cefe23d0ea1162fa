// The application's allocator, behind the storage of its containers.
#ifndef QVEBASALLOC_H
#define QVEBASALLOC_H

#include <cstddef>

// Allocates `bytes` bytes suitably aligned for any scalar type. Throws std::bad_alloc when the
// memory cannot be had; never returns null.
void* mem_OperatorNewTinyThrow(std::size_t bytes);

// Releases memory from mem_OperatorNewTinyThrow. Null is accepted and ignored.
void mem_Free(void* memory);

#endif  // QVEBASALLOC_H
