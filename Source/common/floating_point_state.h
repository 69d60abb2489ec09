// The calling thread's floating-point state as a host sets and reads it: the x87 control word
// (precision, rounding, exception masks) and exception flags, and the SSE control and status
// register. The platform may change them inside an export (a Direct3D 9 device made without
// preserving them sets the x87 precision to 24 bits, and its set-up raises exception flags), and
// the host's own arithmetic and its checks of the flags would silently change with them.
#pragma once

#include <cstdint>

struct FloatingPointState {
    static constexpr uint16_t kX87ExceptionFlags = 0x7F; // the six flags and the stack fault

    uint16_t x87ControlWord = 0;
    uint16_t x87ExceptionFlags = 0;
    uint32_t mxcsr = 0;

    static FloatingPointState Read() noexcept
    {
        FloatingPointState state;
#if defined(__i386__) || defined(__x86_64__)
        uint16_t statusWord = 0;
        __asm__ __volatile__("fnstcw %0" : "=m"(state.x87ControlWord));
        __asm__ __volatile__("fnstsw %0" : "=m"(statusWord));
        __asm__ __volatile__("stmxcsr %0" : "=m"(state.mxcsr));
        state.x87ExceptionFlags = statusWord & kX87ExceptionFlags;
#endif
        return state;
    }

    // Puts this state back. Only the flags of the status word change: the register stack and
    // its tags stay as they are.
    void Write() const noexcept
    {
#if defined(__i386__) || defined(__x86_64__)
        struct X87Environment {
            uint16_t control, unused1, status, unused2;
            uint8_t rest[20];
        } environment;
        __asm__ __volatile__("fnstenv %0" : "=m"(environment));
        environment.control = x87ControlWord;
        environment.status = static_cast<uint16_t>((environment.status & ~kX87ExceptionFlags) |
                                                   x87ExceptionFlags);
        __asm__ __volatile__("fldenv %0" : : "m"(environment));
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
