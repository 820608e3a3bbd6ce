#include "AllocationFailure.h"

#include <cstdlib>
#include <new>

namespace {

bool g_failing = false;
int g_refused = 0;

}  // namespace

AllocationFailure::AllocationFailure() {
    g_refused = 0;
    g_failing = true;
}

AllocationFailure::~AllocationFailure() { g_failing = false; }

int AllocationFailure::Refused() const { return g_refused; }

// The array and non-throwing forms of the run-time library come here;
// operator delete stays the library's, which frees with std::free.
void* operator new(std::size_t size) {
    if (g_failing) {
        ++g_refused;
        throw std::bad_alloc();
    }
    for (;;) {
        if (void* block = std::malloc(size ? size : 1)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
