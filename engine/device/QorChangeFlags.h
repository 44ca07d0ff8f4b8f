#pragma once

#include <cstdint>

namespace qor
{
/** The bits a change of a preset or of the device carries to the chain update and the listeners. */
class QorChangeFlags
{
public:
    static constexpr std::uint16_t paramValues = 0x1;     // with structure: a complete rebuild
    static constexpr std::uint16_t structure = 0x2;       // effect count, types, parameters, branches
    static constexpr std::uint16_t onOff = 0x4;
    static constexpr std::uint16_t branchView = 0x8;
    static constexpr std::uint16_t paramValue = 0x10;     // a rounded value or a memory block
    static constexpr std::uint16_t selection = 0x20;
    static constexpr std::uint16_t name = 0x40;
    static constexpr std::uint16_t description = 0x80;
    static constexpr std::uint16_t tempo = 0x100;
    static constexpr std::uint16_t tunerWindow = 0x200;
    static constexpr std::uint16_t ctrlBindings = 0x400;
    static constexpr std::uint16_t branchBypass = 0x800;

    /** The bits the running chain must follow; a change with none of them is applied in place. */
    static constexpr std::uint16_t chainMask = 0x51f;

    constexpr QorChangeFlags() noexcept = default;
    constexpr QorChangeFlags (std::uint16_t b) noexcept : bits (b) {}

    constexpr bool has (std::uint16_t mask) const noexcept { return (bits & mask) != 0; }
    constexpr void raise (std::uint16_t mask) noexcept { bits = static_cast<std::uint16_t> (bits | mask); }
    constexpr bool touchesChain() const noexcept { return has (chainMask); }
    constexpr bool isEmpty() const noexcept { return bits == 0; }
    constexpr std::uint16_t get() const noexcept { return bits; }

    constexpr bool operator== (const QorChangeFlags&) const noexcept = default;

private:
    std::uint16_t bits = 0;
};
} // namespace qor
