// Recursion that takes the stack: each call keeps a block of its own on it,
// so that no call can be folded into a loop.
#pragma once

// Goes `depth` calls deep, about 270 bytes of stack each. A negative depth
// has no end: the recursion goes on until the stack overflows.
__attribute__((noinline)) inline int UseStack(int depth) {
    volatile char block[256];
    block[0] = static_cast<char>(depth);
    if (depth == 0) return block[0];
    return UseStack(depth - 1) + block[0];
}
