// The calling thread's floating-point control state: the x87 control word (precision, rounding,
// exception masks) and the SSE control and status register. The platform may change them inside
// an export (a Direct3D 9 device made without preserving them sets the x87 precision to 24 bits),
// and the host's own arithmetic would silently change with them.
#pragma once

#include <cstdint>

struct FloatingPointState {
    uint16_t x87ControlWord = 0;
    uint32_t mxcsr = 0;

    static FloatingPointState Read() noexcept
    {
        FloatingPointState state;
#if defined(__i386__) || defined(__x86_64__)
        __asm__ __volatile__("fnstcw %0" : "=m"(state.x87ControlWord));
        __asm__ __volatile__("stmxcsr %0" : "=m"(state.mxcsr));
#endif
        return state;
    }

    void Write() const noexcept
    {
#if defined(__i386__) || defined(__x86_64__)
        __asm__ __volatile__("fldcw %0" : : "m"(x87ControlWord));
        __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
#endif
    }

    bool operator==(const FloatingPointState &) const = default;
};

// Puts back, when it ends, the state the thread had when it began.
class FloatingPointStateKeeper {
public:
    FloatingPointStateKeeper() noexcept : saved_(FloatingPointState::Read()) {}
    ~FloatingPointStateKeeper()
    {
        if (!(FloatingPointState::Read() == saved_))
            saved_.Write();
    }
    FloatingPointStateKeeper(const FloatingPointStateKeeper &) = delete;
    FloatingPointStateKeeper &operator=(const FloatingPointStateKeeper &) = delete;

private:
    FloatingPointState saved_;
};
