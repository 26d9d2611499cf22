#pragma once
// Fresh memory of a megabyte or so that is about to be written whole (a file read into
// it, a picture drawn into it) costs less when the kernel gives its pages in one call
// than page by page at their first touch, most of all on a virtual machine.

#include <cstddef>

// Has the kernel give the whole pages of [p, p + bytes) now, before they are written.
// Memory that has its pages already costs a walk over them. Advice only: nothing
// changes where the kernel refuses it (before Linux 5.14).
void PopulatePages(void* p, std::size_t bytes);
